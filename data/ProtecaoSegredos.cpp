/*
 * Encrypts and decrypts the secret columns with AES-256-GCM under a 32-byte key kept as hex text
 * in a key file. chave() loads that key on first need and caches it in chave_ for the object's
 * lifetime. Proteger lets it create the file and Abrir does not, so opening a value never writes a
 * key. Each stored value is the prefix followed by Base64 of nonce, ciphertext and tag, with the
 * column name authenticated alongside. ProtegerColunasSecretas routes a dataset's secret fields
 * through Abrir on load and Proteger on store.
 */
#include "data/ProtecaoSegredos.h"

#include "config/ConfigINI.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace varmet::data {

namespace {

constexpr std::string_view kPrefixo = "$VMS1$";
constexpr int kNonce = 12;
constexpr int kTag = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Clear bytes wiped when they go.
struct Limpo {
    std::string bytes;
    ~Limpo() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Standard padded Base64 with no line breaks: every 3 input bytes become 4 characters, so 36 bytes
// (12 nonce + 8 clear + 16 tag) give 48 characters.
std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Decodes padded Base64 into out and returns false for empty text, for a length that is not a
// multiple of 4, or for characters EVP_DecodeBlock rejects.
bool deBase64(std::string_view text, std::string& out) {
    if (text.empty() || text.size() % 4 != 0) return false;
    out.assign(3 * text.size() / 4, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // EVP_DecodeBlock counts padding as decoded zero bytes, always 3 per 4 characters, so each
    // trailing '=' is subtracted: "QQ==" decodes to 3, minus 2, leaving 1 byte.
    if (n < 0) return false;
    std::size_t pad = 0;
    if (text.back() == '=') ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return true;
}

std::string hex(const unsigned char* p, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string nomeArquivo(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

[[noreturn]] void falhaChave(const std::filesystem::path& arquivo, const std::string& motivo) {
    throw std::runtime_error("Chave de proteção das senhas " + nomeArquivo(arquivo) + ": " + motivo);
}

// Number of characters of UTF-8 text.
int caracteres(std::string_view s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "ção" is 5 bytes but
    // 3 characters.
    int n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

} // namespace

// With a bare configuration file name the parent path is empty, and the result is just
// "Config_mdfe.chave", relative to the working directory.
std::filesystem::path ArquivoChaveSegredos(const std::filesystem::path& arquivoConfiguracao) {
    return arquivoConfiguracao.parent_path() / "Config_mdfe.chave";
}

ProtecaoSegredos::ProtecaoSegredos(std::filesystem::path arquivoChave)
    : arquivo_(std::move(arquivoChave)) {}

ProtecaoSegredos::~ProtecaoSegredos() {
    if (chave_) OPENSSL_cleanse(chave_->data(), chave_->size());
}

// substr clamps to the value's length, so a value shorter than the prefix compares unequal and
// counts as unprotected.
bool ProtecaoSegredos::Protegido(std::string_view guardado) {
    return guardado.substr(0, kPrefixo.size()) == kPrefixo;
}

// Returns the cached key after the first success. Otherwise it creates the file when allowed and
// absent, then reads and parses it. A failed call caches nothing, so the next call tries the file
// again.
const ProtecaoSegredos::Chave& ProtecaoSegredos::chave(bool criar) const {
    if (chave_) return *chave_;
    std::error_code ec;
    if (!std::filesystem::exists(arquivo_, ec)) {
        // Abrir passes false, so reading a protected value with no key file raises this error
        // instead of making a key.
        if (!criar) {
            falhaChave(arquivo_, "o arquivo não existe neste computador. Copie-o da estação em que "
                                 "as senhas foram gravadas (todas as estações de um banco usam o "
                                 "mesmo arquivo de chave).");
        }
        // Written to a private temporary file and linked into place, so that a reader never
        // sees half a key and two programs creating it at once agree on one.
        std::filesystem::create_directories(arquivo_.parent_path(), ec);
        Chave nova{};
        if (RAND_bytes(nova.data(), static_cast<int>(nova.size())) != 1) {
            falhaChave(arquivo_, "o gerador de números aleatórios falhou.");
        }
        Limpo texto{hex(nova.data(), nova.size()) + "\n"};
        // The binary key is wiped as soon as its hex text exists. The new file is then read back
        // below, so created and existing files go through the same parsing.
        OPENSSL_cleanse(nova.data(), nova.size());
        std::string modelo = (arquivo_.parent_path() / ".chave-XXXXXX").string();
        const int fd = ::mkstemp(modelo.data());  // mode 0600
        if (fd < 0) falhaChave(arquivo_, std::string("não foi possível criá-lo (") + std::strerror(errno) + ").");
        bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                  ::write(fd, texto.bytes.data(), texto.bytes.size()) ==
                      static_cast<ssize_t>(texto.bytes.size()) &&
                  ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        // link refuses an existing name, so when another program linked its key first the error is
        // EEXIST and that key is read below instead. errno is captured before unlink can change
        // it.
        const int erroLink = ok && ::link(modelo.c_str(), arquivo_.c_str()) != 0 ? errno : 0;
        ::unlink(modelo.c_str());
        if (!ok || (erroLink != 0 && erroLink != EEXIST)) {
            falhaChave(arquivo_, std::string("não foi possível gravá-lo (") +
                                     std::strerror(ok ? erroLink : errno) + ").");
        }
    }
    std::ifstream in(arquivo_, std::ios::binary);
    if (!in) falhaChave(arquivo_, "não foi possível lê-lo.");
    Limpo conteudo;
    {
        std::ostringstream ss;
        ss << in.rdbuf();
        conteudo.bytes = ss.str();
    }
    // Blanks and control bytes are trimmed at both ends, so the newline written at creation, or
    // CRLF in a copied file, is accepted; exactly 64 hex digits must remain.
    std::string_view t = conteudo.bytes;
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    Chave k{};
    if (t.size() != 2 * k.size()) falhaChave(arquivo_, "o conteúdo não é uma chave válida.");
    for (std::size_t i = 0; i < k.size(); ++i) {
        const int a = hexDigit(t[2 * i]);
        const int b = hexDigit(t[2 * i + 1]);
        if (a < 0 || b < 0) {
            OPENSSL_cleanse(k.data(), k.size());
            falhaChave(arquivo_, "o conteúdo não é uma chave válida.");
        }
        k[i] = static_cast<unsigned char>(a * 16 + b);
    }
    chave_ = k;
    OPENSSL_cleanse(k.data(), k.size());
    return *chave_;
}

// Output layout: 12-byte nonce, then ciphertext of the clear value's length (GCM adds no padding),
// then the 16-byte tag. 8 clear bytes give 36 bytes, which are 48 Base64 characters, or 54 with
// the prefix.
std::string ProtecaoSegredos::Proteger(std::string_view claro, std::string_view contexto) const {
    const Chave& k = chave(true);
    unsigned char nonce[kNonce];
    if (RAND_bytes(nonce, kNonce) != 1) falhaChave(arquivo_, "o gerador de números aleatórios falhou.");
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    std::string saida(kNonce + claro.size() + kTag, '\0');
    auto* out = reinterpret_cast<unsigned char*>(saida.data());
    std::memcpy(out, nonce, kNonce);
    int n = 0;
    int fim = 0;
    // The first update, with a null output, feeds contexto as additional authenticated data, so
    // Abrir must receive the same column name. The && chain stops at the first call that fails.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(contexto.data()),
                          static_cast<int>(contexto.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), out + kNonce, &n,
                          reinterpret_cast<const unsigned char*>(claro.data()),
                          static_cast<int>(claro.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), out + kNonce + n, &fim) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag,
                            out + kNonce + claro.size()) == 1;
    if (!ok) throw std::runtime_error("Não foi possível proteger a senha (falha da criptografia).");
    return std::string(kPrefixo) + base64(saida);
}

std::string ProtecaoSegredos::Abrir(std::string_view guardado, std::string_view contexto) const {
    if (!Protegido(guardado)) return std::string(guardado);
    // Built before decoding and raised for any failure of the decryption chain: another key, a
    // different contexto or altered bytes all fail the tag check.
    const std::string falha = "A senha protegida do campo \"" + std::string(contexto) +
                              "\" não pôde ser aberta: o arquivo de chave " +
                              nomeArquivo(arquivo_) +
                              " deste computador não é o que a protegeu (todas as estações de "
                              "um banco usam o mesmo arquivo de chave).";
    std::string bytes;
    // Anything shorter than nonce plus tag (28 bytes) is refused; an empty clear value still
    // produces those 28 bytes.
    if (!deBase64(guardado.substr(kPrefixo.size()), bytes) ||
        bytes.size() < static_cast<std::size_t>(kNonce + kTag)) {
        throw std::runtime_error("A senha protegida do campo \"" + std::string(contexto) +
                                 "\" está danificada; informe-a novamente.");
    }
    const Chave& k = chave(false);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t tamanho = bytes.size() - kNonce - kTag;
    Limpo claro{std::string(tamanho, '\0')};
    auto* out = reinterpret_cast<unsigned char*>(claro.bytes.data());
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int fim = 0;
    std::array<unsigned char, kTag> tag{};
    std::memcpy(tag.data(), in + kNonce + tamanho, kTag);
    // The tag is set before EVP_DecryptFinal_ex, which is where GCM verifies it. A mismatch fails
    // there, and the partial output is discarded by the throw.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k.data(), in) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(contexto.data()),
                          static_cast<int>(contexto.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &n, in + kNonce, static_cast<int>(tamanho)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + n, &fim) == 1;
    if (!ok) throw std::runtime_error(falha);
    // Returning the member makes a copy; the Limpo destructor then wipes the local buffer.
    return claro.bytes;
}

const std::vector<ColunaSecreta>& ColunasSecretas() {
    static const std::vector<ColunaSecreta> colunas = {
        {"CERTIFICADO_SENHA", 40}, {"WS_PROXY_SENHA", 60}, {"EMAIL_SENHA", 60}, {"NFSE_WEB_PWD", 250}};
    return colunas;
}

void ProtegerColunasSecretas(DataSet& dataSet, const ProtecaoSegredos& protecao) {
    dataSet.prepare();
    for (const auto& coluna : ColunasSecretas()) {
        Field* campo = dataSet.findField(coluna.nome);
        if (!campo || !campo->isText()) continue;
        const std::string nome = coluna.nome;
        const int largura = coluna.largura;
        const ProtecaoSegredos* p = &protecao;
        campo->onLoad = [p, nome](const Field&, const Value& v) -> Value {
            const auto* s = std::get_if<std::string>(&v);
            // Null and other non-string values load unchanged.
            if (!s) return v;
            return p->Abrir(*s, nome);
        };
        campo->onStore = [p, nome, largura](const Field& f, const Value& v) -> Value {
            const auto* s = std::get_if<std::string>(&v);
            // Empty strings are stored as they are, not encrypted, and load back through Abrir's
            // unprotected path.
            if (!s || s->empty()) return v;
            // The width is checked against the clear value in characters, before encryption
            // lengthens it.
            if (caracteres(*s) > largura) {
                throw FieldError("O Campo \"" + f.displayLabel() + "\" aceita no máximo " +
                                 std::to_string(largura) + " caracteres.");
            }
            return p->Proteger(*s, nome);
        };
    }
}

} // namespace varmet::data
