#pragma once

#include <filesystem>
#include <string>

namespace varmet::testing {

// A SoftHSM2 token made for one test: its own configuration and token folder (SOFTHSM2_CONF
// points there while the object lives), initialised with rotulo and pin, holding the test
// company's certificate and private key under the id 01. Vazio: a module whose only slot holds
// no initialised token, as when the reader is there and the token is not.
class TokenTeste {
public:
    enum class Conteudo { ComCertificado, Vazio };
    explicit TokenTeste(Conteudo conteudo = Conteudo::ComCertificado);
    ~TokenTeste();
    TokenTeste(const TokenTeste&) = delete;
    TokenTeste& operator=(const TokenTeste&) = delete;

    static std::string Modulo(); // SoftHSM2's PKCS#11 module
    const std::string pin = "4321";
    const std::string rotulo = "TOKEN VARMET";

private:
    std::filesystem::path pasta_;
    std::string confAnterior_;
    bool tinhaConf_ = false;
};

} // namespace varmet::testing
