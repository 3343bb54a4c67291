/*
 * Runs a SOAP exchange and pulls results out of the answers. Executar prepares the service, builds
 * DadosMsg and wraps it in the envelope. It then saves the request, transmits, handles the answer
 * and saves it, and EncerrarServico runs on every exit. The base hooks fail through Falhar, which
 * reports to the owning engine and throws ErroTratado; Executar turns that into false.
 * TMDFeWebService fills in the URL and versaoDados from the engine's parameters and settings. It
 * also holds the engine's status for as long as the service runs.
 */
#include "engine/DFeWebService.h"

#include "engine/MotorMDFe.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/DateTime.h"
#include "mdfe/Gerador.h"
#include "mdfe/TextoXml.h"
#include "mdfe/TimeZoneConf.h"

#include <algorithm>
#include <cctype>

namespace varmet::engine {

namespace {

constexpr const char* kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Characters pass through unsigned char because std::tolower is undefined for negative values
// other than EOF.
std::string Minusculas(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

// A name ends at the end of the text, '>', '/' or whitespace, so searching for "cstat" does not
// stop at "<cstatus".
bool FimDeNome(const std::string& texto, std::size_t p) {
    return p >= texto.size() || texto[p] == '>' || texto[p] == '/' ||
           std::isspace(static_cast<unsigned char>(texto[p])) != 0;
}

// Position of "<tag" (or "<prefix:tag") whose name ends there; the prefix found (with its ":").
std::size_t AcharInicio(const std::string& baixo, const std::string& tag, std::string& prefixo) {
    // Unprefixed matches are tried first, and the first whole-name match wins.
    for (auto p = baixo.find("<" + tag); p != std::string::npos; p = baixo.find("<" + tag, p + 1)) {
        if (FimDeNome(baixo, p + 1 + tag.size())) {
            prefixo.clear();
            return p;
        }
    }
    // Prefixed names are found by ":tag", then walking back to the nearest '<'. For "<ret:cStat>"
    // the prefix is "ret:".
    for (auto p = baixo.find(":" + tag); p != std::string::npos; p = baixo.find(":" + tag, p + 1)) {
        if (!FimDeNome(baixo, p + 1 + tag.size())) {
            continue;
        }
        const auto lt = baixo.rfind('<', p);
        // "<:tag", with nothing between '<' and ':', is not treated as prefixed.
        if (lt == std::string::npos || lt + 1 == p) {
            continue;
        }
        const std::string nome = baixo.substr(lt + 1, p - lt - 1);
        // A space, quote, '=' or '/' between '<' and ':' means the ':' sits in an attribute or
        // text, not in this element's name.
        if (nome.find_first_of(" \t\r\n/>\"'=") == std::string::npos) {
            prefixo = nome + ":";
            return lt;
        }
    }
    return std::string::npos;
}

// Both the plain and the prefixed forms of Signature count as signed.
bool ContemAssinatura(const std::string& xml) {
    return xml.find("<Signature") != std::string::npos || xml.find(":Signature") != std::string::npos;
}

} // namespace

std::string ExtrairResultado(std::string_view resposta, std::string_view tag) {
    // Lowercasing changes no length, so positions found in the lowercase copy slice the original
    // answer, which keeps its case.
    const std::string baixo = Minusculas(resposta);
    const std::string nome = Minusculas(tag);
    std::string prefixo;
    const auto inicio = AcharInicio(baixo, nome, prefixo);
    if (inicio == std::string::npos) {
        return {};
    }
    const auto fimInicio = baixo.find('>', inicio);
    // A self-closing or unterminated start tag yields an empty result.
    if (fimInicio == std::string::npos || baixo[fimInicio - 1] == '/') {
        return {};
    }
    const std::string fechamento = "</" + prefixo + nome;
    // The closing tag must carry the same prefix, and whitespace is allowed before '>', so
    // "</ret:cStat >" closes "<ret:cStat>".
    for (auto f = baixo.find(fechamento, fimInicio); f != std::string::npos; f = baixo.find(fechamento, f + 1)) {
        auto q = f + fechamento.size();
        while (q < baixo.size() && std::isspace(static_cast<unsigned char>(baixo[q])) != 0) {
            ++q;
        }
        if (q < baixo.size() && baixo[q] == '>') {
            // The inner text is returned with its XML escapes decoded.
            return mdfe::DecodeXmlText(resposta.substr(fimInicio + 1, f - fimInicio - 1));
        }
    }
    return {};
}

// ---- TDFeWebService ----

TDFeWebService::TDFeWebService(TMotorDFe& owner) : owner_(owner) {
    SoapEnvelopeAtributtes = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
}

TDFeWebService::~TDFeWebService() = default;

void TDFeWebService::Clear() {
    DadosMsg.clear();
    RetornoWS.clear();
    RetWS.clear();
    Msg.clear();
    HttpResultCode = 0;
    InternalErrorCode = 0;
}

// ErroTratado was already reported, so it becomes false. Any other exception first ends the
// service and then propagates unchanged.
bool TDFeWebService::Executar() {
    bool resultado = false;
    try {
        try {
            RegistrarLog("Inicio " + ClassName());
            PrepararServico();
            DefinirDadosMsg();
            MontarEnvelopeSoap();
            SalvarRequisicao();
            resultado = ExecutarTransmissao();
        } catch (const ErroTratado&) {
            resultado = false;
        }
    } catch (...) {
        try {
            EncerrarServico();
        } catch (...) {
            // The service's own error is the one the caller must see.
        }
        throw;
    }
    EncerrarServico();
    return resultado;
}

// The answer is logged and saved even when TratarResposta throws. Other std::exception failures go
// to GerarException with MensagemErro's text, and false is returned if that call returns.
bool TDFeWebService::ExecutarTransmissao() {
    try {
        TransmitirDados();
        bool resultado = false;
        try {
            resultado = TratarResposta();
        } catch (...) {
            RegistrarLog(MensagemSucesso(), true);
            SalvarRetorno();
            throw;
        }
        RegistrarLog(MensagemSucesso(), true);
        SalvarRetorno();
        return resultado;
    } catch (const ErroTratado&) {
        return false;
    } catch (const std::exception& e) {
        GerarException(MensagemErro(e), &e);
        return false;
    }
}

// Falhar never returns normally. The base hooks that should return a value rely on this and end
// with the call.
void TDFeWebService::Falhar(const std::string& msg, const std::exception* e) {
    GerarException(msg, e);
    throw ErroTratado{};
}

void TDFeWebService::RegistrarLog(const std::string& msg, bool exibir) {
    if (msg.empty()) {
        return;
    }
    bool tratado = false;
    owner_.FazerLog(msg, tratado);
    // A dialog appears only if the log handler did not take the message and showing was asked for.
    // Visualizar must also be on and dialogs must be present.
    if (!tratado && exibir && owner_.Configuracoes().WebServices().Visualizar && owner_.Dialogos() != nullptr) {
        owner_.Dialogos()->mensagem(msg, "Varmet", config::Icone::Informacao);
    }
}

void TDFeWebService::GerarException(const std::string& msg, const std::exception* e) {
    owner_.GerarException(msg, e);
}

void TDFeWebService::PrepararServico() {
    Clear();
    DefinirURL();
    if (URL.empty()) {
        Falhar("URL não definida para: " + ClassName());
    }
    DefinirServicoEAction();
    if (Servico.empty()) {
        Falhar("Servico não definido para: " + ClassName());
    }
    if (SoapAction.empty()) {
        Falhar("SoapAction não definido para: " + ClassName());
    }
    // "*" stands for a service with no SOAPAction. It is cleared only after the emptiness checks,
    // which it must pass first.
    if (SoapAction == "*") {
        SoapAction.clear();
    }
}

void TDFeWebService::DefinirServicoEAction() { Falhar("DefinirServicoEAction não implementado para: " + ClassName()); }

void TDFeWebService::DefinirURL() { Falhar("DefinirURL não implementado para: " + ClassName()); }

void TDFeWebService::DefinirDadosMsg() { Falhar("DefinirDadosMsg não implementado para: " + ClassName()); }

bool TDFeWebService::TratarResposta() { Falhar("TratarResposta não implementado para: " + ClassName()); }

std::string TDFeWebService::GerarVersaoDadosSoap() {
    Falhar("GerarVersaoDadosSoap não implementado para: " + ClassName());
}

void TDFeWebService::MontarEnvelopeSoap() {
    // SoapVersion is the envelope prefix: with "soap12" the root is "<soap12:Envelope ...>". The
    // header is present only when HeaderElement is set.
    const std::string& p = SoapVersion;
    std::string e = "<" + p + ":Envelope " + SoapEnvelopeAtributtes + ">";
    if (!HeaderElement.empty()) {
        e += "<" + p + ":Header>";
        e += "<" + HeaderElement + " xmlns=\"" + Servico + "\">";
        e += ConteudoCabecalho();
        e += "</" + HeaderElement + ">";
        e += "</" + p + ":Header>";
    }
    e += "<" + p + ":Body>";
    e += "<" + BodyElement + " xmlns=\"" + Servico + "\">";
    e += DadosMsg;
    e += "</" + BodyElement + ">";
    e += "</" + p + ":Body>";
    e += "</" + p + ":Envelope>";
    EnvelopeSoap = std::move(e);
}

void TDFeWebService::Salvar(const std::string& parteNome, const std::string& dados, const std::string& soap,
                            bool dadosEhUTF8) {
    if (parteNome.empty()) {
        return;
    }
    // The prefix may come from the authority's answer (a receipt number): only its letters and
    // digits name the file, so no answer can point the copy at another folder.
    std::string prefixo = mdfe::DigitsAndLetters(PrefixoArquivo());
    // When the prefix keeps no letters or digits, the current time names the files instead.
    if (prefixo.empty()) {
        prefixo = mdfe::DateTime::now().format("yyyymmddhhnnss");
    }
    auto& c = owner_.Configuracoes();
    if (c.Geral().Salvar) {
        // The general setting saves the bare message, and the web-service setting saves the whole
        // envelope. Either, both or neither may apply.
        owner_.Gravar(prefixo + "-" + parteNome + ".xml", dados, {}, dadosEhUTF8);
    }
    if (c.WebServices().Salvar) {
        owner_.Gravar(prefixo + "-" + parteNome + "-soap.xml", soap, {}, dadosEhUTF8);
    }
}

// The request is marked as UTF-8 only when it is signed; the answer always is.
void TDFeWebService::SalvarRequisicao() { Salvar(ArqEnv, DadosMsg, EnvelopeSoap, ContemAssinatura(DadosMsg)); }

void TDFeWebService::SalvarRetorno() { Salvar(ArqResp, RetWS, RetornoWS, true); }

void TDFeWebService::TransmitirDados() {
    RetWS.clear();
    RetornoWS.clear();
    auto& ssl = owner_.SSL();
    // When configured, the certificate's validity is checked before every transmission attempt.
    if (owner_.Configuracoes().Certificados().VerificarValidade()) {
        ssl.ValidarValidadeCertificado();
    }
    // The program's text is UTF-8 already: converting means declaring it. A signed document
    // goes as it was signed.
    std::string envio = EnvelopeSoap;
    // The declaration is added only for an empty or XML mime type and an unsigned envelope.
    if ((MimeType.empty() || Minusculas(MimeType).find("xml") != std::string::npos) && !ContemAssinatura(envio)) {
        envio = kDeclaracaoUtf8 + envio;
    }
    // The loop repeats only when OnTransmitError sets repetir. Setting tratado ends it as if the
    // send succeeded, keeping whatever RetornoWS holds.
    for (;;) {
        try {
            if (owner_.OnTransmit) {
                std::string resposta;
                int http = 0;
                int interno = 0;
                owner_.OnTransmit(envio, URL, SoapAction, MimeType, resposta, http, interno);
                HttpResultCode = http;
                InternalErrorCode = interno;
                RetornoWS = std::move(resposta);
                // A non-zero internal code from the handler counts as a failure even though its
                // answer has already been stored.
                if (interno != 0) {
                    throw EMotorDFeException("Erro ao Transmitir");
                }
            } else {
                std::string corpo = envio;
                try {
                    RetornoWS = ssl.Enviar(corpo, URL, SoapAction, MimeType, AuthorizationHeader);
                } catch (...) {
                    // The codes are recorded before rethrowing so that OnTransmitError sees the
                    // failed attempt's values.
                    HttpResultCode = ssl.HTTPResultCode();
                    InternalErrorCode = ssl.InternalErrorCode();
                    throw;
                }
                HttpResultCode = ssl.HTTPResultCode();
                InternalErrorCode = ssl.InternalErrorCode();
            }
            return;
        } catch (const std::exception&) {
            if (!owner_.OnTransmitError) {
                throw;
            }
            bool repetir = false;
            bool tratado = false;
            owner_.OnTransmitError(HttpResultCode, InternalErrorCode, URL, envio, SoapAction, repetir, tratado);
            if (repetir) {
                continue;
            }
            if (tratado) {
                return;
            }
            throw;
        }
    }
}

void TDFeWebService::EncerrarServico() {}

// An empty RetWS fails the service. The raw answer, when there is one, is added to the message to
// show what came back.
void TDFeWebService::VerificarRetornoVazio() {
    if (!RetWS.empty()) {
        return;
    }
    std::string msg = "Erro ao obter resposta do webservice.";
    if (!RetornoWS.empty()) {
        msg += "\r\n" + RetornoWS;
    }
    Falhar(msg);
}

// Services are addressed under the engine's namespace, e.g. namespace + "/wsdl/" + the service
// name.
std::string TDFeWebService::BaseWsdl() { return owner_.GetNameSpaceURI() + "/wsdl/"; }

void TDFeWebService::AssinarDadosMsg(const std::string& docElement, const std::string& infElement,
                                     const std::string& msgErro) {
    try {
        DadosMsg = owner_.SSL().Assinar(DadosMsg, docElement, infElement);
    } catch (const std::exception& e) {
        // Raised here, never handed to the log handler: an unsigned message must not be sent.
        throw EMotorDFeException(msgErro + "\r\n" + e.what());
    }
}

std::string TDFeWebService::MensagemSucesso() { return {}; }

std::string TDFeWebService::MensagemErro(const std::exception&) { return {}; }

// The SOAP header holds the configured state code followed by versaoDados.
std::string TDFeWebService::ConteudoCabecalho() { return CabecalhoUF() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::CabecalhoUF() {
    return "<cUF>" + std::to_string(owner_.Configuracoes().WebServices().UFCodigo()) + "</cUF>";
}

// By default files are named by the time of saving, to the second.
std::string TDFeWebService::PrefixoArquivo() { return mdfe::DateTime::now().format("yyyymmddhhnnss"); }

void TDFeWebService::ConfigurarGerador(mdfe::TGeradorOpcoes& opcoes) {
    auto& c = owner_.Configuracoes();
    opcoes.FormatoAlerta = c.Geral().FormatoAlerta();
    opcoes.RetirarAcentos = c.Geral().RetirarAcentos;
    opcoes.RetirarEspacos = c.Geral().RetirarEspacos;
    opcoes.IdentarXML = c.Geral().IdentarXML;
    opcoes.QuebraLinha = c.WebServices().QuebradeLinha;
    mdfe::TimeZoneConf().Assign(c.WebServices().TimeZoneConf);
}

// ---- TMDFeWebService ----

TMDFeWebService::TMDFeWebService(TMotorMDFe& owner, mdfe::TLayOutMDFe layout, mdfe::TStatusMotorMDFe status)
    : TDFeWebService(owner), Layout(layout), Status(status), motor_(owner) {
    HeaderElement = "mdfeCabecMsg";
    BodyElement = "mdfeDadosMsg";
}

void TMDFeWebService::Clear() {
    TDFeWebService::Clear();
    // Every preparation turns certificate use over HTTP back on, since Clear runs at its start.
    motor_.SSL().UseCertificateHTTP = true;
}

void TMDFeWebService::PrepararServico() {
    TDFeWebService::PrepararServico();
    // The status is set only after preparation succeeds; EncerrarServico returns the engine to
    // idle either way.
    motor_.SetStatus(Status);
}

void TMDFeWebService::DefinirURL() {
    auto& c = motor_.Configuracoes();
    DefinirURLPara(c.WebServices().UF(), c.WebServices().Ambiente, mdfe::VersaoToDouble(c.Geral().VersaoDF));
}

void TMDFeWebService::DefinirURLPara(const std::string& uf, mdfe::TpcnTipoAmbiente ambiente, double versao) {
    VersaoServico.clear();
    URL.clear();
    std::string servico;
    std::string soapAction;
    motor_.LerServicoDeParams(motor_.GetNomeModeloDFe(), uf, ambiente, mdfe::LayOutToServico(Layout), versao, URL,
                              servico, soapAction);
    // VersaoServico is the text form of the version used to look up the URL.
    VersaoServico = motor_.VersaoSchemaParaTexto(versao);
}

void TMDFeWebService::DefinirServicoEActionMDFe(const std::string& nomeServico, const std::string& operacao) {
    // The action is the service address plus "/" and the operation's name.
    Servico = BaseWsdl() + nomeServico;
    SoapAction = Servico + "/" + operacao;
}

void TMDFeWebService::EncerrarServico() { motor_.SetStatus(mdfe::TStatusMotorMDFe::stMDFeIdle); }

std::string TMDFeWebService::GerarVersaoDadosSoap() {
    // When DefinirURL has not filled the version, it is read from the parameters for this layout.
    if (VersaoServico.empty()) {
        VersaoServico = motor_.LerVersaoDeParams(Layout);
    }
    return "<versaoDados>" + VersaoServico + "</versaoDados>";
}

} // namespace varmet::engine
