/*
 * Builds a throwaway SoftHSM2 token for one test. The constructor makes a private temporary folder
 * and writes a SoftHSM2 configuration that keeps tokens there, then points SOFTHSM2_CONF at it.
 * Unless the token is to stay empty, it initialises a token with softhsm2-util and stores the
 * company's key and certificate through libp11. The destructor puts the variable back as it found
 * it and deletes the folder. The constructor's order matters: the configuration must exist and be
 * exported before softhsm2-util or the module reads it.
 */
#include "TokenTeste.h"

#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"

#include <libp11.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace varmet::testing {

namespace {

// The company's key and certificate go onto the token through libp11, logged in as its user.
void GuardarEmpresa(const std::string& modulo, const std::string& rotulo, const std::string& pin) {
    // The PFX is read whole and decoded with the shared test password; d2i_PKCS12 advances p,
    // while the buffer itself stays owned by bytes.
    std::ifstream in(Certificados().empresaPfx, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())),
                                                        PKCS12_free);
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (!p12 || PKCS12_parse(p12.get(), Certificados().senha.c_str(), &chave, &cert, &ca) != 1) {
        throw std::runtime_error("PFX da empresa ilegível");
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chaveDona(chave, EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certDono(cert, X509_free);
    // Extra CA certificates from the PFX are freed at once, because only the holder's key and
    // certificate go onto the token.
    sk_X509_pop_free(ca, X509_free);

    PKCS11_CTX* ctx = PKCS11_CTX_new();
    PKCS11_SLOT* slots = nullptr;
    unsigned int n = 0;
    // If loading or enumeration fails, ok is false, so the loop is skipped and slot stays null;
    // the chain below then fails and the single error at the end is thrown.
    bool ok = PKCS11_CTX_load(ctx, modulo.c_str()) == 0 && PKCS11_enumerate_slots(ctx, &slots, &n) == 0;
    PKCS11_SLOT* slot = nullptr;
    for (unsigned int i = 0; ok && i < n; ++i) {
        // Only an initialised token whose label equals rotulo is taken; if several matched, the
        // last one would win.
        if (slots[i].token && slots[i].token->initialized && rotulo == slots[i].token->label) {
            slot = &slots[i];
        }
    }
    unsigned char id[] = {0x01};
    char nome[] = "Empresa Teste";
    // Writing objects needs a read-write session and a user login (the 0 means not the security
    // officer). Key and certificate get the same id and label so that a reader can pair them.
    ok = slot != nullptr && PKCS11_open_session(slot, 1) == 0 && PKCS11_login(slot, 0, pin.c_str()) == 0 &&
         PKCS11_store_private_key(slot->token, chave, nome, id, sizeof id) == 0 &&
         PKCS11_store_certificate(slot->token, cert, nome, id, sizeof id, nullptr) == 0;
    // Slots and the module are released on success and failure alike, before the error is thrown.
    if (slots != nullptr) {
        PKCS11_release_all_slots(ctx, slots, n);
    }
    PKCS11_CTX_unload(ctx);
    PKCS11_CTX_free(ctx);
    if (!ok) {
        throw std::runtime_error("não foi possível gravar o certificado no token de teste");
    }
}

} // namespace

std::string TokenTeste::Modulo() { return "/usr/lib/softhsm/libsofthsm2.so"; }

TokenTeste::TokenTeste(Conteudo conteudo) {
    // mkdtemp replaces the X's with a unique suffix and creates the folder for the owner only, so
    // tests running side by side never share a token folder.
    char modelo[] = "/tmp/varmet-token-XXXXXX";
    if (::mkdtemp(modelo) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    pasta_ = modelo;
    std::filesystem::create_directory(pasta_ / "tokens");
    std::ofstream(pasta_ / "softhsm2.conf") << "directories.tokendir = " << (pasta_ / "tokens").string()
                                            << "\nobjectstore.backend = file\nlog.level = ERROR\n"
                                               "slots.removable = false\n";
    // Recording whether the variable existed, and not only its value, lets the destructor tell a
    // variable that was set apart from one that was absent.
    if (const char* c = std::getenv("SOFTHSM2_CONF")) {
        tinhaConf_ = true;
        confAnterior_ = c;
    }
    ::setenv("SOFTHSM2_CONF", (pasta_ / "softhsm2.conf").c_str(), 1);
    // Vazio stops here, so SoftHSM2 finds a token folder with no token in it and shows only an
    // uninitialised slot.
    if (conteudo == Conteudo::Vazio) {
        return;
    }
    // --free places the new token in the first free slot. A non-zero exit status turns the tool's
    // output into the exception text.
    const Execucao e = Executar("softhsm2-util --init-token --free --label '" + rotulo + "' --pin " + pin +
                                " --so-pin 87654321");
    if (e.status != 0) {
        throw std::runtime_error("softhsm2-util: " + e.saida);
    }
    GuardarEmpresa(Modulo(), rotulo, pin);
}

// The environment is restored first; the folder is then removed through the error_code overload,
// so a failed removal cannot throw out of the destructor.
TokenTeste::~TokenTeste() {
    if (tinhaConf_) {
        ::setenv("SOFTHSM2_CONF", confAnterior_.c_str(), 1);
    } else {
        ::unsetenv("SOFTHSM2_CONF");
    }
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

} // namespace varmet::testing
