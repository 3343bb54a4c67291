/*
 * Holds the engine's setting records and keeps the owner's TDFeSSL in step: each setter stores its
 * value and, when an owning engine exists, copies it into the SSL at once. A bundle choice
 * (TSSLLib) maps to a crypt, http and signing trio through two parallel tables, and the reverse
 * lookup gives libCustom for any unlisted trio. The files record gives folder defaults under the
 * program folder and builds each document's save folder from an ordered list of tags, creating it
 * on disk. TConfiguracoesMDFe builds its MDFe general and files records from a reference to
 * itself.
 */
#include "engine/Configuracoes.h"

#include "config/ProgramFolder.h"
#include "engine/EMotorDFeException.h"
#include "engine/MotorDFe.h"
#include "engine/ssl/detail/Documentos.h"
#include "mdfe/UF.h"

#include <filesystem>

namespace varmet::engine {

namespace fs = std::filesystem;

namespace {

// Trims spaces, tabs, CR and LF from both ends; an all-blank string gives an empty one.
std::string Aparar(const std::string& s) {
    const auto ini = s.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) {
        return {};
    }
    return s.substr(ini, s.find_last_not_of(" \t\r\n") - ini + 1);
}

// Trims, then adds a trailing '/' unless the text is empty or already ends in one, so an empty
// path stays empty.
std::string ComBarra(std::string s) {
    s = Aparar(s);
    if (!s.empty() && s.back() != '/') {
        s.push_back('/');
    }
    return s;
}

std::string NaPastaDoPrograma(const std::string& nome) {
    return (config::ProgramFolder() / nome).string();
}

// kTrios and kLibs are parallel: row i of one pairs with row i of the other, so both must keep the
// same order and length.
constexpr TrioSSL kTrios[] = {
    {TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
};
constexpr TSSLLib kLibs[] = {TSSLLib::libNone, TSSLLib::libOpenSSL, TSSLLib::libCapicom,
                             TSSLLib::libCapicomIndy, TSSLLib::libWinCrypt};

} // namespace

// A bundle not found in kLibs, libCustom included, falls back to the first trio, with every
// back-end set to none.
TrioSSL TrioDoSSLLib(TSSLLib lib) {
    for (std::size_t i = 0; i < std::size(kLibs); ++i) {
        if (kLibs[i] == lib) {
            return kTrios[i];
        }
    }
    return kTrios[0];
}

// Only an exact match on all three parts gives a bundle; for example OpenSSL crypt with WinHttp
// http matches no row and gives libCustom.
TSSLLib SSLLibDoTrio(const TrioSSL& t) {
    for (std::size_t i = 0; i < std::size(kTrios); ++i) {
        if (kTrios[i].crypt == t.crypt && kTrios[i].http == t.http && kTrios[i].xmlSign == t.xmlSign) {
            return kLibs[i];
        }
    }
    return TSSLLib::libCustom;
}

// ---- Geral ----

void TGeralConf::Aplicar(const TrioSSL& trio) {
    // Pushes the three choices into the SSL before recording them, so the record never reports a
    // trio the SSL lacks.
    if (TDFeSSL* ssl = dono_.SSL()) {
        ssl->SetSSLCryptLib(trio.crypt);
        ssl->SetSSLHttpLib(trio.http);
        ssl->SetSSLXmlSignLib(trio.xmlSign);
    }
    trio_ = trio;
}

void TGeralConf::SetSSLLib(TSSLLib valor) {
    if (valor == TSSLLib::libCustom) {
        sslLib_ = valor; // a custom bundle has no table entry: the individual choices stay
        return;
    }
    Aplicar(TrioDoSSLLib(valor));
    sslLib_ = valor;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor) {
    if (TDFeSSL* ssl = dono_.SSL()) {
        ssl->SetSSLCryptLib(valor);
    }
    trio_.crypt = valor;
    // Changing one part recomputes the bundle, so SSLLib becomes libCustom or whichever row the
    // new trio now matches.
    sslLib_ = SSLLibDoTrio(trio_);
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor) {
    if (TDFeSSL* ssl = dono_.SSL()) {
        ssl->SetSSLHttpLib(valor);
    }
    trio_.http = valor;
    sslLib_ = SSLLibDoTrio(trio_);
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
    if (TDFeSSL* ssl = dono_.SSL()) {
        ssl->SetSSLXmlSignLib(valor);
    }
    trio_.xmlSign = valor;
    sslLib_ = SSLLibDoTrio(trio_);
}

int TGeralConf::FormaEmissaoCodigo() const {
    const std::string codigo = mdfe::ToCode(FormaEmissao);
    // The emission form's code text is parsed as an integer; an empty code gives 0.
    return codigo.empty() ? 0 : std::stoi(codigo);
}

std::string TGeralConf::FormatoAlerta() const {
    // A stored format holding none of these markers is replaced by kFormatoAlertaPadrao; for
    // example "erro" returns the default.
    for (const char* marca : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"}) {
        if (formatoAlerta_.find(marca) != std::string::npos) {
            return formatoAlerta_;
        }
    }
    return kFormatoAlertaPadrao;
}

// ---- WebServices ----

void TWebServicesConf::SetUF(const std::string& valor) {
    // A failed lookup (0) or a code whose abbreviation differs leaves uf_ and ufCodigo_ untouched;
    // both change together, so they always match.
    const int codigo = mdfe::CodeOfState(valor);
    // Exact upper-case abbreviations only ("mg" is refused).
    if (codigo == 0 || mdfe::StateOfCode(codigo) != valor) {
        return;
    }
    uf_ = valor;
    ufCodigo_ = codigo;
}

void TWebServicesConf::SetTimeOut(int valor) {
    // These setters store first and then copy into the SSL; with no owning engine the value is
    // only stored.
    timeOut_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->TimeOut = valor;
}
void TWebServicesConf::SetTimeOutPorThread(bool valor) {
    timeOutPorThread_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->TimeOutPorThread = valor;
}
void TWebServicesConf::SetProxyHost(const std::string& valor) {
    proxyHost_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->ProxyHost = valor;
}
void TWebServicesConf::SetProxyPort(const std::string& valor) {
    proxyPort_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->ProxyPort = valor;
}
void TWebServicesConf::SetProxyUser(const std::string& valor) {
    proxyUser_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->ProxyUser = valor;
}
void TWebServicesConf::SetProxyPass(const std::string& valor) {
    // The proxy password is kept through SenhaEmbaralhada, while the SSL receives the plain value.
    proxyPass_.Definir(valor);
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SetProxyPass(valor);
}
void TWebServicesConf::SetSSLType(TSSLType valor) {
    sslType_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SSLType = valor;
}
void TWebServicesConf::SetArquivoCA(const std::string& valor) {
    arquivoCA_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->ArquivoCA = valor;
}

// ---- Certificados ----

void TCertificadosConf::SetNumeroSerie(const std::string& valor) {
    std::string s;
    // A PKCS#11 URI is trimmed at its ends only; any other serial loses every space and tab and is
    // upper-cased, so " 1a 2b" becomes "1A2B".
    if (EhUriPkcs11(valor)) {
        s = Aparar(valor);
    } else {
        for (const char c : valor) {
            if (c != ' ' && c != '\t') {
                s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            }
        }
    }
    numeroSerie_ = s;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SetNumeroSerie(s);
}
void TCertificadosConf::SetSenha(const std::string& valor) {
    senha_.Definir(valor);
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SetSenha(valor);
}
void TCertificadosConf::SetArquivoPFX(const std::string& valor) {
    arquivoPFX_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SetArquivoPFX(valor);
}
void TCertificadosConf::SetDadosPFX(const std::string& valor) {
    dadosPFX_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SetDadosPFX(valor);
}
void TCertificadosConf::SetURLPFX(const std::string& valor) {
    urlPFX_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SetURLPFX(valor);
}
void TCertificadosConf::SetModuloPkcs11(const std::string& valor) {
    // The trimmed module name is both stored and passed on, so the record and the SSL hold the
    // same text.
    moduloPkcs11_ = Aparar(valor);
    if (TDFeSSL* ssl = dono_.SSL()) ssl->SetModuloPkcs11(moduloPkcs11_);
}
void TCertificadosConf::SetVerificarValidade(bool valor) {
    verificarValidade_ = valor;
    if (TDFeSSL* ssl = dono_.SSL()) ssl->VerificarValidade = valor;
}

// ---- Arquivos ----

std::string TArquivosConf::PathSalvar() const {
    // A blank setting falls back to "Docs" in the program folder; a non-blank one is trimmed by
    // ComBarra, and the result ends in '/'.
    return ComBarra(Aparar(pathSalvar_).empty() ? NaPastaDoPrograma("Docs") : pathSalvar_);
}

std::string TArquivosConf::PathSchemas() const {
    return ComBarra(Aparar(pathSchemas_).empty() ? NaPastaDoPrograma("Schemas") : pathSchemas_);
}

// A non-blank setting is returned as stored, untrimmed; otherwise the file is ResourceName plus
// ".ini" in the program folder, such as "MotorMDFeServicos.ini".
std::string TArquivosConf::IniServicos() const {
    if (!Aparar(iniServicos_).empty()) {
        return iniServicos_;
    }
    return NaPastaDoPrograma(dono_.WebServices().ResourceName + ".ini");
}

std::string TArquivosConf::PathDownload() const {
    // A blank download folder falls back to PathSalvar, which already ends in '/'.
    return Aparar(DownloadDFe.PathDownload).empty() ? PathSalvar() : ComBarra(DownloadDFe.PathDownload);
}

void TArquivosConf::SetSepararPorMes(bool valor) {
    porMes_ = valor;
    // Keeps the rule that separating by day implies separating by month.
    if (!valor) {
        porDia_ = false;
    }
}

void TArquivosConf::SetSepararPorDia(bool valor) {
    porDia_ = valor;
    if (valor) {
        porMes_ = true;
    }
}

std::string TArquivosConf::GetPath(const std::string& aPath, const std::string& aLiteral,
                                   const std::string& cnpj, const std::string& ie, mdfe::DateTime data,
                                   const std::string& modeloDescr) {
    // A blank aPath uses PathSalvar; a given one is only trimmed and may lack a trailing '/',
    // which pasta adds when needed.
    std::string dir = Aparar(aPath).empty() ? PathSalvar() : Aparar(aPath);
    // With no ordering set, one is built from the flags in the order CNPJ, IE, model, date,
    // literal and stored, so later flag changes have no effect until OrdenacaoPath is cleared.
    if (OrdenacaoPath.empty()) {
        if (SepararPorCNPJ) OrdenacaoPath.push_back(TTagOrdenacaoPath::opCNPJ);
        if (SepararPorIE) OrdenacaoPath.push_back(TTagOrdenacaoPath::opIE);
        if (SepararPorModelo) OrdenacaoPath.push_back(TTagOrdenacaoPath::opModelo);
        if (SepararPorAno || porMes_ || porDia_) OrdenacaoPath.push_back(TTagOrdenacaoPath::opData);
        if (AdicionarLiteral) OrdenacaoPath.push_back(TTagOrdenacaoPath::opLiteral);
    }
    // Appends one folder level, skipping empty names and adding a '/' separator only when dir
    // lacks one.
    auto pasta = [&dir](const std::string& nome) {
        if (nome.empty()) {
            return;
        }
        if (dir.empty() || dir.back() != '/') {
            dir.push_back('/');
        }
        dir += nome;
    };
    for (const auto tag : OrdenacaoPath) {
        switch (tag) {
        case TTagOrdenacaoPath::opCNPJ: {
            // A CNPJ keeps its letters (alphanumeric CNPJ); without one, the certificate's.
            std::string doc = detail::SomenteAlfanumericos(cnpj);
            // With no usable CNPJ given, the certificate's CNPJ is used when an SSL exists; if
            // both are empty, no folder is added.
            if (doc.empty() && dono_.SSL() != nullptr) {
                doc = detail::SomenteAlfanumericos(dono_.SSL()->CertCNPJ());
            }
            pasta(doc);
            break;
        }
        case TTagOrdenacaoPath::opModelo:
            // The given description wins, then the owner's model name; with neither, no folder is
            // added.
            pasta(!modeloDescr.empty() ? modeloDescr
                                       : (dono_.Owner() != nullptr ? dono_.Owner()->GetNomeModeloDFe() : ""));
            break;
        case TTagOrdenacaoPath::opData: {
            // A null date means the current moment. With SepararPorAno the levels are "yyyy", then
            // "mm", then "dd"; without it, months give one "yyyymm" level and then "dd"; with
            // neither year nor month, nothing is added.
            const mdfe::DateTime d = data.isNull() ? mdfe::DateTime::now() : data;
            if (SepararPorAno) {
                pasta(d.format("yyyy"));
                if (porMes_) {
                    pasta(d.format("mm"));
                    if (porDia_) pasta(d.format("dd"));
                }
            } else if (porMes_) {
                pasta(d.format("yyyymm"));
                if (porDia_) pasta(d.format("dd"));
            }
            break;
        }
        case TTagOrdenacaoPath::opLiteral: {
            // The literal is skipped when the folder so far already ends with it, so aPath
            // ".../MDFe" with literal "MDFe" gains no second "MDFe" level.
            const std::string semBarra = dir.ends_with("/") ? dir.substr(0, dir.size() - 1) : dir;
            if (!aLiteral.empty() && !semBarra.ends_with(aLiteral)) {
                pasta(aLiteral);
            }
            break;
        }
        case TTagOrdenacaoPath::opIE:
            // The IE keeps digits only, while the CNPJ above keeps letters too.
            pasta(detail::SomenteNumeros(ie));
            break;
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
    }
    std::error_code ec;
    // Errors from create_directories are held in ec rather than thrown; the is_directory check
    // below decides success and raises the error when the folder is still missing.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
        throw EMotorDFeException("Não foi possível criar a pasta: " + dir);
    }
    return dir;
}

std::string TArquivosConfMDFe::GetPathMDFe(mdfe::DateTime data, const std::string& cnpj, const std::string& ie) {
    // MDF-e files use "MDFe" both as the literal and as the model folder name.
    return GetPath(PathMDFe, "MDFe", cnpj, ie, data, "MDFe");
}

std::string TArquivosConfMDFe::GetPathEvento(mdfe::TpcnTpEvento tipoEvento, const std::string& cnpj,
                                             const std::string& ie, mdfe::DateTime data) {
    // With AdicionarLiteral, an event folder gains one more level named after the event type, when
    // that type has a literal.
    std::string dir = GetPath(PathEvento, "Evento", cnpj, ie, data);
    if (AdicionarLiteral) {
        const std::string literal = mdfe::TpEventoLiteral(tipoEvento);
        if (!literal.empty()) {
            dir = ComBarra(dir) + literal;
            std::error_code ec;
            fs::create_directories(dir, ec);
        }
    }
    return dir;
}

std::string TArquivosConfMDFe::GetPathDownload(const std::string& xNome, const std::string& cnpj,
                                               const std::string& ie, mdfe::DateTime data) {
    std::string base = PathDownload();
    // Separating by name uses only the digits of xNome; a name with no digits adds no level.
    if (DownloadDFe.SepararPorNome && !detail::SomenteNumeros(xNome).empty()) {
        base = ComBarra(base) + detail::SomenteNumeros(xNome);
    }
    return GetPath(base, "Down", cnpj, ie, data);
}

std::string TArquivosConfMDFe::GetPathDownloadEvento(mdfe::TpcnTpEvento tipoEvento, const std::string& xNome,
                                                     const std::string& cnpj, const std::string& ie,
                                                     mdfe::DateTime data) {
    std::string base = PathDownload();
    if (DownloadDFe.SepararPorNome && !detail::SomenteNumeros(xNome).empty()) {
        base = ComBarra(base) + detail::SomenteNumeros(xNome);
    }
    std::string dir = GetPath(base, "Evento", cnpj, ie, data);
    if (AdicionarLiteral && !mdfe::TpEventoLiteral(tipoEvento).empty()) {
        dir = ComBarra(dir) + mdfe::TpEventoLiteral(tipoEvento);
        std::error_code ec;
        fs::create_directories(dir, ec);
    }
    return dir;
}

// ---- TConfiguracoes ----

TConfiguracoes::TConfiguracoes(TMotorDFe* owner, std::unique_ptr<TGeralConf> geral,
                               std::unique_ptr<TArquivosConf> arquivos)
    : owner_(owner),
      geral_(std::move(geral)),
      webServices_(std::make_unique<TWebServicesConf>(*this)),
      certificados_(std::make_unique<TCertificadosConf>(*this)),
      arquivos_(std::move(arquivos)),
      respTec_(std::make_unique<TRespTecConf>()) {}

TConfiguracoes::~TConfiguracoes() = default;

// Without an owning engine there is no SSL, so every setter only stores its value.
TDFeSSL* TConfiguracoes::SSL() const { return owner_ != nullptr ? &owner_->SSL() : nullptr; }

namespace {
// The records need the configuration that owns them, so they are made from a reference to it
// before the base is complete; they only keep the reference.
struct Registros {
    static std::unique_ptr<TGeralConf> Geral(TConfiguracoes& c) { return std::make_unique<TGeralConfMDFe>(c); }
    static std::unique_ptr<TArquivosConf> Arquivos(TConfiguracoes& c) {
        return std::make_unique<TArquivosConfMDFe>(c);
    }
};
} // namespace

TConfiguracoesMDFe::TConfiguracoesMDFe(TMotorDFe* owner)
    : TConfiguracoes(owner, Registros::Geral(*this), Registros::Arquivos(*this)) {
    // Runs after the base is built; ResourceName sets the default services file that IniServicos
    // derives.
    SessaoIni = "MDFe";
    WebServices().ResourceName = "MotorMDFeServicos";
}

} // namespace varmet::engine
