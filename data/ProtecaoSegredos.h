#pragma once

// At-rest protection of the secrets kept in the database (certificate, proxy, e-mail and
// service passwords): AES-256-GCM with a key kept outside the database, in a key file beside the
// configuration file. Every workstation of one database needs the same key file.
//
// Stored form: "$VMS1$" followed by Base64 of nonce (12 bytes) | ciphertext | tag (16 bytes); the
// column name is authenticated with it, so a value cannot be moved to another column. A value
// without the prefix is an unprotected value and is accepted as it is.

#include "config/ConfigINI.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varmet::data {

class DataSet;

// The key file: "Config_mdfe.chave" in the folder of the configuration file.
std::filesystem::path ArquivoChaveSegredos(
    const std::filesystem::path& arquivoConfiguracao = config::ConfigFilePath());

class ProtecaoSegredos {
public:
    explicit ProtecaoSegredos(std::filesystem::path arquivoChave = ArquivoChaveSegredos());
    ~ProtecaoSegredos();
    ProtecaoSegredos(const ProtecaoSegredos&) = delete;
    ProtecaoSegredos& operator=(const ProtecaoSegredos&) = delete;

    const std::filesystem::path& arquivoChave() const { return arquivo_; }

    // The protected form of a clear value; `contexto` (the column name) is bound to it. Creates
    // the key file on first use (32 random bytes as hex, owner-only permissions).
    std::string Proteger(std::string_view claro, std::string_view contexto) const;
    // The clear value of a stored one: protected values are opened with the key (error when the
    // key file is missing or is not the one that protected it), unprotected ones returned as
    // they are. Messages never carry the value.
    std::string Abrir(std::string_view guardado, std::string_view contexto) const;

    static bool Protegido(std::string_view guardado);

private:
    using Chave = std::array<unsigned char, 32>;
    const Chave& chave(bool criar) const;

    std::filesystem::path arquivo_;
    mutable std::optional<Chave> chave_;
};

// A column holding a secret and the width of its clear value, in characters.
struct ColunaSecreta {
    const char* nome;
    int largura;
};
// CERTIFICADO_SENHA (40), WS_PROXY_SENHA (60), EMAIL_SENHA (60), NFSE_WEB_PWD (250).
const std::vector<ColunaSecreta>& ColunasSecretas();

// Installs the stored form on the secret columns the (prepared) dataset has: rows read hold the
// clear values, writes store them protected. A clear value longer than its width is refused with
// "O Campo \"%s\" aceita no máximo %d caracteres.". `protecao` must outlive the dataset.
void ProtegerColunasSecretas(DataSet& dataSet, const ProtecaoSegredos& protecao);

} // namespace varmet::data
