#include "engine/Manifestos.h"

#include "engine/ElementosXml.h"

#include "engine/MotorMDFe.h"
#include "engine/RegrasNegocioMDFe.h"
#include "engine/TextoManifesto.h"
#include "mdfe/ArquivoTexto.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/Leitor.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/MarcasXml.h"
#include "mdfe/Signature.h"
#include "mdfe/MDFeR.h"
#include "mdfe/MDFeW.h"
#include "mdfe/TimeZoneConf.h"

#include <filesystem>
#include <vector>

namespace varmet::engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCRLF = "\r\n";

TMotorMDFe& MotorDoDono(TMotorDFe* owner) {
    auto* motor = dynamic_cast<TMotorMDFe*>(owner);
    if (motor == nullptr) {
        throw EMotorDFeException("AOwner deve ser do tipo TMotorMDFe");
    }
    return *motor;
}

// The Signature element a signer added to a generated manifest: the first one after the last
// infMDFe end tag (the PAA group inside infMDFe has a SignatureValue of its own, and a
// protocol after the MDFe may carry the authority's signature). Empty when there is none
// written so.
std::string_view ElementoAssinatura(std::string_view xml) {
    constexpr std::string_view kAbre = "<Signature";
    constexpr std::string_view kFecha = "</Signature>";
    const auto fimInf = xml.rfind("</infMDFe>");
    if (fimInf == std::string_view::npos) {
        return {};
    }
    for (auto p = xml.find(kAbre, fimInf); p != std::string_view::npos;
         p = xml.find(kAbre, p + 1)) {
        const auto depois = p + kAbre.size();
        if (depois < xml.size() && (xml[depois] == ' ' || xml[depois] == '>')) {
            const auto fim = xml.find(kFecha, depois);
            return fim == std::string_view::npos ? std::string_view()
                                                 : xml.substr(p, fim + kFecha.size() - p);
        }
    }
    return {};
}

// Reads the signature's values from the Signature element of a signed text: from that element
// alone when it is found as written, else from the whole text.
void LerAssinaturaDe(std::string_view xml, mdfe::TSignature& assinatura) {
    mdfe::TLeitor leitor;
    const std::string_view elemento = ElementoAssinatura(xml);
    leitor.setArquivo(elemento.empty() ? xml : elemento);
    if (!leitor.rExtrai(1, "Signature").empty()) {
        mdfe::LerAssinatura(leitor, assinatura);
    }
}

// ComDeclaracaoUtf8 with one copy of the text at most: a text that already starts with the
// UTF-8 declaration is kept (moved when it can be), one without a declaration gets it in front.
std::string ComDeclaracao(std::string_view xml) {
    constexpr std::string_view kDeclaracao = kDeclaracaoUtf8;
    if (xml.starts_with(kDeclaracao)) {
        return std::string(xml);
    }
    if (xml.starts_with("<?xml") || xml.starts_with("\xEF\xBB\xBF")) {
        return ComDeclaracaoUtf8(xml);
    }
    std::string saida;
    saida.reserve(kDeclaracao.size() + xml.size());
    saida.append(kDeclaracao).append(xml);
    return saida;
}

std::string ComDeclaracao(std::string&& xml) {
    return xml.starts_with(kDeclaracaoUtf8) ? std::move(xml) : ComDeclaracao(std::string_view(xml));
}

std::string Juntar(const std::vector<std::string>& linhas) {
    std::string s;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        s += (i > 0 ? kCRLF : "") + linhas[i];
    }
    return s;
}

} // namespace

// ---- Manifesto ----

Manifesto::Manifesto(TMotorMDFe& motor)
    : motor_(motor), mdfeW_(std::make_unique<mdfe::TMDFeW>(mdfe_)), mdfeR_(std::make_unique<mdfe::TMDFeR>(mdfe_)) {
    auto& conf = motor_.Configuracoes();
    mdfe_.Ide.modelo = "58";
    mdfe_.infMDFe.versao = conf.Geral().VersaoDF == mdfe::TVersaoMDFe::ve100 ? 1.00 : 3.00;
    mdfe_.Ide.verProc = "MotorMDFe";
    mdfe_.Ide.tpAmb = conf.WebServices().Ambiente;
    mdfe_.Ide.tpEmis = conf.Geral().FormaEmissao;
}

Manifesto::~Manifesto() = default;

void Manifesto::Assign(const Manifesto& outro) {
    if (&outro == this) {
        return;
    }
    mdfe_ = outro.mdfe_;
    xmlOriginal_ = outro.xmlOriginal_;
    xmlAssinado_ = outro.xmlAssinado_;
    NomeArq = outro.NomeArq;
    Alertas = outro.Alertas;
    ErroValidacao = outro.ErroValidacao;
    ErroValidacaoCompleto = outro.ErroValidacaoCompleto;
    ErroRegrasdeNegocios = outro.ErroRegrasdeNegocios;
}

TConfiguracoesMDFe& Manifesto::Configuracoes() { return motor_.Configuracoes(); }

void Manifesto::SetXMLOriginal(std::string_view xml) {
    xmlOriginal_ = ComDeclaracao(xml);
    xmlAssinado_ = ContemAssinatura(xmlOriginal_) ? xmlOriginal_ : std::string();
}

const std::string& Manifesto::XMLAssinado() {
    if (xmlAssinado_.empty()) {
        Assinar();
    }
    return xmlAssinado_;
}

bool Manifesto::Confirmado() const { return TMotorMDFe::cStatConfirmado(cStat()); }
bool Manifesto::Processado() const { return TMotorMDFe::cStatProcessado(cStat()); }
bool Manifesto::Cancelado() const { return TMotorMDFe::cStatCancelado(cStat()); }

std::string Manifesto::NumID() const { return mdfe::NormalizeAccessKey(mdfe_.infMDFe.Id); }

const std::string& Manifesto::GerarXML() {
    const std::string idAnterior = mdfe_.infMDFe.Id;
    auto& conf = Configuracoes();
    auto& w = *mdfeW_;
    w.Gerador.Opcoes.FormatoAlerta = conf.Geral().FormatoAlerta();
    w.Gerador.Opcoes.RetirarAcentos = conf.Geral().RetirarAcentos;
    w.Gerador.Opcoes.RetirarEspacos = conf.Geral().RetirarEspacos;
    w.Gerador.Opcoes.IdentarXML = conf.Geral().IdentarXML;
    w.Opcoes.NormatizarMunicipios = conf.Arquivos().NormatizarMunicipios;
    w.Opcoes.PathArquivoMunicipios = conf.Arquivos().PathArquivoMunicipios;
    mdfe::TimeZoneConf().Assign(conf.WebServices().TimeZoneConf);
    w.IdCSRT = conf.RespTec().IdCSRT;
    w.CSRT = conf.RespTec().CSRT();
    w.HashSha1Base64 = [this](const std::string& texto) {
        return motor_.SSL().CalcHash(texto, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64);
    };

    w.GerarXml();
    SetXMLOriginal(w.Gerador.ArquivoFormatoXML);
    if (!NomeArq.empty() && mdfe_.infMDFe.Id != idAnterior) {
        NomeArq = CalcularNomeArquivoCompleto({}, fs::path(NomeArq).parent_path().string());
    }
    Alertas = Juntar(w.Gerador.ListaDeAlertas);
    return xmlOriginal_;
}

void Manifesto::Assinar() {
    auto& ssl = motor_.SSL();
    if (!ssl.OnAntesDeAssinar) {
        ssl.ValidarCNPJCertificado(mdfe_.emit.CNPJCPF);
    }
    // Signed from a new template: the signer fills only empty KeyInfo elements, so the
    // certificate of an earlier signature would stay in place of the one that signs now.
    mdfe_.signature = mdfe::TSignature();
    GerarXML();
    DefinirAssinado(ComDeclaracao(ssl.Assinar(xmlOriginal_, "MDFe", "infMDFe")));

    // The signature's values go into the document, so that later generations write it again.
    LerAssinaturaDe(xmlAssinado_, mdfe_.signature);

    // The QR code lies outside the signed infMDFe: only what follows infMDFe is written again,
    // and the text carries it with the signature.
    mdfe_.infMDFeSupl.qrCodMDFe = motor_.GetURLQRCode(mdfe_.Ide.cUF, mdfe_.Ide.tpAmb, mdfe_.infMDFe.versao, NumID(),
                                                      mdfe_.Ide.tpEmis);
    auto& w = *mdfeW_;
    w.GerarXmlAposInfMDFe();
    DefinirAssinado(ComDeclaracao(std::string_view(w.Gerador.ArquivoFormatoXML)));
    Alertas = Juntar(w.Gerador.ListaDeAlertas);

    const auto& arquivos = Configuracoes().Arquivos();
    if (arquivos.Salvar && !arquivos.SalvarApenasMDFeProcessados) {
        motor_.Gravar(NomeArq.empty() ? CalcularNomeArquivoCompleto() : NomeArq, xmlAssinado_);
    }
}

void Manifesto::DefinirAssinado(std::string xml) {
    xmlOriginal_ = std::move(xml);
    xmlAssinado_ = xmlOriginal_;
}

bool Manifesto::ValidarRegrasdeNegocios() {
    const std::string falhas = FalhasRegrasdeNegociosMDFe(mdfe_, Configuracoes().WebServices());
    if (falhas.empty()) {
        ErroRegrasdeNegocios.clear();
        return true;
    }
    ErroRegrasdeNegocios =
        "Erro(s) nas Regras de negócios do Manifesto: " + std::to_string(mdfe_.Ide.nMDF) + kCRLF + falhas;
    return false;
}

bool Manifesto::LerXML(std::string_view xml) {
    // The reader refuses another encoding than UTF-8, which the text declares before
    // XMLOriginal gets the UTF-8 declaration, and a DOCTYPE. It reads XMLOriginal, whose
    // reading form then also serves ValidarTexto of that text.
    mdfe::ConferirCodificacao(xml);
    std::string original = ComDeclaracao(xml);
    mdfeR_->Leitor.setArquivo(original);
    arvoreLeitura_.reset();
    leituraDe_ = original;
    leitura_ = mdfeR_->Leitor.Arquivo();
    leituraCarrega_ = false;
    SetXMLOriginal(original);
    // Each reading starts from an empty document: groups absent from this text must not keep
    // values of an earlier one.
    mdfe_ = mdfe::TMDFe();
    mdfeR_->LerXml();
    return true;
}

std::string Manifesto::CalcularNomeArquivoCompleto(std::string nomeArquivo, std::string pathArquivo) {
    if (nomeArquivo.empty()) {
        const std::string id = NumID();
        if (id.empty()) {
            motor_.GerarException("ID Inválido. Impossível Salvar XML");
        }
        nomeArquivo = id + "-mdfe.xml";
    }
    if (fs::path(nomeArquivo).has_parent_path()) {
        return nomeArquivo;
    }
    if (pathArquivo.empty()) {
        auto& arquivos = Configuracoes().Arquivos();
        pathArquivo = arquivos.GetPathMDFe(arquivos.EmissaoPathMDFe ? mdfe_.Ide.dhEmi : mdfe::DateTime::now(),
                                           mdfe_.emit.CNPJCPF, mdfe_.emit.IE);
    }
    if (!pathArquivo.ends_with('/')) {
        pathArquivo += '/';
    }
    return pathArquivo + nomeArquivo;
}

bool Manifesto::GravarXML(const std::string& nomeArquivo, const std::string& pathArquivo) {
    if (xmlOriginal_.empty()) {
        GerarXML();
    }
    NomeArq = CalcularNomeArquivoCompleto(nomeArquivo, pathArquivo);
    return motor_.Gravar(NomeArq, xmlOriginal_);
}

bool Manifesto::GravarStream(std::string& stream) {
    if (xmlOriginal_.empty()) {
        GerarXML();
    }
    stream = xmlOriginal_;
    return true;
}

void Manifesto::Imprimir() {
    if (motor_.DAMDFE() == nullptr) {
        motor_.GerarException("Componente DAMDFE não associado.");
        return;
    }
    motor_.DAMDFE()->ImprimirDAMDFe(&mdfe_);
}

void Manifesto::ImprimirPDF() {
    if (motor_.DAMDFE() == nullptr) {
        motor_.GerarException("Componente DAMDFE não associado.");
        return;
    }
    motor_.DAMDFE()->ImprimirDAMDFePDF(&mdfe_);
}

void Manifesto::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                            const std::vector<std::string>& sMensagem, bool enviaPDF,
                            const std::vector<std::string>& sCC, const std::vector<std::string>& anexos,
                            const std::vector<std::string>& sReplyTo) {
    if (motor_.MAIL() == nullptr) {
        motor_.GerarException("Componente MotorMail não associado");
        return;
    }
    std::vector<std::string> arquivos = anexos;
    std::string xml;
    GravarStream(xml);
    if (enviaPDF && motor_.DAMDFE() != nullptr) {
        motor_.DAMDFE()->ImprimirDAMDFePDF(&mdfe_);
        arquivos.push_back(motor_.DAMDFE()->PathPDF() + NumID() + "-mdfe.pdf");
    }
    motor_.EnviarEmail(sPara, sAssunto, sMensagem, sCC, arquivos, &xml, NumID() + "-mdfe.xml", sReplyTo);
}

// ---- TManifestos ----

TManifestos::TManifestos(TMotorDFe* owner) : motor_(MotorDoDono(owner)) {}

TConfiguracoesMDFe& TManifestos::Configuracoes() const { return motor_.Configuracoes(); }

Manifesto& TManifestos::Add() {
    itens_.push_back(std::make_unique<Manifesto>(motor_));
    return *itens_.back();
}

Manifesto& TManifestos::Insert(std::size_t indice) {
    indice = std::min(indice, itens_.size());
    auto it = itens_.insert(itens_.begin() + static_cast<std::ptrdiff_t>(indice), std::make_unique<Manifesto>(motor_));
    return **it;
}

void TManifestos::GerarMDFe() {
    for (auto& m : itens_) {
        m->GerarXML();
    }
}

void TManifestos::Assinar() {
    for (auto& m : itens_) {
        m->Assinar();
    }
}

void TManifestos::Validar() {
    for (auto& m : itens_) {
        m->Validar();
    }
}

bool TManifestos::VerificarAssinatura(std::string& erros) {
    erros.clear();
    if (itens_.empty()) {
        erros = "Nenhum MDFe carregado";
        return false;
    }
    bool ok = true;
    for (auto& m : itens_) {
        if (!m->VerificarAssinatura()) {
            erros += m->ErroValidacao + kCRLF;
            ok = false;
        }
    }
    return ok;
}

bool TManifestos::ValidarRegrasdeNegocios(std::string& erros) {
    erros.clear();
    bool ok = true;
    for (auto& m : itens_) {
        if (!m->ValidarRegrasdeNegocios()) {
            erros += m->ErroRegrasdeNegocios + kCRLF;
            ok = false;
        }
    }
    return ok;
}

void TManifestos::Imprimir() {
    if (motor_.DAMDFE() == nullptr) {
        motor_.GerarException("Componente DAMDFE não associado.");
        return;
    }
    motor_.DAMDFE()->ImprimirDAMDFe(nullptr);
}

void TManifestos::ImprimirPDF() {
    if (motor_.DAMDFE() == nullptr) {
        motor_.GerarException("Componente DAMDFE não associado.");
        return;
    }
    motor_.DAMDFE()->ImprimirDAMDFePDF(nullptr);
}

bool TManifestos::GravarXML(const std::string& pathNomeArquivo) {
    const fs::path p(pathNomeArquivo);
    const std::string nome = p.filename().string();
    const std::string pasta = p.has_parent_path() ? p.parent_path().string() : std::string();
    bool ok = true;
    for (std::size_t i = 0; ok && i < itens_.size(); ++i) {
        ok = itens_[i]->GravarXML(nome, pasta);
    }
    return ok;
}

bool TManifestos::LoadFromFile(const std::string& caminho, bool aGerarMDFe) {
    std::string texto;
    try {
        texto = mdfe::LerArquivoTexto(caminho);
    } catch (const mdfe::ErroMDFe& e) {
        motor_.GerarException(e.what());
        return false;
    }
    const std::size_t antes = itens_.size();
    const bool ok = LoadFromString(texto, aGerarMDFe);
    for (std::size_t i = antes; i < itens_.size(); ++i) {
        itens_[i]->NomeArq = caminho;
    }
    return ok;
}

bool TManifestos::LoadFromStream(std::istream& stream, bool aGerarMDFe) {
    stream.clear();
    stream.seekg(0);
    std::string texto;
    try {
        texto = mdfe::LerFluxoTexto(stream, "lido");
    } catch (const mdfe::ErroMDFe& e) {
        motor_.GerarException(e.what());
        return false;
    }
    return LoadFromString(texto, aGerarMDFe);
}

namespace {

// The manifests of a text, in order: each MDFe, mdfeProc or procMDFe element (found by its
// local name), also inside other elements that wrap them.
void Documentos(std::string_view texto, std::size_t desde, std::size_t ate, std::vector<std::string_view>& saida) {
    while (desde < ate) {
        const auto e = mdfe::ProximoElementoRaiz(texto.substr(0, ate), desde);
        if (!e) {
            return;
        }
        const std::string_view nome = mdfe::NomeLocal(e->abertura.nome);
        if (nome == "MDFe" || nome == "mdfeProc" || nome == "procMDFe") {
            saida.emplace_back(texto.substr(e->inicio, e->fim - e->inicio));
        } else {
            Documentos(texto, e->inicioConteudo, e->fimConteudo, saida);
        }
        desde = e->fim;
    }
}

} // namespace

bool TManifestos::LoadFromString(const std::string& xml, bool aGerarMDFe) {
    mdfe::ConferirCodificacao(xml);
    const std::string_view texto = TrechoSemDeclaracao(xml);
    // A declaration such as DOCTYPE is refused wherever it stands, as the reader refuses it
    // (cutting the documents out must not leave it behind unseen).
    if (mdfe::BuscarNaMarcacao(texto, "<!") != std::string::npos) {
        (void)mdfe::TextoParaLeitura(texto);
    }
    std::vector<std::string_view> documentos;
    Documentos(texto, 0, texto.size(), documentos);
    for (const std::string_view documento : documentos) {
        auto& m = Add();
        try {
            m.LerXML(documento);
        } catch (...) {
            // A document that cannot be read leaves no half-read item behind.
            itens_.pop_back();
            throw;
        }
        if (aGerarMDFe) {
            m.GerarXML();
        }
    }
    return !itens_.empty();
}

} // namespace varmet::engine
