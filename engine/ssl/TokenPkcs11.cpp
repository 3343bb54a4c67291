// libp11 hands out its keys as legacy RSA objects whose private operations call the module;
// marking one as such needs the RSA functions OpenSSL 3 lists as deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "engine/ssl/TokenPkcs11.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "mdfe/TextoXml.h"

#include <libp11.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rsa.h>
#include <p11-kit/pkcs11.h>
#include <p11-kit/uri.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#ifndef VARMET_P11KIT_PROXY
#define VARMET_P11KIT_PROXY "p11-kit-proxy.so"
#endif

namespace varmet::engine {

namespace {

struct LiberarUri {
    void operator()(P11KitUri* u) const { p11_kit_uri_free(u); }
};
using UriPtr = std::unique_ptr<P11KitUri, LiberarUri>;

[[noreturn]] void Falhar(const std::string& msg) {
    ERR_clear_error();
    throw EMotorDFeException(msg);
}

// PKCS#11 text fields are fixed-size and padded with blanks.
template <std::size_t N>
void Preencher(CK_UTF8CHAR (&campo)[N], const char* valor) {
    std::memset(campo, ' ', N);
    if (valor != nullptr) {
        std::memcpy(campo, valor, std::min(N, std::strlen(valor)));
    }
}

CK_TOKEN_INFO InfoDoToken(const PKCS11_TOKEN& t) {
    CK_TOKEN_INFO info{};
    Preencher(info.label, t.label);
    Preencher(info.manufacturerID, t.manufacturer);
    Preencher(info.model, t.model);
    Preencher(info.serialNumber, t.serialnr);
    return info;
}

std::string Uri(const PKCS11_TOKEN& t, const PKCS11_CERT& c) {
    UriPtr u(p11_kit_uri_new());
    *p11_kit_uri_get_token_info(u.get()) = InfoDoToken(t);
    CK_OBJECT_CLASS classe = CKO_CERTIFICATE;
    CK_ATTRIBUTE atributos[] = {
        {CKA_CLASS, &classe, sizeof classe},
        {CKA_ID, c.id, c.id_len},
        {CKA_LABEL, c.label, c.label ? std::strlen(c.label) : 0},
    };
    for (auto& a : atributos) {
        if (a.ulValueLen > 0) {
            p11_kit_uri_set_attribute(u.get(), &a);
        }
    }
    char* texto = nullptr;
    if (p11_kit_uri_format(u.get(), P11_KIT_URI_FOR_OBJECT_ON_TOKEN, &texto) != P11_KIT_URI_OK) {
        Falhar("Não foi possível montar o endereço PKCS#11 do certificado.");
    }
    std::string s(texto);
    std::free(texto);
    return s;
}

bool MesmoAtributo(const CK_ATTRIBUTE* a, const void* valor, std::size_t tamanho) {
    return a == nullptr ||
           (a->ulValueLen == tamanho && (tamanho == 0 || std::memcmp(a->pValue, valor, tamanho) == 0));
}

bool MesmoId(const PKCS11_CERT& c, const PKCS11_KEY& k) {
    return c.id_len == k.id_len && (c.id_len == 0 || std::memcmp(c.id, k.id, c.id_len) == 0);
}

// The PKCS#11 return value that libp11 put on the error queue, 0 when none.
unsigned long UltimoCkr() {
    unsigned long ckr = 0;
    while (const unsigned long e = ERR_get_error()) {
        if (ERR_GET_LIB(e) == ERR_get_CKR_code()) {
            ckr = ERR_GET_REASON(e);
        }
    }
    return ckr;
}

std::string Aparar(std::string s) {
    const auto branco = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && branco(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && branco(s[i])) ++i;
    return s.substr(i);
}

std::string Texto(const char* s) { return s ? mdfe::Trecho(s, 64) : std::string(); }

std::mutex& TravaRegistro() {
    static std::mutex m;
    return m;
}

// PKCS#11 modules are initialised once per process (a second C_Initialize fails, and the first
// C_Finalize would end every session): one loaded instance per module path, shared by whoever
// holds it.
std::map<std::string, std::weak_ptr<ModuloPkcs11>>& Registro() {
    static std::map<std::string, std::weak_ptr<ModuloPkcs11>> r;
    return r;
}

} // namespace

std::string ModuloPkcs11Padrao() { return VARMET_P11KIT_PROXY; }

bool EhUriPkcs11(std::string_view valor) {
    while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t')) {
        valor.remove_prefix(1);
    }
    return valor.size() >= 7 && std::equal(valor.begin(), valor.begin() + 7, "pkcs11:",
                                           [](char a, char b) { return std::tolower(a) == b; });
}

PedidoPin PinPorDialogos(config::Dialogos& dialogos) {
    return [&dialogos](const std::string& token) {
        return dialogos.pedirSenha("Digite o PIN do token \"" + token + "\" para usar o certificado digital:",
                                   "PIN do Certificado");
    };
}

std::string MensagemFalhaLogin(const std::string& rotulo, const EstadoPin& estado) {
    const std::string token = "\"" + rotulo + "\"";
    if (estado.bloqueado) {
        return "O PIN do token " + token + " está bloqueado. Desbloqueie-o com o PUK na ferramenta "
               "do fabricante do token antes de usar o certificado.";
    }
    if (!estado.incorreto) {
        return "Não foi possível entrar no token " + token + " com o PIN informado.";
    }
    std::string msg = "PIN incorreto para o token " + token + ".";
    if (estado.ultimaTentativa) {
        msg += " Resta apenas 1 tentativa antes do bloqueio do token.";
    } else if (estado.poucasTentativas) {
        msg += " Restam poucas tentativas antes do bloqueio do token.";
    }
    return msg;
}

struct ModuloPkcs11::Impl {
    PKCS11_CTX* ctx = nullptr;
    PKCS11_SLOT* slots = nullptr;
    unsigned int nslots = 0;
    std::weak_ptr<ModuloPkcs11> eu;
    // One copy in every certificate handed out: while any lives, its key points into the slots.
    std::shared_ptr<const char> marca = std::make_shared<const char>('\0');

    bool ChaveEmUso() const { return marca.use_count() > 1; }
    bool AlgumLogado() const {
        for (unsigned int i = 0; i < nslots; ++i) {
            int logado = 0;
            if (slots[i].token != nullptr && slots[i].token->initialized &&
                PKCS11_is_logged_in(&slots[i], 0, &logado) == 0 && logado != 0) {
                return true;
            }
        }
        return false;
    }
    // Reads the slots again (tokens inserted or removed). Releasing the old list closes its
    // sessions (a logged-in token logs out) and frees the keys' handles, so it is read again
    // only when no key is out and, unless forcar, no token is logged in. (libp11 0.4.12's
    // in-place update of the list crashes, so the list is released and read anew.)
    void Atualizar(const std::string& caminho, bool forcar = false) {
        if (slots != nullptr && (ChaveEmUso() || (!forcar && AlgumLogado()))) {
            return;
        }
        if (slots != nullptr) {
            PKCS11_release_all_slots(ctx, slots, nslots);
            slots = nullptr;
            nslots = 0;
        }
        if (PKCS11_enumerate_slots(ctx, &slots, &nslots) != 0) {
            slots = nullptr;
            nslots = 0;
            Falhar("Não foi possível ler os leitores do módulo PKCS#11 \"" + caminho + "\".");
        }
    }
    PKCS11_SLOT* SlotDoToken(P11KitUri* u) const {
        for (unsigned int i = 0; i < nslots; ++i) {
            const PKCS11_TOKEN* tok = slots[i].token;
            if (tok != nullptr && tok->initialized) {
                CK_TOKEN_INFO info = InfoDoToken(*tok);
                if (p11_kit_uri_match_token_info(u, &info) == 1) {
                    return &slots[i];
                }
            }
        }
        return nullptr;
    }
};

// What a certificate from a token keeps alive: the module and the mark of a key in use.
struct Emprestimo {
    std::shared_ptr<ModuloPkcs11> modulo;
    std::shared_ptr<const char> marca;
};

ModuloPkcs11::ModuloPkcs11(std::string caminho) : caminho_(std::move(caminho)), impl_(std::make_unique<Impl>()) {
    detail::IniciarOpenSSL();
    impl_->ctx = PKCS11_CTX_new();
    if (impl_->ctx == nullptr || PKCS11_CTX_load(impl_->ctx, caminho_.c_str()) != 0) {
        if (impl_->ctx != nullptr) {
            PKCS11_CTX_free(impl_->ctx);
        }
        Falhar("Não foi possível carregar o módulo PKCS#11 \"" + caminho_ +
               "\". Confira o caminho do módulo do token nas configurações do certificado.");
    }
}

ModuloPkcs11::~ModuloPkcs11() {
    if (impl_->slots != nullptr) {
        PKCS11_release_all_slots(impl_->ctx, impl_->slots, impl_->nslots);
    }
    PKCS11_CTX_unload(impl_->ctx);
    PKCS11_CTX_free(impl_->ctx);
}

std::shared_ptr<ModuloPkcs11> ModuloPkcs11::Abrir(const std::string& caminho) {
    const std::string p = Aparar(caminho).empty() ? ModuloPkcs11Padrao() : Aparar(caminho);
    std::lock_guard trava(TravaRegistro());
    auto& r = Registro();
    if (auto existente = r[p].lock()) {
        return existente;
    }
    std::shared_ptr<ModuloPkcs11> novo(new ModuloPkcs11(p));
    novo->impl_->eu = novo;
    r[p] = novo;
    return novo;
}

TListaCertificados ModuloPkcs11::Listar() {
    impl_->Atualizar(caminho_);
    TListaCertificados lista;
    for (unsigned int i = 0; i < impl_->nslots; ++i) {
        PKCS11_TOKEN* tok = impl_->slots[i].token;
        PKCS11_CERT* certs = nullptr;
        unsigned int ncerts = 0;
        if (tok == nullptr || !tok->initialized || PKCS11_enumerate_certs(tok, &certs, &ncerts) != 0) {
            continue;
        }
        PKCS11_KEY* chaves = nullptr;
        unsigned int nchaves = 0;
        if (PKCS11_enumerate_keys(tok, &chaves, &nchaves) != 0) {
            nchaves = 0;
        }
        for (unsigned int j = 0; j < ncerts; ++j) {
            const PKCS11_CERT& c = certs[j];
            // Private keys are usually hidden until login: a token that asks for a PIN may
            // hold the key of any of its end-entity certificates.
            const bool comChave =
                std::any_of(chaves, chaves + nchaves, [&](const PKCS11_KEY& k) { return MesmoId(c, k); });
            if (c.x509 == nullptr || X509_check_ca(c.x509) != 0 || !(comChave || tok->loginRequired)) {
                continue;
            }
            unsigned char* der = nullptr;
            const int tam = i2d_X509(c.x509, &der);
            if (tam <= 0) {
                continue;
            }
            const std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(tam));
            OPENSSL_free(der);
            TDadosCertificado d = CertificadoX509::DeDER(bytes).Dados();
            d.Tipo = TSSLTipoCertificado::tpcA3;
            d.Token = Texto(tok->label);
            d.UriPkcs11 = Uri(*tok, c);
            lista.push_back(std::move(d));
        }
    }
    ERR_clear_error();
    return lista;
}

CertificadoX509 ModuloPkcs11::Carregar(const std::string& uri, const std::string& pinConhecido,
                                       const PedidoPin& pedirPin) {
    UriPtr u(p11_kit_uri_new());
    if (p11_kit_uri_parse(Aparar(uri).c_str(), P11_KIT_URI_FOR_OBJECT_ON_TOKEN, u.get()) != P11_KIT_URI_OK) {
        Falhar("Endereço PKCS#11 do certificado inválido: " + mdfe::Trecho(uri, 80));
    }
    std::string rotulo(reinterpret_cast<const char*>(p11_kit_uri_get_token_info(u.get())->label), 32);
    rotulo = Aparar(rotulo.substr(0, rotulo.find('\0')));

    impl_->Atualizar(caminho_);
    PKCS11_SLOT* slot = impl_->SlotDoToken(u.get());
    if (slot == nullptr) {
        impl_->Atualizar(caminho_, true); // inserted since the list was read
        slot = impl_->SlotDoToken(u.get());
    }
    if (slot == nullptr) {
        Falhar("O token " + (rotulo.empty() ? std::string() : "\"" + rotulo + "\" ") +
               "do certificado não foi encontrado. Verifique se o token ou cartão está conectado ao "
               "computador.");
    }
    PKCS11_TOKEN* tok = slot->token;
    rotulo = Texto(tok->label);

    int logado = 0;
    if (tok->loginRequired && (PKCS11_is_logged_in(slot, 0, &logado) != 0 || logado == 0)) {
        if (tok->userPinLocked) {
            Falhar(MensagemFalhaLogin(rotulo, {.bloqueado = true}));
        }
        std::optional<std::string> pin;
        if (!pinConhecido.empty()) {
            pin = pinConhecido;
        } else if (pedirPin) {
            pin = pedirPin(rotulo);
        }
        if (!pin || pin->empty()) {
            Falhar("O PIN do token \"" + rotulo + "\" não foi informado: o certificado não foi usado.");
        }
        ERR_clear_error();
        const int r = PKCS11_login(slot, 0, pin->c_str());
        OPENSSL_cleanse(pin->data(), pin->size());
        if (r != 0) {
            const unsigned long ckr = UltimoCkr();
            // The token's counters as it reports them after the refusal (a fresh read).
            try {
                impl_->Atualizar(caminho_);
            } catch (const EMotorDFeException&) {
            }
            const PKCS11_SLOT* atual = impl_->SlotDoToken(u.get());
            tok = atual != nullptr ? atual->token : nullptr;
            EstadoPin estado;
            estado.incorreto = ckr == CKR_PIN_INCORRECT || ckr == CKR_PIN_INVALID || ckr == CKR_PIN_LEN_RANGE;
            estado.bloqueado = ckr == CKR_PIN_LOCKED || (tok != nullptr && tok->userPinLocked);
            estado.ultimaTentativa = tok != nullptr && tok->userPinFinalTry;
            estado.poucasTentativas = tok != nullptr && tok->userPinCountLow;
            Falhar(MensagemFalhaLogin(rotulo, estado));
        }
    }

    PKCS11_CERT* certs = nullptr;
    unsigned int ncerts = 0;
    if (PKCS11_enumerate_certs(tok, &certs, &ncerts) != 0) {
        ncerts = 0;
    }
    const CK_ATTRIBUTE* id = p11_kit_uri_get_attribute(u.get(), CKA_ID);
    const CK_ATTRIBUTE* nome = p11_kit_uri_get_attribute(u.get(), CKA_LABEL);
    PKCS11_CERT* cert = nullptr;
    for (unsigned int j = 0; j < ncerts && cert == nullptr; ++j) {
        const PKCS11_CERT& c = certs[j];
        if (c.x509 != nullptr && MesmoAtributo(id, c.id, c.id_len) &&
            MesmoAtributo(nome, c.label, c.label ? std::strlen(c.label) : 0)) {
            cert = &certs[j];
        }
    }
    if (cert == nullptr) {
        Falhar("O certificado não foi encontrado no token \"" + rotulo + "\".");
    }
    PKCS11_KEY* chave = PKCS11_find_key(cert);
    EVP_PKEY* pkey = chave != nullptr ? PKCS11_get_private_key(chave) : nullptr;
    if (pkey == nullptr) {
        Falhar("A chave privada do certificado não foi encontrada no token \"" + rotulo + "\".");
    }
    // xmlsec1 signs only with a key it sees as private, which it tells by the presence of the
    // private exponent. The token's key has none: a stand-in value (the modulus) is set. It is
    // never used: the key's RSA method (libp11's) sends every private operation to the token,
    // and OpenSSL keeps such a key on that method instead of exporting it.
    if (RSA* rsa = const_cast<RSA*>(EVP_PKEY_get0_RSA(pkey)); rsa != nullptr && RSA_get0_d(rsa) == nullptr) {
        RSA_set_flags(rsa, RSA_FLAG_EXT_PKEY);
        RSA_set0_key(rsa, nullptr, nullptr, BN_dup(RSA_get0_n(rsa)));
    }
    detail::X509Ptr x509(X509_dup(cert->x509));
    ERR_clear_error();
    return CertificadoX509::DeToken(x509.release(), pkey,
                                    std::make_shared<const Emprestimo>(Emprestimo{impl_->eu.lock(), impl_->marca}));
}

} // namespace varmet::engine
