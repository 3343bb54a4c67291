/*
 * Implements the MDF-e web service calls: service status, batch or synchronous reception, receipt
 * polling and lookup, key query, event sending and the query for open manifests. Each class fills
 * the hooks of its base (URL, service and action, request message, answer handling and messages)
 * and copies the parsed answer into public fields. Protocols found in answers reach the engine's
 * held manifests by key through AplicarProtocolo, which wraps authorised manifests with their
 * protocol and saves them. TWebServices::Envia chains reception with receipt polling. The text
 * helpers at the top find elements by plain string search on the answers.
 */
#include "engine/WebServicesMDFe.h"

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/Compactacao.h"
#include "engine/ConsStatServ.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/TextoXml.h"
#include "mdfe/TipoEvento.h"
#include "mdfe/UF.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <thread>

namespace varmet::engine {

namespace fs = std::filesystem;
using mdfe::TLayOutMDFe;
using mdfe::TStatusMotorMDFe;

namespace {

constexpr const char* kCRLF = "\r\n";
constexpr const char* kNSDSig = "http://www.w3.org/2000/09/xmldsig#";

// Fills each "%s" of a format in turn.
std::string Formatar(const std::string& formato, std::initializer_list<std::string> valores) {
    std::string r;
    auto v = valores.begin();
    for (std::size_t i = 0; i < formato.size(); ++i) {
        // Each "%s" takes the next value. Surplus "%s" give nothing, surplus values are ignored,
        // and any other "%" is copied; e.g. "A %s B %s" with {"1"} gives "A 1 B ".
        if (formato[i] == '%' && i + 1 < formato.size() && formato[i + 1] == 's') {
            if (v != valores.end()) {
                r += *v++;
            }
            ++i;
        } else {
            r += formato[i];
        }
    }
    return r;
}

// A null date prints as empty rather than as a formatted zero date.
std::string Data(mdfe::DateTime d) { return d.isNull() ? std::string() : d.format("dd/mm/yyyy hh:nn:ss"); }
// Every environment other than production prints as "2".
std::string Amb(mdfe::TpcnTipoAmbiente a) { return a == mdfe::TpcnTipoAmbiente::taProducao ? "1" : "2"; }
// State code 0, meaning none was read, prints empty instead of being looked up.
std::string UF(int cUF) { return cUF == 0 ? std::string() : mdfe::StateOfCode(cUF); }
std::string Num(long long n) { return std::to_string(n); }

std::string Maiusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string Trim(const std::string& s) { return std::string(mdfe::TrimBlanks(s)); }

// The n-th (1-based) whole element named tag (start tag to end tag); empty when absent.
std::string Elemento(const std::string& texto, const std::string& tag, int n = 1, std::size_t* fim = nullptr) {
    // The loop counts matches until the n-th one. Each pass starts after the previous element's
    // end tag, so the elements counted never overlap.
    std::size_t pos = 0;
    for (int i = 1;; ++i) {
        auto ini = texto.find("<" + tag, pos);
        while (ini != std::string::npos) {
            // A match counts only when the character after the name ends it, so a search for
            // "infEvento" skips "<infEventoX". At the very end of the text the character is taken
            // as '>'.
            const char c = ini + 1 + tag.size() < texto.size() ? texto[ini + 1 + tag.size()] : '>';
            if (c == '>' || c == ' ' || c == '/' || c == '\t' || c == '\r' || c == '\n') {
                break;
            }
            ini = texto.find("<" + tag, ini + 1);
        }
        if (ini == std::string::npos) {
            return {};
        }
        const std::string fechamento = "</" + tag + ">";
        const auto f = texto.find(fechamento, ini);
        // A start tag with no "</tag>" after it ends the search with an empty result, and no later
        // occurrence is tried.
        if (f == std::string::npos) {
            return {};
        }
        if (i == n) {
            // fim gets the offset just past the end tag, relative to texto; SalvarEventos adds it
            // to its running position.
            if (fim != nullptr) {
                *fim = f + fechamento.size();
            }
            return texto.substr(ini, f + fechamento.size() - ini);
        }
        pos = f + fechamento.size();
    }
}

// The content of an element text (between its start tag and its end tag).
std::string Conteudo(const std::string& elemento) {
    const auto ini = elemento.find('>');
    // rfind takes the last end tag, so the content keeps any inner elements. A self-closing
    // element such as "<a/>" has no "</" and gives empty.
    const auto fim = elemento.rfind("</");
    if (ini == std::string::npos || fim == std::string::npos || fim < ini) {
        return {};
    }
    return elemento.substr(ini + 1, fim - ini - 1);
}

std::string TextoDe(const std::string& texto, const std::string& tag) {
    return mdfe::DecodeXmlText(Conteudo(Elemento(texto, tag)));
}

// This file's own SemDeclaracao, separate from the one in TextoManifesto, passes the text to
// mdfe::ExtractMDFeElement. Envolver and the synchronous reception use it.
std::string SemDeclaracao(std::string_view xml) { return std::string(mdfe::ExtractMDFeElement(xml)); }

bool MesmoArquivo(const std::string& a, const std::string& b) {
    // Paths are compared after lexical normalisation only: "a/./b.xml" equals "a/b.xml", but links
    // and the working directory are not resolved.
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

Manifesto* ManifestoDaChave(TManifestos& manifestos, const std::string& chave) {
    // The key is reduced to its letters and digits first. An empty result matches nothing, and the
    // first manifest whose NumID equals it is returned.
    const std::string id = mdfe::DigitsAndLetters(chave);
    for (std::size_t i = 0; i < manifestos.Count(); ++i) {
        if (!id.empty() && manifestos[i].NumID() == id) {
            return &manifestos[i];
        }
    }
    return nullptr;
}

// Rewrites the file the manifest came from, and saves it under its default name when that is
// another file.
void GravarManifesto(TMotorMDFe& motor, Manifesto& m) {
    std::string gravado;
    // The source file is rewritten only while it still exists as a regular file.
    if (!m.NomeArq.empty() && fs::is_regular_file(m.NomeArq)) {
        motor.Gravar(m.NomeArq, m.XMLOriginal());
        gravado = m.NomeArq;
    }
    const std::string padrao = m.CalcularNomeArquivoCompleto();
    // The default name is written as well, unless it normalises to the file just written, so one
    // call never writes the same path twice.
    if (gravado.empty() || !MesmoArquivo(padrao, gravado)) {
        motor.Gravar(padrao, m.XMLOriginal());
    }
}

bool DeveSalvar(TMotorMDFe& motor, Manifesto& m) {
    auto& a = motor.Configuracoes().Arquivos();
    // With SalvarApenasMDFeProcessados set, only processed manifests are saved.
    return a.Salvar && (!a.SalvarApenasMDFeProcessados || m.Processado());
}

std::string Envolver(const std::string& xmlMDFe, const std::string& xmlProt, const std::string& versao) {
    mdfe::TProcMDFe p;
    p.XML_MDFe = SemDeclaracao(xmlMDFe);
    p.XML_Prot = xmlProt;
    p.Versao = versao;
    p.GerarXML();
    return p.Gerador.ArquivoFormatoXML;
}

// Puts an answered protocol into the held manifest of its key: the digest is checked, the
// protocol copied, and an authorised manifest wrapped with it and saved.
void AplicarProtocolo(TMotorMDFe& motor, const TProtDFeCollectionItem& prot, const std::string& versao) {
    // A protocol whose key matches no held manifest is ignored.
    Manifesto* m = ManifestoDaChave(motor.Manifestos(), prot.chDFe);
    if (m == nullptr) {
        return;
    }
    // The digest is checked only when ValidarDigest is on and the answer carries one. Here it is
    // compared exactly, letter case included, unlike TMDFeConsulta's upper-cased comparison.
    if (motor.Configuracoes().Geral().ValidarDigest && !prot.digVal.empty() &&
        prot.digVal != m->MDFe().signature.DigestValue) {
        motor.GerarException("DigestValue do documento " + m->NumID() + " não confere.");
        // After a digest mismatch nothing of the protocol is copied into the manifest.
        return;
    }
    auto& p = m->MDFe().procMDFe;
    p.tpAmb = prot.tpAmb;
    p.verAplic = prot.verAplic;
    p.chMDFe = prot.chDFe;
    p.dhRecbto = prot.dhRecbto;
    p.nProt = prot.nProt;
    p.digVal = prot.digVal;
    p.cStat = prot.cStat;
    p.xMotivo = prot.xMotivo;
    // Authorised late (150) is an authorisation all the same.
    if (TMotorMDFe::cStatConfirmado(prot.cStat)) {
        // The signed manifest is wrapped with the protocol's XML, and that wrapped text becomes
        // the manifest's original.
        m->SetXMLOriginal(Envolver(m->XMLAssinado(), prot.XMLprotDFe, versao));
        if (DeveSalvar(motor, *m)) {
            GravarManifesto(motor, *m);
        }
    }
}

// Every occurrence of de, letter case ignored, replaced by para.
std::string TrocarSemCaixa(const std::string& texto, const std::string& de, const std::string& para) {
    std::string baixo = texto;
    std::string alvo = de;
    // Both texts are lowered so that offsets found in baixo index the same characters in texto.
    // tolower maps one byte to one byte, so the lengths stay equal.
    for (auto* s : {&baixo, &alvo}) {
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    std::string r;
    std::size_t pos = 0;
    // The search resumes after each match; e.g. replacing "retMDFe" in "<RetMDFe>" gives
    // "<retConsSitMDFe>".
    for (auto p = baixo.find(alvo); p != std::string::npos; p = baixo.find(alvo, pos)) {
        r += texto.substr(pos, p - pos) + para;
        pos = p + alvo.size();
    }
    return r + texto.substr(pos);
}

} // namespace

// ---- Status ----

TMDFeStatusServico::TMDFeStatusServico(TMotorMDFe& motor)
    : TMDFeWebService(motor, TLayOutMDFe::LayMDFeStatusServico, TStatusMotorMDFe::stMDFeStatusServico) {
    ArqEnv = "ped-sta";
    ArqResp = "sta";
}

void TMDFeStatusServico::Clear() {
    TMDFeWebService::Clear();
    versao.clear();
    tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = 0;
    dhRecbto = {};
    TMed = 0;
    dhRetorno = {};
    xObs.clear();
}

void TMDFeStatusServico::DefinirServicoEAction() {
    DefinirServicoEActionMDFe("MDFeStatusServico", "mdfeStatusServicoMDF");
}

void TMDFeStatusServico::DefinirDadosMsg() {
    TConsStatServ c;
    // The environment of the request comes from the configuration, not from any manifest.
    c.tpAmb = Motor().Configuracoes().WebServices().Ambiente;
    c.Versao = VersaoServico;
    ConfigurarGerador(c.Gerador.Opcoes);
    c.GerarXML();
    DadosMsg = c.Gerador.ArquivoFormatoXML;
}

bool TMDFeStatusServico::TratarResposta() {
    RetWS = ExtrairResultado(RetornoWS, "mdfeStatusServicoMDFResult");
    TRetConsStatServ r;
    r.LerXml(RetWS);
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    dhRecbto = r.dhRecbto;
    TMed = r.tMed;
    dhRetorno = r.dhRetorno;
    xObs = r.xObs;
    // Reason and observation are joined with CR LF even when xObs is empty.
    Msg = xMotivo + kCRLF + xObs;
    auto& ws = Motor().Configuracoes().WebServices();
    // TMed is in seconds, so it is multiplied by 1000 for milliseconds; e.g. TMed 3 gives a 3000
    // ms wait, and any value above kEsperaMaximaRetornoMs is held to that limit.
    if (ws.AjustaAguardaConsultaRet) {
        // The authority's average time sets the first wait, within the polling's bound.
        ws.AguardarConsultaRet = static_cast<int>(LimiteEsperaRetorno(TMed * 1000LL));
    }
    // Only status 107 counts as success.
    return cStat == 107;
}

std::string TMDFeStatusServico::MensagemSucesso() {
    return Formatar("Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\n"
                    "Status Descrição: %s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\nRetorno: %s\r\n"
                    "Observação: %s\r\n",
                    {versao, Amb(tpAmb), verAplic, Num(cStat), xMotivo, UF(cUF), Data(dhRecbto), Num(TMed),
                     Data(dhRetorno), xObs});
}

std::string TMDFeStatusServico::MensagemErro(const std::exception&) {
    // The exception's own text is not used; the message is always the same.
    return std::string("WebService Consulta Status serviço:") + kCRLF + "- Inativo ou Inoperante tente novamente.";
}

// ---- Batch services ----

void TMDFeWebServiceLote::DefinirURL() {
    // State and version start from the configuration and are replaced by those of the first held
    // manifest. The batch is therefore sent to that manifest's authority, and only that manifest
    // is checked.
    auto& c = Motor().Configuracoes();
    auto& manifestos = Motor().Manifestos();
    std::string uf = c.WebServices().UF();
    double versao = mdfe::VersaoToDouble(c.Geral().VersaoDF);
    if (manifestos.Count() > 0) {
        const auto& d = manifestos[0].MDFe();
        uf = UF(d.Ide.cUF);
        // A version of 0, meaning none was read from the XML, keeps the configured one.
        if (d.infMDFe.versao > 0) {
            versao = d.infMDFe.versao;
        }
        if (d.Ide.tpAmb != c.WebServices().Ambiente) {
            // The URL below is still chosen with the configured environment, not the XML's.
            Falhar("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                   "(Configuracoes.WebServices.Ambiente)");
        }
    }
    DefinirURLPara(uf, c.WebServices().Ambiente, versao);
}

// ---- Reception ----

TMDFeRecepcao::TMDFeRecepcao(TMotorMDFe& motor)
    : TMDFeWebServiceLote(motor, TLayOutMDFe::LayMDFeRecepcao, TStatusMotorMDFe::stMDFeRecepcao) {
    ArqEnv = "env-lot";
    ArqResp = "rec";
}

// Lot number and receipt are trimmed each time they are read, so stray blanks never reach the
// request or the file names.
std::string TMDFeRecepcao::Lote() const { return Trim(lote_); }
std::string TMDFeRecepcao::Recibo() const { return Trim(recibo_); }

void TMDFeRecepcao::Clear() {
    TMDFeWebServiceLote::Clear();
    versao.clear();
    TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = 0;
    dhRecbto = {};
    TMed = 0;
    recibo_.clear();
    Protocolo.clear();
    MDFeRetorno = TretEnvMDFe();
    RetConsSitMDFe = TRetConsSitMDFe();
    dadosSincronos_.clear();
}

void TMDFeRecepcao::DefinirURL() {
    // The layout follows Sincrono before the base picks the URL, so Sincrono has to be set before
    // the URL is defined, as Envia does.
    Layout = Sincrono ? TLayOutMDFe::LayMDFeRecepcaoSinc : TLayOutMDFe::LayMDFeRecepcao;
    TMDFeWebServiceLote::DefinirURL();
}

void TMDFeRecepcao::DefinirServicoEAction() {
    if (Sincrono) {
        DefinirServicoEActionMDFe("MDFeRecepcaoSinc", "mdfeRecepcao");
    } else {
        DefinirServicoEActionMDFe("MDFeRecepcao", "mdfeRecepcaoLote");
    }
}

void TMDFeRecepcao::SalvarRequisicao() {
    if (!Sincrono) {
        TMDFeWebServiceLote::SalvarRequisicao();
        return;
    }
    // The copy holds the manifest as it was before compression.
    std::swap(DadosMsg, dadosSincronos_);
    // For a synchronous send DadosMsg holds the compressed message. The swap saves the plain copy
    // instead, and swapping back afterwards restores what is sent.
    try {
        TMDFeWebServiceLote::SalvarRequisicao();
    } catch (...) {
        // The swap back also happens before rethrowing, so a failed save cannot leave the plain
        // text as the message to send.
        std::swap(DadosMsg, dadosSincronos_);
        throw;
    }
    std::swap(DadosMsg, dadosSincronos_);
}

// A receipt names the files only for a synchronous send that has one; otherwise the lot number
// does.
std::string TMDFeRecepcao::PrefixoArquivo() { return Sincrono && !Recibo().empty() ? Recibo() : Lote(); }

void TMDFeRecepcao::DefinirDadosMsg() {
    auto& manifestos = Motor().Manifestos();
    recibo_.clear();
    if (Sincrono) {
        // The synchronous service takes at most one manifest. With none held, the compressed text
        // is that of an empty string.
        if (manifestos.Count() > 1) {
            Falhar("ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: " +
                   Num(static_cast<long long>(manifestos.Count())));
        }
        dadosSincronos_ = manifestos.Count() == 0 ? std::string() : SemDeclaracao(manifestos[0].XMLAssinado());
        // The manifest, taken out by SemDeclaracao, is gzip-compressed and then base64-encoded
        // into the message.
        DadosMsg = detail::Base64(CompactarGZip(dadosSincronos_));
        // The answer file prefix is set on every call, so a change of mode between calls still
        // names the files right.
        ArqResp = "pro-lot";
        return;
    }
    ArqResp = "rec";
    std::vector<std::string> xmls;
    for (std::size_t i = 0; i < manifestos.Count(); ++i) {
        xmls.push_back(manifestos[i].XMLAssinado());
    }
    DadosMsg = GerarEnviMDFe(VersaoServico, Lote(), xmls);
    // The limit applies to the whole batch message. The error reports whole kilobytes rounded
    // down; e.g. 1 100 000 gives 1074.
    const std::size_t tamanho = mdfe::Utf8Length(DadosMsg);
    if (tamanho > kTamanhoMaximoEnviMDFe) {
        Falhar("Tamanho do XML de Dados superior a 1024 Kbytes. Tamanho atual: " + Num(tamanho / 1024) + " Kbytes");
    }
    recibo_.clear();
}

bool TMDFeRecepcao::TratarResposta() {
    // Two result element names are tried in turn, so the answers of both reception services are
    // read.
    RetWS = ExtrairResultado(RetornoWS, "mdfeRecepcaoLoteResult");
    if (RetWS.empty()) {
        RetWS = ExtrairResultado(RetornoWS, "mdfeRecepcaoResult");
    }
    if (Sincrono) {
        return TratarRespostaSincrona();
    }
    MDFeRetorno = TretEnvMDFe();
    MDFeRetorno.LerXml(RetWS);
    versao = MDFeRetorno.versao;
    TpAmb = MDFeRetorno.tpAmb;
    verAplic = MDFeRetorno.verAplic;
    cStat = MDFeRetorno.cStat;
    xMotivo = MDFeRetorno.xMotivo;
    dhRecbto = MDFeRetorno.infRec.dhRecbto;
    TMed = MDFeRetorno.infRec.tMed;
    cUF = MDFeRetorno.cUF;
    Msg = xMotivo;
    recibo_ = MDFeRetorno.infRec.nRec;
    // Only 103 is success; its receipt is what Envia hands to polling.
    return cStat == 103;
}

bool TMDFeRecepcao::TratarRespostaSincrona() {
    RetConsSitMDFe = TRetConsSitMDFe();
    // The synchronous answer's root is renamed, letter case ignored and end tag included, so the
    // situation-query reader can parse it.
    RetConsSitMDFe.LerXml(TrocarSemCaixa(RetWS, "retMDFe", "retConsSitMDFe"));
    const auto& r = RetConsSitMDFe;
    const auto& prot = r.protMDFe;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cUF = r.cUF;
    // The protocol's status and reason win when present; e.g. an answer of 100 carrying a protocol
    // of 204 reports 204.
    cStat = prot.cStat > 0 ? prot.cStat : r.cStat;
    xMotivo = !prot.xMotivo.empty() ? prot.xMotivo : r.xMotivo;
    Msg = xMotivo;
    dhRecbto = prot.dhRecbto;
    Protocolo = prot.nProt;
    // The prefix matches PrefixoArquivo: "pro-lot" when files are named by the lot, "pro-rec" when
    // a receipt names them.
    ArqResp = Recibo().empty() ? "pro-lot" : "pro-rec";
    // Success needs the answer's own status to be 100 and the protocol's status to be a processed
    // one.
    const bool resultado = r.cStat == 100 && TMotorMDFe::cStatProcessado(prot.cStat);
    // A protocol is applied only when it names a key. It is first copied into the collection item
    // form that AplicarProtocolo takes.
    if (!prot.chMDFe.empty()) {
        TProtDFeCollectionItem item;
        item.XMLprotDFe = r.XMLprotMDFe;
        item.tpAmb = prot.tpAmb;
        item.verAplic = prot.verAplic;
        item.chDFe = prot.chMDFe;
        item.dhRecbto = prot.dhRecbto;
        item.nProt = prot.nProt;
        item.digVal = prot.digVal;
        item.cStat = prot.cStat;
        item.xMotivo = prot.xMotivo;
        AplicarProtocolo(Motor(), item, VersaoServico);
    }
    return resultado;
}

std::string TMDFeRecepcao::MensagemSucesso() {
    if (Sincrono) {
        return Formatar("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                        "Status Descrição: %s \r\nUF: %s \r\ndhRecbto: %s \r\nchMDFe: %s \r\n",
                        {versao, Amb(TpAmb), verAplic, Num(cStat), xMotivo, UF(cUF), Data(dhRecbto),
                         RetConsSitMDFe.protMDFe.chMDFe});
    }
    return Formatar("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                    "Status Descrição: %s \r\nUF: %s \r\nRecibo: %s \r\nRecebimento: %s \r\nTempo Médio: %s \r\n",
                    {versao, Amb(TpAmb), verAplic, Num(cStat), xMotivo, UF(cUF), Recibo(), Data(dhRecbto),
                     Num(TMed)});
}

// ---- Receipt polling ----

unsigned LimiteEsperaRetorno(long long ms) {
    // Negative waits become 0 and long ones become kEsperaMaximaRetornoMs, so the cast to unsigned
    // never wraps.
    return static_cast<unsigned>(std::clamp<long long>(ms, 0, kEsperaMaximaRetornoMs));
}

TMDFeRetRecepcao::TMDFeRetRecepcao(TMotorMDFe& motor)
    : TMDFeConsultaReciboBase(motor, TLayOutMDFe::LayMDFeRetRecepcao, TStatusMotorMDFe::stMDFeRetRecepcao) {
    ArqEnv = "ped-rec";
    ArqResp = "pro-rec";
    // Waiting goes through the replaceable Esperar member rather than a direct sleep in Executar.
    Esperar = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

void TMDFeRetRecepcao::LimparProtocolosAnteriores() {
    auto& manifestos = Motor().Manifestos();
    // Only manifests named by the previous answer's protocols are cleared, and their tpAmb is
    // kept.
    for (const auto& prot : MDFeRetorno.ProtDFe) {
        if (Manifesto* m = ManifestoDaChave(manifestos, prot.chDFe)) {
            auto& p = m->MDFe().procMDFe;
            p.verAplic.clear();
            p.chMDFe.clear();
            p.dhRecbto = {};
            p.nProt.clear();
            p.digVal.clear();
            p.cStat = 0;
            p.xMotivo.clear();
        }
    }
}

void TMDFeConsultaReciboBase::Clear() {
    TMDFeWebServiceLote::Clear();
    versao.clear();
    TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = 0;
    cMsg = 0;
    xMsg.clear();
    MDFeRetorno = TRetConsReciDFe();
}

void TMDFeConsultaReciboBase::DefinirServicoEAction() {
    DefinirServicoEActionMDFe("MDFeRetRecepcao", "mdfeRetRecepcao");
}

void TMDFeConsultaReciboBase::DefinirDadosMsg() {
    TConsReciDFe c;
    c.tpAmb = Motor().Configuracoes().WebServices().Ambiente;
    c.nRec = Recibo;
    c.Versao = VersaoServico;
    ConfigurarGerador(c.Gerador.Opcoes);
    c.GerarXML();
    DadosMsg = c.Gerador.ArquivoFormatoXML;
}

// Shared by polling and by the single receipt lookup. Each caller compares the returned status
// with its own success code.
int TMDFeConsultaReciboBase::LerRetorno() {
    RetWS = ExtrairResultado(RetornoWS, "mdfeRetRecepcaoResult");
    MDFeRetorno = TRetConsReciDFe();
    MDFeRetorno.LerXml(RetWS);
    versao = MDFeRetorno.versao;
    TpAmb = MDFeRetorno.tpAmb;
    verAplic = MDFeRetorno.verAplic;
    cStat = MDFeRetorno.cStat;
    cUF = MDFeRetorno.cUF;
    xMotivo = MDFeRetorno.xMotivo;
    Msg = xMotivo;
    cMsg = MDFeRetorno.cMsg;
    xMsg = MDFeRetorno.xMsg;
    return cStat;
}

// The previous answer's protocols are cleared from the manifests before the base clears it.
void TMDFeRetRecepcao::Clear() {
    LimparProtocolosAnteriores();
    TMDFeConsultaReciboBase::Clear();
    ChaveMDFe.clear();
    Protocolo.clear();
}

bool TMDFeRetRecepcao::Executar() {
    auto& motor = Motor();
    auto& ws = motor.Configuracoes().WebServices();
    return motor.ComStatus(TStatusMotorMDFe::stMDFeRetRecepcao, [&] {
        // The count of planned queries is the first query plus the retries; consultaAtual_ goes up
        // before each retry.
        consultasPrevistas_ = ws.Tentativas() + 1;
        consultaAtual_ = 1;
        // The first wait, which the status service may have set from the authority's average time,
        // comes before the first query.
        if (ws.AguardarConsultaRet > 0) {
            Esperar(LimiteEsperaRetorno(ws.AguardarConsultaRet));
        }
        bool emProcessamento = TDFeWebService::Executar();
        // The wait between retries is at least 1000 ms; e.g. Tentativas 3 and IntervaloTentativas
        // 500 give up to four queries, 1000 ms apart.
        for (int feitas = 0; emProcessamento && feitas < ws.Tentativas(); ++feitas) {
            ++consultaAtual_;
            Esperar(std::max(LimiteEsperaRetorno(ws.IntervaloTentativas()), 1000u));
            emProcessamento = TDFeWebService::Executar();
        }
        // TratarProtocolos runs only after a final 104, and it then replaces cStat with the first
        // protocol's status. A batch still at 105 after all tries fails.
        return cStat == 104 && TratarProtocolos();
    });
}

// True while the batch is still in process (105), so Executar asks again.
bool TMDFeRetRecepcao::TratarResposta() { return LerRetorno() == 105; }

bool TMDFeRetRecepcao::TratarProtocolos() {
    auto& motor = Motor();
    auto& manifestos = motor.Manifestos();
    const auto& prots = MDFeRetorno.ProtDFe;
    if (!prots.Empty()) {
        // The first protocol's reason replaces the reason given for the batch.
        xMotivo = prots[0].xMotivo;
        Msg = xMotivo;
    }
    for (const auto& prot : prots) {
        AplicarProtocolo(motor, prot, VersaoServico);
    }
    bool algumConfirmado = false;
    std::string naoConfirmados;
    for (std::size_t i = 0; i < manifestos.Count(); ++i) {
        auto& m = manifestos[i];
        // Every held manifest is checked, including any that no protocol in the answer named.
        if (m.Confirmado()) {
            algumConfirmado = true;
        } else {
            // Each line reads number->status-message, ending in CR LF.
            naoConfirmados += Num(m.MDFe().Ide.nMDF) + "->" + Num(m.cStat()) + "-" + m.Msg() + kCRLF;
        }
    }
    if (!naoConfirmados.empty()) {
        Msg = std::string("Manifesto(s) não confirmado(s):") + kCRLF + naoConfirmados;
    }
    if (!prots.Empty()) {
        ChaveMDFe = prots[0].chDFe;
        Protocolo = prots[0].nProt;
        cStat = prots[0].cStat;
    }
    // True when at least one manifest is confirmed, even if others were refused.
    return algumConfirmado;
}

std::string TMDFeRetRecepcao::MensagemSucesso() {
    return Formatar("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\n"
                    "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\ncMsg: %s \r\nxMsg: %s \r\n",
                    {versao, Amb(TpAmb), verAplic, MDFeRetorno.nRec, Num(cStat), xMotivo, UF(cUF), Num(cMsg), xMsg});
}

// ---- Receipt ----

TMDFeRecibo::TMDFeRecibo(TMotorMDFe& motor)
    : TMDFeConsultaReciboBase(motor, TLayOutMDFe::LayMDFeRetRecepcao, TStatusMotorMDFe::stMDFeRecibo) {
    ArqEnv = "ped-rec";
    ArqResp = "pro-rec";
}

// A single receipt lookup succeeds only on 104 and applies no protocols to the manifests.
bool TMDFeRecibo::TratarResposta() { return LerRetorno() == 104; }

std::string TMDFeRecibo::MensagemSucesso() {
    return Formatar("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\n"
                    "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n",
                    {versao, Amb(TpAmb), verAplic, MDFeRetorno.nRec, Num(cStat), xMotivo, UF(cUF)});
}

// ---- Query ----

TMDFeConsulta::TMDFeConsulta(TMotorMDFe& motor)
    : TMDFeWebService(motor, TLayOutMDFe::LayMDFeConsulta, TStatusMotorMDFe::stMDFeConsulta) {
    ArqEnv = "ped-sit";
    ArqResp = "sit";
}

void TMDFeConsulta::SetMDFeChave(const std::string& valor) {
    // An alphanumeric CNPJ puts letters into the key: they are kept with the digits.
    const std::string chave = mdfe::DigitsAndLetters(valor);
    // A key equal to the current one after reduction returns before validation.
    if (chave == chave_) {
        return;
    }
    if (!mdfe::IsValidAccessKey(chave)) {
        // An invalid key throws and leaves the previous key in place.
        throw EMotorMDFeException("Chave \"" + valor + "\" inválida.");
    }
    chave_ = chave;
}

void TMDFeConsulta::Clear() {
    TMDFeWebService::Clear();
    versao.clear();
    TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    verAplic.clear();
    cStat = 0;
    XMotivo.clear();
    cUF = 0;
    Protocolo.clear();
    DhRecbto = {};
    protMDFe = mdfe::TProcMDFe();
    procEventoMDFe.Clear();
    RetMDFeDFe.clear();
}

mdfe::TpcnTipoAmbiente TMDFeConsulta::Ambiente() {
    auto& manifestos = Motor().Manifestos();
    // The first held manifest's environment wins over the configured one.
    return manifestos.Count() > 0 ? manifestos[0].MDFe().Ide.tpAmb : Motor().Configuracoes().WebServices().Ambiente;
}

void TMDFeConsulta::DefinirURL() {
    // The authority comes from the state code in the key's first two characters, not from the
    // configuration.
    DefinirURLPara(UF(mdfe::KeyStateCode(chave_)), Ambiente(),
                   mdfe::VersaoToDouble(Motor().Configuracoes().Geral().VersaoDF));
}

// A key not yet set gives "<cUF></cUF>".
std::string TMDFeConsulta::CabecalhoUF() { return "<cUF>" + chave_.substr(0, 2) + "</cUF>"; }

void TMDFeConsulta::DefinirServicoEAction() { DefinirServicoEActionMDFe("MDFeConsulta", "mdfeConsultaMDF"); }

void TMDFeConsulta::DefinirDadosMsg() {
    TConsSitMDFe c;
    c.tpAmb = Ambiente();
    c.chMDFe = chave_;
    c.Versao = VersaoServico;
    ConfigurarGerador(c.Gerador.Opcoes);
    c.GerarXML();
    DadosMsg = c.Gerador.ArquivoFormatoXML;
}

bool TMDFeConsulta::TratarResposta() {
    auto& motor = Motor();
    auto& conf = motor.Configuracoes();
    RetWS = ExtrairResultado(RetornoWS, "mdfeConsultaMDFResult");
    TRetConsSitMDFe r;
    r.LerXml(RetWS);
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = XMotivo;
    protMDFe = r.protMDFe;

    bool cancelado = false;
    bool encerrado = false;
    procEventoMDFe.Clear();
    for (const auto& item : r.procEventoMDFe) {
        procEventoMDFe.New() = item;
        const auto& ret = item.RetEventoMDFe;
        if (ret.retEvento.Empty()) {
            continue;
        }
        const auto& inf = ret.retEvento[0];
        // An event type the answer leaves unmapped falls back to the type in the event's own data.
        const auto tipo = inf.tpEvento != mdfe::TpcnTpEvento::teNaoMapeado ? inf.tpEvento : ret.InfEvento.tpEvento;
        // Cancellation and closure both set protocol, date and message, and a later such event
        // overwrites an earlier one.
        if (tipo == mdfe::TpcnTpEvento::teCancelamento || tipo == mdfe::TpcnTpEvento::teEncerramento) {
            (tipo == mdfe::TpcnTpEvento::teCancelamento ? cancelado : encerrado) = true;
            Protocolo = inf.nProt;
            DhRecbto = inf.dhRegEvento;
            Msg = inf.xMotivo;
        }
    }
    // The authorisation protocol fills these fields only when no cancellation or closure was
    // found.
    if (!cancelado && !encerrado && !protMDFe.nProt.empty()) {
        Protocolo = protMDFe.nProt;
        DhRecbto = protMDFe.dhRecbto;
        Msg = protMDFe.xMotivo;
    }
    // Only processed, cancelled or 132 answers go on to the manifests and files; any other returns
    // false.
    if (!(TMotorMDFe::cStatProcessado(cStat) || TMotorMDFe::cStatCancelado(cStat) || cStat == 132)) {
        return false;
    }

    std::string eventos;
    // The events are cut from the raw answer text, from the first procEventoMDFe up to the
    // retConsSitMDFe end tag, so they are kept as received.
    if (const auto ini = RetWS.find("<procEventoMDFe"); ini != std::string::npos) {
        const auto fim = RetWS.find("</retConsSitMDFe", ini);
        eventos = RetWS.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
    }
    auto& manifestos = motor.Manifestos();
    // With no manifest held, only the events are saved, and only when extraction and saving are
    // both on.
    if (manifestos.Count() == 0) {
        if (ExtrairEventos && conf.Arquivos().Salvar && !eventos.empty()) {
            SalvarEventos(eventos);
        }
        return true;
    }
    Manifesto* m = ManifestoDaChave(manifestos, chave_);
    if (m == nullptr) {
        return true;
    }
    // A cancelled status keeps the protocol out of the manifest even when the answer carries one.
    const bool temProtocolo = !r.XMLprotMDFe.empty() && !TMotorMDFe::cStatCancelado(cStat);
    auto& d = m->MDFe();
    // The digests are compared in upper case, and only when both are present.
    if (conf.Geral().ValidarDigest && !protMDFe.digVal.empty() && !d.signature.DigestValue.empty() &&
        Maiusculas(protMDFe.digVal) != Maiusculas(d.signature.DigestValue)) {
        throw EMotorDFeException("DigestValue do documento " + m->NumID() + " não confere.");
    }
    // The status is stored even when no protocol follows.
    d.procMDFe.cStat = cStat;
    if (!temProtocolo) {
        return true;
    }
    auto& p = d.procMDFe;
    p.tpAmb = protMDFe.tpAmb;
    p.verAplic = protMDFe.verAplic;
    p.chMDFe = protMDFe.chMDFe;
    p.dhRecbto = DhRecbto;
    p.nProt = Protocolo;
    p.digVal = protMDFe.digVal;
    p.cStat = protMDFe.cStat;
    p.xMotivo = protMDFe.xMotivo;
    // The current original, not the signed XML as in AplicarProtocolo, is what gets wrapped here.
    m->SetXMLOriginal(Envolver(m->XMLOriginal(), r.XMLprotMDFe, VersaoServico));
    if (!eventos.empty()) {
        // The combined document holds the inner content of mdfeProc from the text just wrapped,
        // then the events as received, both under the answer's version.
        const std::string proc = Conteudo(Elemento(m->XMLOriginal(), "mdfeProc"));
        RetMDFeDFe = "<MDFeDFe><procMDFe versao=\"" + versao + "\">" + proc + "</procMDFe><procEventoMDFe versao=\"" +
                     versao + "\">" + eventos + "</procEventoMDFe></MDFeDFe>";
    }
    if (DeveSalvar(motor, *m)) {
        auto& arquivos = conf.Arquivos();
        // The folder is dated by the emission date when EmissaoPathMDFe is set, otherwise by now.
        const std::string pasta = arquivos.GetPathMDFe(arquivos.EmissaoPathMDFe ? d.Ide.dhEmi : mdfe::DateTime::now(),
                                                       d.emit.CNPJCPF, d.emit.IE);
        if (!RetMDFeDFe.empty()) {
            motor.Gravar(chave_ + "-MDFeDFe.xml", RetMDFeDFe, pasta);
        }
        GravarManifesto(motor, *m);
        if (ExtrairEventos && !eventos.empty()) {
            SalvarEventos(eventos);
        }
    }
    return true;
}

void TMDFeConsulta::SalvarEventos(const std::string& eventos) {
    auto& motor = Motor();
    auto& arquivos = motor.Configuracoes().Arquivos();
    std::size_t pos = 0;
    for (;;) {
        std::size_t fim = 0;
        // Each pass searches the rest of the text after the previous element. fim is relative to
        // that rest, so it is added to pos.
        const std::string elemento = Elemento(eventos.substr(pos), "procEventoMDFe", 1, &fim);
        if (elemento.empty()) {
            break;
        }
        pos += fim;
        const std::string texto = "<procEventoMDFe versao=\"" + versao + "\" xmlns=\"" + std::string(kNameSpaceMDFe) +
                                  "\">" + Conteudo(elemento) + "</procEventoMDFe>";
        // The name comes from the authority's answer: only an Id made of letters and digits
        // names the file, so no answer can point it at another folder.
        std::string nome;
        // The 4 skips `Id="` and the 2 skips the two-letter prefix; the next 52 characters are the
        // rest of the event Id.
        if (const auto id = elemento.find("Id="); id != std::string::npos && id + 4 + 2 + 52 <= elemento.size()) {
            nome = elemento.substr(id + 4 + 2, 52);
        }
        if (nome.size() != 52 || mdfe::DigitsAndLetters(nome) != nome) {
            // Without a usable Id, the file is named by the current time in yyyymmddhhnnss.
            nome = mdfe::DateTime::now().format("yyyymmddhhnnss");
        }
        const auto tipo = mdfe::TpEventoMDFeFromCode(Trim(TextoDe(elemento, "tpEvento")));
        const std::string cnpj = mdfe::DigitsAndLetters(TextoDe(elemento, "CNPJ"));
        // Each event goes to the folder for its type and CNPJ, dated now.
        motor.Gravar(nome + "-procEventoMDFe.xml", texto, arquivos.GetPathEvento(tipo, cnpj, {}, mdfe::DateTime::now()));
    }
}

std::string TMDFeConsulta::MensagemSucesso() {
    return Formatar("Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                    "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s \r\n"
                    "Recebimento: %s \r\nProtocolo: %s \r\nDigest Value: %s \r\n",
                    {versao, chave_, Amb(TpAmb), verAplic, Num(cStat), XMotivo, UF(cUF), chave_, Data(DhRecbto),
                     Protocolo, protMDFe.digVal});
}

// ---- Events ----

TMDFeEnvEvento::TMDFeEnvEvento(TMotorMDFe& motor)
    : TMDFeWebService(motor, TLayOutMDFe::LayMDFeEvento, TStatusMotorMDFe::stMDFeEvento) {
    ArqEnv = "ped-eve";
    ArqResp = "eve";
}

void TMDFeEnvEvento::Clear() {
    TMDFeWebService::Clear();
    cStat = 0;
    xMotivo.clear();
    TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    CNPJ.clear();
    EventoRetorno = mdfe::TRetEventoMDFe();
    xmlEnvio_.clear();
}

void TMDFeEnvEvento::DefinirURL() {
    auto& c = Motor().Configuracoes();
    auto& eventos = Motor().EventoMDFe().Evento;
    std::string uf = c.WebServices().UF();
    TpAmb = c.WebServices().Ambiente;
    // The first event's key decides the state, and its data give the environment and CNPJ for the
    // whole lot.
    if (!eventos.Empty()) {
        const auto& ev = eventos[0].InfEvento;
        uf = UF(mdfe::KeyStateCode(ev.chMDFe));
        TpAmb = ev.tpAmb;
        CNPJ = ev.CNPJCPF;
    }
    DefinirURLPara(uf, TpAmb, mdfe::VersaoToDouble(c.Geral().VersaoDF));
}

void TMDFeEnvEvento::DefinirServicoEAction() {
    DefinirServicoEActionMDFe("MDFeRecepcaoEvento", "mdfeRecepcaoEvento");
}

void TMDFeEnvEvento::DefinirDadosMsg() {
    auto& motor = Motor();
    auto& eventos = motor.EventoMDFe().Evento;
    mdfe::TEventoMDFe lote;
    lote.idLote = idLote;
    lote.Versao = VersaoServico;
    for (const auto& e : eventos) {
        auto& n = lote.Evento.New();
        n.InfEvento = e.InfEvento;
        // Every event is sent with the environment DefinirURL chose, whatever its own tpAmb.
        n.InfEvento.tpAmb = TpAmb;
    }
    ConfigurarGerador(lote.Gerador.Opcoes);
    lote.GerarXML();
    const std::string gerado = lote.Gerador.ArquivoFormatoXML;
    const auto fim = gerado.find("</eventoMDFe>");
    // The generated text is cut just after the first "</eventoMDFe>", which is 13 characters long,
    // so the message ends with the first event.
    DadosMsg = fim == std::string::npos ? gerado : gerado.substr(0, fim + 13);
    // Signing comes before validation, which reads DadosMsg next.
    AssinarDadosMsg("eventoMDFe", "infEvento", "Falha ao assinar o Envio de Evento ");

    const double versao = motor.TextoParaVersaoSchema(VersaoServico);
    std::string erro;
    bool valido = motor.SSL().Validar(DadosMsg, motor.GerarNomeArqSchema(TLayOutMDFe::LayMDFeEvento, versao), erro);
    if (valido && !lote.Evento.Empty()) {
        const auto tipo = lote.Evento[0].InfEvento.tpEvento;
        const auto schema = mdfe::SchemaDetalheEvento(tipo);
        const std::string tag = mdfe::ElementoDetalheEvento(tipo);
        // The detail element is found inside detEvento under its event type's tag.
        const std::string detalhe = Elemento(Conteudo(Elemento(DadosMsg, "detEvento")), tag);
        if (schema != mdfe::TSchemaMDFe::schErro) {
            // The detail is re-rooted as a document of its own: the declaration, then "<tag" with
            // the MDF-e namespace, then the original element from just after "<tag"; e.g. "<ev>…"
            // becomes "<ev xmlns=\"…\">…".
            const std::string reenraizado = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + tag + " xmlns=\"" +
                                            std::string(kNameSpaceMDFe) + "\"" + detalhe.substr(1 + tag.size());
            valido = motor.SSL().Validar(reenraizado, motor.GerarNomeArqSchemaEvento(schema, versao), erro);
        }
    }
    if (!valido) {
        Falhar("Falha na validação dos dados do Evento: " + erro);
    }
    // The Ids generated for the lot are copied back to the engine's events by position.
    for (int i = 0; i < eventos.Count() && i < lote.Evento.Count(); ++i) {
        eventos[i].InfEvento.Id = lote.Evento[i].InfEvento.Id;
    }
    // The signed message is kept so that each event's processed document can be built from it.
    xmlEnvio_ = DadosMsg;
}

bool TMDFeEnvEvento::TratarResposta() {
    auto& motor = Motor();
    auto& conf = motor.Configuracoes();
    RetWS = ExtrairResultado(RetornoWS, "mdfeRecepcaoEventoResult");
    EventoRetorno = mdfe::TRetEventoMDFe();
    EventoRetorno.Leitor.setArquivo(RetWS);
    EventoRetorno.LerXml();
    cStat = EventoRetorno.cStat;
    xMotivo = EventoRetorno.xMotivo;
    Msg = xMotivo;
    TpAmb = EventoRetorno.tpAmb;
    // Only 135 and 136 count, and any other status returns before events are matched.
    const bool resultado = cStat == 135 || cStat == 136;
    if (!resultado) {
        return false;
    }
    const std::string v = VersaoServico;
    auto& eventos = motor.EventoMDFe().Evento;
    for (int n = 0; n < eventos.Count(); ++n) {
        auto& ev = eventos[n];
        for (int j = 0; j < EventoRetorno.retEvento.Count(); ++j) {
            auto& ret = EventoRetorno.retEvento[j];
            // Answers are matched to events by key; each event takes the first answer that carries
            // its key.
            if (ret.chMDFe != ev.InfEvento.chMDFe) {
                continue;
            }
            // The whole answer: the event report prints its key, sequence and registration.
            auto& meu = ev.RetInfEvento;
            // The answer is stored as a whole in the event.
            meu = ret;
            const int k = static_cast<int>(n) + 1;
            // k picks this event's own infEvento and signature parts from the sent text by
            // position, and j picks the matching infEvento in the answer.
            const std::string texto =
                "<procEventoMDFe versao=\"" + v + "\" xmlns=\"" + std::string(kNameSpaceMDFe) + "\"><eventoMDFe versao=\"" +
                v + "\">" + Elemento(xmlEnvio_, "infEvento", k) + "<Signature xmlns=\"" + kNSDSig + "\">" +
                Elemento(xmlEnvio_, "SignedInfo", k) + Elemento(xmlEnvio_, "SignatureValue", k) +
                Elemento(xmlEnvio_, "KeyInfo", k) + "</Signature></eventoMDFe><retEventoMDFe versao=\"" + v + "\">" +
                Elemento(RetWS, "infEvento", static_cast<int>(j) + 1) + "</retEventoMDFe></procEventoMDFe>";
            // The file is written, and its path recorded in both the answer and the event, only
            // when saving is on.
            if (conf.Arquivos().Salvar) {
                // The file is named by the digits of the event Id.
                const std::string nome = mdfe::DigitsOnly(ev.InfEvento.Id) + "-procEventoMDFe.xml";
                const std::string pasta = conf.Arquivos().GetPathEvento(ev.InfEvento.tpEvento, ev.InfEvento.CNPJCPF,
                                                                        {}, mdfe::DateTime::now());
                motor.Gravar(nome, texto, pasta);
                const std::string completo = (fs::path(pasta) / nome).string();
                ret.NomeArquivo = completo;
                meu.NomeArquivo = completo;
            }
            // Kept as written: decoding the entities of a whole document would break it.
            ret.XML = texto;
            // The event gets the same text as the answer.
            meu.XML = texto;
            break;
        }
    }
    return true;
}

std::string TMDFeEnvEvento::MensagemSucesso() {
    std::string m = Formatar("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                             "Status Descrição: %s \r\n",
                             {EventoRetorno.versao, Amb(EventoRetorno.tpAmb), EventoRetorno.verAplic, Num(cStat),
                              xMotivo});
    // The receipt date is added only when the answer text contains an infEvento.
    if (!EventoRetorno.retEvento.Empty() && RetWS.find("<infEvento") != std::string::npos) {
        m += Formatar("Recebimento: %s \r\n", {Data(EventoRetorno.retEvento[0].dhRegEvento)});
    }
    return m;
}

// ---- Open manifests ----

TMDFeConsultaMDFeNaoEnc::TMDFeConsultaMDFeNaoEnc(TMotorMDFe& motor)
    : TMDFeWebService(motor, TLayOutMDFe::LayMDFeConsNaoEnc, TStatusMotorMDFe::stMDFeConsulta) {
    ArqEnv = "ped-cons";
    ArqResp = "cons";
}

void TMDFeConsultaMDFeNaoEnc::Clear() {
    TMDFeWebService::Clear();
    versao.clear();
    tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = 0;
    InfMDFe.Clear();
}

void TMDFeConsultaMDFeNaoEnc::DefinirServicoEAction() { DefinirServicoEActionMDFe("MDFeConsNaoEnc", "mdfeConsNaoEnc"); }

void TMDFeConsultaMDFeNaoEnc::DefinirDadosMsg() {
    TConsMDFeNaoEnc c;
    c.tpAmb = Motor().Configuracoes().WebServices().Ambiente;
    // Letters are kept, so an alphanumeric CNPJ goes out whole.
    c.CNPJCPF = mdfe::DigitsAndLetters(CNPJCPF);
    c.Versao = VersaoServico;
    ConfigurarGerador(c.Gerador.Opcoes);
    // This overrides the common generator setting for this request only.
    c.Gerador.Opcoes.RetirarAcentos = false;
    c.GerarXML();
    DadosMsg = c.Gerador.ArquivoFormatoXML;
}

bool TMDFeConsultaMDFeNaoEnc::TratarResposta() {
    RetWS = ExtrairResultado(RetornoWS, "mdfeConsNaoEncResult");
    TRetConsMDFeNaoEnc r;
    r.LerXml(RetWS);
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = xMotivo;
    InfMDFe = r.InfMDFe;
    // Both 111 and 112 count as a successful answer.
    return cStat == 111 || cStat == 112;
}

std::string TMDFeConsultaMDFeNaoEnc::MensagemSucesso() {
    return Formatar("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                    "Status Descrição: %s \r\nUF: %s \r\n",
                    {versao, Amb(tpAmb), verAplic, Num(cStat), xMotivo, UF(cUF)});
}

std::string TMDFeConsultaMDFeNaoEnc::MensagemErro(const std::exception&) {
    return std::string("WebService Consulta MDF-e nao Encerradas:") + kCRLF + "- Inativo ou Inoperante tente novamente.";
}

// ---- TWebServices ----

TWebServices::TWebServices(TMotorMDFe& motor)
    : StatusServico(motor), Enviar(motor), Retorno(motor), Recibo(motor), Consulta(motor), EnvEvento(motor),
      ConsMDFeNaoEnc(motor), motor_(motor) {}

namespace {

// An answer that could not be read leaves no reason: the failure still says what happened.
std::string Motivo(const std::string& msg) { return msg.empty() ? "Erro ao obter resposta do webservice." : msg; }

} // namespace

bool TWebServices::Envia(const std::string& lote, bool sincrono) {
    // Both services are cleared first. Clearing Retorno also wipes the protocol data of the
    // manifests its previous answer named.
    Enviar.Clear();
    Retorno.Clear();
    Enviar.SetLote(lote);
    Enviar.Sincrono = sincrono;
    if (!Enviar.Executar()) {
        motor_.GerarException(Motivo(Enviar.Msg));
        return false;
    }
    // A synchronous send stops here unless it came back with a receipt and status 103; in that
    // case polling follows as for a batch.
    if (sincrono && (Enviar.Recibo().empty() || Enviar.cStat != 103)) {
        return true;
    }
    // The receipt passes from reception to polling.
    Retorno.Recibo = Enviar.Recibo();
    if (!Retorno.Executar()) {
        motor_.GerarException(Motivo(Retorno.Msg));
        return false;
    }
    return true;
}

} // namespace varmet::engine
