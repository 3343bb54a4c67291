/*
 * Implements the engine base that the document engines share. It builds its configuration through
 * a supplied factory and seeds the SSL component from it. Every error goes through the optional
 * log handler before it raises. XML is saved under a UTF-8 declaration by renaming a temporary
 * file over the target. Schema files are found in the configured folder through a cached, sorted
 * listing, falling back to the highest version not above the one asked for. E-mail goes out
 * through an attached mail component.
 */
#include "engine/MotorDFe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace varmet::engine {

namespace fs = std::filesystem;

namespace {

std::string Minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Versions compare as whole hundredths, so a 3.00 held as 2.9999999 still gives 300 and matches a
// file named for 3.00.
long long Centesimos(double v) { return std::llround(v * 100.0); }

constexpr const char* kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Writes through a temporary file renamed over the target: a failure leaves no half-written file.
void GravarArquivo(const fs::path& destino, const std::string& bytes) {
    // The process id in the temporary name gives two processes saving the same target separate
    // temporary files.
    const fs::path tmp = destino.string() + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw EMotorDFeException("Não foi possível criar o arquivo: " + destino.string());
    }
    std::size_t feito = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop resumes at the first unwritten byte. A
    // result of 0 or less ends it as a failure, which also rules out an endless loop.
    while (ok && feito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        ok = n > 0;
        feito += ok ? static_cast<std::size_t>(n) : 0;
    }
    // A failed close fails the save too. The rename runs only when every byte was written and the
    // close succeeded.
    ok = ::close(fd) == 0 && ok;
    // On any failure the temporary file is removed and the target keeps its previous content.
    if (!ok || ::rename(tmp.c_str(), destino.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw EMotorDFeException("Não foi possível gravar o arquivo: " + destino.string());
    }
}

} // namespace

TMotorDFe::TMotorDFe(const CriadorConfiguracoes& criarConfiguracoes)
    : configuracoes_(criarConfiguracoes(this)) {
    // The SSL starts with the configuration's values; afterwards every setter pushes its own.
    auto& c = *configuracoes_;
    ssl_.SetURLPFX(c.Certificados().URLPFX());
    ssl_.SetArquivoPFX(c.Certificados().ArquivoPFX());
    ssl_.SetDadosPFX(c.Certificados().DadosPFX());
    ssl_.SetNumeroSerie(c.Certificados().NumeroSerie());
    ssl_.SetModuloPkcs11(c.Certificados().ModuloPkcs11());
    ssl_.SetSenha(c.Certificados().Senha());
    ssl_.VerificarValidade = c.Certificados().VerificarValidade();
    ssl_.NameSpaceURI = GetNameSpaceURI();
    ssl_.ProxyHost = c.WebServices().ProxyHost();
    ssl_.SetProxyPass(c.WebServices().ProxyPass());
    ssl_.ProxyPort = c.WebServices().ProxyPort();
    ssl_.ProxyUser = c.WebServices().ProxyUser();
    ssl_.TimeOut = c.WebServices().TimeOut();
    ssl_.TimeOutPorThread = c.WebServices().TimeOutPorThread();
    ssl_.SSLType = c.WebServices().SSLType();
    ssl_.ArquivoCA = c.WebServices().ArquivoCA();
    ssl_.SetSSLCryptLib(c.Geral().SSLCryptLib());
    ssl_.SetSSLHttpLib(c.Geral().SSLHttpLib());
    ssl_.SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
}

TMotorDFe::~TMotorDFe() = default;

// A null dialog also clears the SSL's PIN callback. Otherwise the callback is built from the given
// dialogs.
void TMotorDFe::SetDialogos(config::Dialogos* dialogos) {
    dialogos_ = dialogos;
    if (dialogos == nullptr) {
        ssl_.PedirPin = nullptr;
        return;
    }
    ssl_.PedirPin = PinPorDialogos(*dialogos);
}

void TMotorDFe::FazerLog(const std::string& msg, bool& tratado) {
    // Reset first, so with no handler set the message counts as not handled.
    tratado = false;
    if (OnGerarLog) {
        OnGerarLog(msg, tratado);
    }
}

// Raises only when the log handler left tratado false. Callers must therefore cope with a return,
// as LocalizarArquivoSchema and EnviarEmail do.
void TMotorDFe::GerarException(const std::string& msg, const std::exception* e) {
    std::string texto = msg;
    if (e != nullptr) {
        texto += "\r\n";
        texto += e->what();
    }
    bool tratado = false;
    FazerLog("ERRO: " + texto, tratado);
    if (!tratado) {
        throw EMotorDFeException(texto);
    }
}

bool TMotorDFe::Gravar(const std::string& nomeArquivo, const std::string& conteudoXML, const std::string& aPath,
                       bool conteudoEhUTF8) {
    // Every exception, including the ones raised here, becomes GerarException. False is returned
    // only when the log handler marked it handled.
    try {
        const fs::path nome(nomeArquivo);
        // A name ending in a separator, such as "dir/", has no file name and is rejected.
        if (nome.filename().empty()) {
            throw EMotorDFeException("Nome de arquivo não informado");
        }
        // A folder inside the name wins, then aPath, then the configured PathSalvar. For "x/a.xml"
        // the file lands in x whatever aPath says.
        std::string pasta = nome.parent_path().string();
        if (pasta.empty()) {
            pasta = aPath.empty() ? Configuracoes().Arquivos().PathSalvar() : aPath;
        }
        std::string conteudo = conteudoXML;
        // The search resumes at the same position because erasing shifts the rest left:
        // "a<-><-><-><->b" becomes "ab".
        for (auto p = conteudo.find("<-><->"); p != std::string::npos; p = conteudo.find("<-><->", p)) {
            conteudo.erase(p, 6);
        }
        // Text is UTF-8 throughout the program: only the declaration may have to change. A
        // declaration naming another encoding is replaced, so the file says what it holds. A
        // leading byte-order mark goes (the declaration says UTF-8), so a declaration behind it
        // is seen and the file never gets a second one.
        if (conteudo.starts_with("\xEF\xBB\xBF")) {
            conteudo.erase(0, 3);
        }
        // Only the first 50 characters are checked, lowercased. A declaration such as
        // encoding="ISO-8859-1" has no "utf-8" after "encoding", so it is removed and the UTF-8
        // one put in front.
        const std::string inicio = Minusculas(conteudo.substr(0, 50));
        const auto posEnc = inicio.find("encoding");
        const bool declaraUtf8 = inicio.starts_with("<?xml") && posEnc != std::string::npos &&
                                 inicio.find("utf-8", posEnc) != std::string::npos;
        if (!declaraUtf8) {
            if (conteudo.starts_with("<?xml")) {
                const auto fim = conteudo.find("?>");
                // Without a closing "?>" nothing is removed and the new declaration is simply
                // prepended.
                conteudo.erase(0, fim == std::string::npos ? 0 : fim + 2);
            }
            conteudo = kDeclaracaoUtf8 + conteudo;
        }
        (void)conteudoEhUTF8;
        std::error_code ec;
        // Errors here are ignored; a folder that cannot be made shows up as the temporary file
        // failing to open.
        fs::create_directories(pasta, ec);
        GravarArquivo(fs::path(pasta) / nome.filename(), conteudo);
        return true;
    } catch (const std::exception& e) {
        GerarException("Erro ao salvar.", &e);
        return false;
    }
}

std::string TMotorDFe::SchemaDoServico(const std::string&) const { return {}; }

// Takes the text after the last kSeparadorVersao, skipping two characters, up to ".xsd" in any
// case. A name without the separator gives empty text, which TextoParaVersaoSchema turns into 0.
std::string TMotorDFe::ExtrairVersaoSchema(const std::string& nomeArquivo) const {
    const auto p = nomeArquivo.rfind(kSeparadorVersao);
    if (p == std::string::npos) {
        return {};
    }
    std::string v = nomeArquivo.substr(p + 2);
    const auto ext = Minusculas(v).find(".xsd");
    return ext == std::string::npos ? v : v.substr(0, ext);
}

// Versions are written and read with "." whatever the process locale (a GUI session under a
// Brazilian locale would otherwise give "3,00" and miss every file and directory key).
std::string TMotorDFe::VersaoSchemaParaTexto(double versao) const {
    // Built from integers: 3.1 gives 310 and then "3.10", 1.05 gives "1.05", and -0.5 gives
    // "-0.50".
    const long long c = Centesimos(versao);
    const long long a = c < 0 ? -c : c;
    const std::string centesimos = std::to_string(a % 100);
    return (c < 0 ? "-" : "") + std::to_string(a / 100) + "." + (a % 100 < 10 ? "0" : "") + centesimos;
}

double TMotorDFe::TextoParaVersaoSchema(const std::string& texto) const {
    std::string t = texto;
    std::replace(t.begin(), t.end(), ',', '.');
    // After commas become dots, only digits and dots pass: "3,00" gives 3.0, while "v3" or an
    // empty text gives 0.
    if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) {
        return 0;
    }
    double v = 0;
    const auto resultado = std::from_chars(t.data(), t.data() + t.size(), v);
    return resultado.ec == std::errc() ? v : 0;
}

std::string TMotorDFe::LocalizarArquivoSchema(const std::string& nomeSchema, double& versao) {
    if (nomeSchema.empty()) {
        return {};
    }
    const std::string pasta = Configuracoes().Arquivos().PathSchemas();
    // The listing is cached per folder. Changing PathSchemas lists again, but files added to the
    // same folder stay unseen until then.
    if (pasta != pastaListaSchemas_) {
        listaSchemas_.clear();
        pastaListaSchemas_ = pasta;
    }
    if (listaSchemas_.empty()) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(pasta, ec)) {
            const std::string nome = e.path().filename().string();
            if (e.is_regular_file(ec) && Minusculas(nome).ends_with(".xsd")) {
                listaSchemas_.push_back(nome);
            }
        }
        // When the error is handled, the list stays empty, so the next call lists the folder
        // again.
        if (listaSchemas_.empty()) {
            GerarException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
            return {};
        }
        std::sort(listaSchemas_.begin(), listaSchemas_.end());
    }
    // Names compare without regard to case: the official package names its files
    // "mdfe_v3.00.xsd" and "eventoMDFe_v3.00.xsd".
    const std::string candidato =
        Minusculas(nomeSchema + (versao != 0 ? kSeparadorVersao + VersaoSchemaParaTexto(versao) : "") + ".xsd");
    for (const auto& nome : listaSchemas_) {
        if (Minusculas(nome) == candidato) {
            // Folder and name are joined with no separator, so PathSchemas must end with one.
            return pasta + nome;
        }
    }
    // When the exact name is missing, only a positive version falls back to an older file.
    if (versao <= 0) {
        return {};
    }
    const std::string prefixo = Minusculas(nomeSchema + kSeparadorVersao);
    std::string achado;
    double melhor = 0;
    for (const auto& nome : listaSchemas_) {
        if (!Minusculas(nome).starts_with(prefixo)) {
            continue;
        }
        const double v = TextoParaVersaoSchema(ExtrairVersaoSchema(nome));
        // Example: with files for 1.00 and 3.00 and a request for 3.10, the exact 3.10 file is
        // missing. 300 beats 100 and is not above 310, so the 3.00 file is chosen.
        if (v > 0 && Centesimos(v) > Centesimos(melhor) && Centesimos(v) <= Centesimos(versao)) {
            melhor = v;
            achado = nome;
        }
    }
    // The caller's version becomes the one found, or 0 when none qualifies.
    versao = melhor;
    return achado.empty() ? std::string() : pasta + achado;
}

void TMotorDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                            const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                            const std::vector<std::string>& anexos, const std::string* conteudoAnexo,
                            const std::string& nomeArq, const std::vector<std::string>& sReplyTo) {
    // The return covers the case where the log handler marked the error handled.
    if (mail_ == nullptr) {
        GerarException("Componente MotorMail não associado");
        return;
    }
    mail_->Clear();
    mail_->AddAddress(sPara);
    mail_->SetSubject(sAssunto);
    if (!sMensagem.empty()) {
        std::string texto;
        for (std::size_t i = 0; i < sMensagem.size(); ++i) {
            texto += (i > 0 ? "\r\n" : "") + sMensagem[i];
        }
        mail_->SetBody(texto);
        std::string semTags;
        bool emTag = false;
        // The plain-text body drops everything from '<' to '>': "<b>Oi</b>" gives "Oi". Entities
        // stay as they are.
        for (const char c : texto) {
            if (c == '<') {
                emTag = true;
            } else if (c == '>') {
                emTag = false;
            } else if (!emTag) {
                semTags.push_back(c);
            }
        }
        mail_->SetAltBody(semTags);
    }
    mail_->ClearAttachments();
    // An in-memory attachment is added only when both its content and its name are given.
    if (conteudoAnexo != nullptr && !nomeArq.empty()) {
        mail_->AddAttachment(*conteudoAnexo, nomeArq);
    }
    for (const auto& a : anexos) {
        mail_->AddAttachmentFile(a);
    }
    for (const auto& c : sCC) {
        mail_->AddCC(c);
    }
    for (const auto& r : sReplyTo) {
        mail_->AddReplyTo(r);
    }
    mail_->Send();
}

} // namespace varmet::engine
