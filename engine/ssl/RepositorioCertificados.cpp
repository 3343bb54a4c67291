/*
 * Keeps imported PKCS#12 certificates as files in one folder, named after each certificate's
 * serial number. Importar checks the file through Conferir, then writes the encrypted key and the
 * PEM chain through GravarAtomico. Listar and Localizar scan the folder's certificate files and
 * parse each one, skipping any that fail. Carregar finds the public certificate through Localizar,
 * then reads the key file with the same serial and opens it with the password. Serial numbers
 * given by the caller are passed through Normalizar before they name a file or are compared. The
 * folder is fixed at construction, either given or taken from PastaPadrao.
 */
#include "engine/ssl/RepositorioCertificados.h"

#include "engine/EMotorDFeException.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace varmet::engine {

namespace fs = std::filesystem;

namespace {

// The certificate file's suffix is also the tail of the key file's suffix, so "X.chave.pem" ends
// with both; ArquivoDeCertificado must test for the key suffix as well.
constexpr std::string_view kExtCert = ".pem";
constexpr std::string_view kExtChave = ".chave.pem";

// Returns an empty string when the file cannot be opened, since nothing is inserted from a closed
// stream. Carregar relies on this to detect a missing key.
std::string Ler(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes through a temporary file in the same folder and renames it over the target, so a
// crash never leaves a half-written certificate or key; the file is created with the given mode.
void GravarAtomico(const fs::path& destino, std::string_view conteudo, mode_t modo) {
    // The process id keeps two processes writing the same target apart. A leftover "X.pem.tmp123"
    // does not end in ".pem", so Listar and Localizar ignore it.
    const fs::path tmp = destino.string() + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, modo);
    if (fd < 0) {
        throw EMotorDFeException("Não foi possível gravar no repositório de certificados: " +
                                 destino.parent_path().string());
    }
    // Loops because write may store fewer bytes than asked. Zero or a negative count counts as
    // failure.
    std::size_t feito = 0;
    bool ok = true;
    while (feito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
        if (n <= 0) {
            ok = false;
            break;
        }
        feito += static_cast<std::size_t>(n);
    }
    // fsync and close are called before "&& ok", so both always run, even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // rename is reached only when every step succeeded. On any failure the temporary file is
    // unlinked, and the old target is left untouched.
    if (!ok || ::rename(tmp.c_str(), destino.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw EMotorDFeException("Não foi possível gravar no repositório de certificados: " +
                                 destino.parent_path().string());
    }
}

// Example: "ABC.pem" is accepted; "ABC.chave.pem" and a bare ".pem" are not.
bool ArquivoDeCertificado(const fs::path& p) {
    const std::string nome = p.filename().string();
    return nome.size() > kExtCert.size() && nome.ends_with(kExtCert) && !nome.ends_with(kExtChave);
}

// Drops spaces and tabs and upper-cases the rest. Example: " 1a 2b\t" becomes "1A2B". Running it
// twice gives the same text.
std::string Normalizar(const std::string& serie) {
    std::string s;
    for (const char c : serie) {
        if (c != ' ' && c != '\t') {
            s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return s;
}

} // namespace

RepositorioCertificados::RepositorioCertificados() : pasta_(PastaPadrao()) {}

RepositorioCertificados::RepositorioCertificados(fs::path pasta) : pasta_(std::move(pasta)) {}

fs::path RepositorioCertificados::PastaPadrao() {
    // The first non-empty setting wins: VARMET_CERTSTORE as given, then
    // $XDG_DATA_HOME/varmet/certificados, then $HOME/.local/share/varmet/certificados. Without
    // HOME the path is relative to the working directory.
    if (const char* p = std::getenv("VARMET_CERTSTORE"); p != nullptr && *p != '\0') {
        return p;
    }
    if (const char* p = std::getenv("XDG_DATA_HOME"); p != nullptr && *p != '\0') {
        return fs::path(p) / "varmet" / "certificados";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".local" / "share" / "varmet" / "certificados";
}

// DePFX is left to raise the wrong-password and not-PKCS#12 failures. This method adds the
// missing-key and expired checks in that order.
CertificadoX509 RepositorioCertificados::Conferir(std::string_view pfx, std::string_view senha) {
    CertificadoX509 cert = CertificadoX509::DePFX(pfx, senha);
    if (!cert.TemChave()) {
        throw EMotorDFeException("O arquivo PFX não contém a chave privada do certificado.");
    }
    if (cert.Vencido()) {
        throw EMotorDFeException("O certificado de " + cert.Dados().RazaoSocial() + " venceu em " +
                                 cert.DataVenc().format("dd/mm/yyyy") +
                                 " e não pode mais assinar documentos.");
    }
    return cert;
}

TDadosCertificado RepositorioCertificados::Importar(std::string_view pfx, std::string_view senha) const {
    const CertificadoX509 cert = Conferir(pfx, senha);
    const std::string serie = cert.NumeroSerie();
    std::error_code ec;
    // Errors from creating the folder and from its permissions are ignored here. The is_directory
    // test below is the single check that the folder is usable.
    fs::create_directories(pasta_, ec);
    // Replaces the folder's mode with owner read, write and search only (0700).
    fs::permissions(pasta_, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (!fs::is_directory(pasta_)) {
        throw EMotorDFeException("Não foi possível criar o repositório de certificados: " +
                                 pasta_.string());
    }
    // The key first: a listed certificate always has its key beside it.
    GravarAtomico(pasta_ / (serie + std::string(kExtChave)), cert.ChavePemCifrada(senha), 0600);
    // The chain is readable (0644) because listing needs no password; the key above was written
    // with mode 0600.
    GravarAtomico(pasta_ / (serie + std::string(kExtCert)), cert.CadeiaPem(), 0644);
    return cert.Dados();
}

TListaCertificados RepositorioCertificados::Listar() const {
    TListaCertificados lista;
    std::error_code ec;
    // With the error_code overload, a missing or unreadable folder yields an empty list instead of
    // an exception.
    for (const auto& e : fs::directory_iterator(pasta_, ec)) {
        if (!e.is_regular_file() || !ArquivoDeCertificado(e.path())) {
            continue;
        }
        try {
            lista.push_back(CertificadoX509::DePEM(Ler(e.path())).Dados());
        } catch (const EMotorDFeException&) {
            // A foreign or damaged file is not a certificate of the store.
        }
    }
    // Orders the entries by the serial-number text of the parsed data, not by file name.
    std::sort(lista.begin(), lista.end(),
              [](const auto& a, const auto& b) { return a.NumeroSerie < b.NumeroSerie; });
    return lista;
}

CertificadoX509 RepositorioCertificados::Localizar(const std::string& numeroSerie) const {
    const std::string serie = Normalizar(numeroSerie);
    // An empty or all-blank serial matches nothing.
    if (serie.empty()) {
        return {};
    }
    std::error_code ec;
    // The file is named after the serial; still compare with the certificate's own serial text.
    for (const auto& e : fs::directory_iterator(pasta_, ec)) {
        if (!e.is_regular_file() || !ArquivoDeCertificado(e.path())) {
            continue;
        }
        try {
            auto c = CertificadoX509::DePEM(Ler(e.path()));
            // The comparison uses the normalised input, so only a certificate whose own serial
            // text equals it is returned.
            if (c.NumeroSerie() == serie) {
                return c;
            }
        } catch (const EMotorDFeException&) {
        }
    }
    return {};
}

CertificadoX509 RepositorioCertificados::Carregar(const std::string& numeroSerie,
                                                  std::string_view senha) const {
    const std::string serie = Normalizar(numeroSerie);
    // Localizar normalises again; this has no effect because normalisation is idempotent.
    const CertificadoX509 publico = Localizar(serie);
    if (publico.Vazio()) {
        throw EMotorDFeException("Certificado Série: \"" + serie + "\", não encontrado!");
    }
    const fs::path arqChave = pasta_ / (serie + std::string(kExtChave));
    std::string chave = Ler(arqChave);
    // An empty key text covers both a missing file and an empty one.
    if (chave.empty()) {
        throw EMotorDFeException("Chave privada do certificado Série: \"" + serie +
                                 "\" não encontrada no repositório.");
    }
    // The public chain comes from the certificate file, and the key from the matching key file,
    // opened with senha.
    auto cert = CertificadoX509::DePEM(publico.CadeiaPem(), chave, senha);
    // Wipes the encrypted key text once it has been parsed.
    OPENSSL_cleanse(chave.data(), chave.size());
    return cert;
}

bool RepositorioCertificados::Remover(const std::string& numeroSerie) const {
    const std::string serie = Normalizar(numeroSerie);
    std::error_code ec;
    // Only the certificate file's removal decides the result. The key file is removed whether or
    // not it exists, and its error is ignored.
    const bool removido = fs::remove(pasta_ / (serie + std::string(kExtCert)), ec);
    fs::remove(pasta_ / (serie + std::string(kExtChave)), ec);
    return removido;
}

} // namespace varmet::engine
