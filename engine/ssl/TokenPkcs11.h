#pragma once

#include "config/Dialogos.h"
#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/DadosCertificado.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varmet::engine {

// Keys on tokens and smart cards (A3 certificates), through a PKCS#11 module loaded with libp11.
//
//   auto modulo = ModuloPkcs11::Abrir("");              // the system's p11-kit proxy
//   for (const auto& d : modulo->Listar()) ...           // d.UriPkcs11, d.Token, holder, CNPJ, ...
//   CertificadoX509 c = modulo->Carregar(uri, pedirPin); // c.Chave() signs on the token
//
// A certificate is named by an RFC 7512 URI ("pkcs11:token=...;id=...;type=cert"). The key it
// returns never leaves the token: OpenSSL (xmlsec1, TLS) calls back into the module to sign.
// The module stays loaded, and its token logged in, while a ModuloPkcs11 or a certificate loaded
// from it lives, so the PIN is asked once for as long as the program keeps it.
//
// Every failure raises EMotorDFeException with a message for the operator.

// The module used when the settings name none: p11-kit's proxy, which loads every module the
// system registered (OpenSC and the readers' own drivers).
std::string ModuloPkcs11Padrao();

// Whether a certificate setting names a token certificate rather than a serial number.
bool EhUriPkcs11(std::string_view valor);

// Asked for the PIN of the named token; nullopt when the operator declines.
using PedidoPin = std::function<std::optional<std::string>(const std::string& token)>;
// The PIN asked through a person's dialogs (masked), naming the token.
PedidoPin PinPorDialogos(config::Dialogos& dialogos);

// State of the user PIN as the token reports it.
struct EstadoPin {
    bool incorreto = false; // the last login was refused for a wrong PIN
    bool bloqueado = false;
    bool ultimaTentativa = false;
    bool poucasTentativas = false;
};
// The operator's message for a refused login on the token named rotulo.
std::string MensagemFalhaLogin(const std::string& rotulo, const EstadoPin& estado);

class ModuloPkcs11 {
public:
    // Loads the module at caminho (empty: ModuloPkcs11Padrao()). A module already loaded by this
    // process is shared: PKCS#11 modules are initialised once per process.
    static std::shared_ptr<ModuloPkcs11> Abrir(const std::string& caminho);
    ~ModuloPkcs11();
    ModuloPkcs11(const ModuloPkcs11&) = delete;
    ModuloPkcs11& operator=(const ModuloPkcs11&) = delete;

    const std::string& Caminho() const { return caminho_; }

    // Certificates of every present token that have (or, before login, may have) a private
    // key: data filled as for the store, Tipo A3, Token and UriPkcs11 set.
    TListaCertificados Listar();
    // The certificate named by uri with its token key, logging in first when the token asks for
    // it (PIN from pinConhecido, else from pedirPin). Token absent, certificate or key missing,
    // PIN refused or locked: a message saying which.
    CertificadoX509 Carregar(const std::string& uri, const std::string& pinConhecido,
                             const PedidoPin& pedirPin);

private:
    struct Impl;
    explicit ModuloPkcs11(std::string caminho);
    std::string caminho_;
    std::unique_ptr<Impl> impl_;
};

} // namespace varmet::engine
