#pragma once

// The frame every call to the authority's SOAP services follows: address and version from the
// service directory, the message, the SOAP 1.2 envelope, optional request and response copies,
// the HTTPS exchange with the company's certificate, the result element, and the outcome through
// the engine's status, log and exception channels.

#include "engine/EMotorDFeException.h"
#include "mdfe/CodigosComuns.h"
#include "mdfe/ServicosMDFe.h"

#include <exception>
#include <string>
#include <string_view>

namespace varmet::mdfe {
class TGeradorOpcoes;
}

namespace varmet::engine {

class TMotorDFe;
class TMotorMDFe;

// The content of the element named tag inside a SOAP response, the name compared without regard
// to case and also found behind a namespace prefix ("<x:tag ...>"); entities decoded. Empty when
// the element is absent.
std::string ExtrairResultado(std::string_view resposta, std::string_view tag);

class TDFeWebService {
public:
    explicit TDFeWebService(TMotorDFe& owner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // Runs the whole exchange; false when the service's answer is not the one it expects, or when
    // an error was taken by the engine's log handler.
    virtual bool Executar();
    // Resets the per-call fields; runs at the start of every call.
    virtual void Clear();

    TMotorDFe& Owner() const { return owner_; }
    // The name errors of the frame carry ("URL não definida para: " + ClassName()).
    virtual std::string ClassName() const { return "TDFeWebService"; }

    std::string SoapVersion = "soap12";
    std::string HeaderElement = "nfeCabecMsg"; // empty: no SOAP header
    std::string BodyElement = "nfeDadosMsg";
    std::string SoapEnvelopeAtributtes;
    std::string URL;
    std::string VersaoServico; // "0.00"
    std::string Servico;       // namespace of the service, xmlns of header and body elements
    std::string SoapAction;    // "*" means none
    std::string MimeType;      // empty: the HTTPS layer's SOAP 1.2 type
    std::string AuthorizationHeader;
    std::string DadosMsg;
    std::string EnvelopeSoap;
    std::string RetornoWS; // the whole response body
    std::string RetWS;     // the result element taken from it
    std::string Msg;
    std::string ArqEnv, ArqResp; // name parts of the saved request and response files
    std::string CabMsg;
    int HttpResultCode = 0;
    int InternalErrorCode = 0;

    // The general writer options a service's message generator takes from the configuration:
    // alert format, accent and blank removal, indentation, line-break marker; and the time zone.
    void ConfigurarGerador(mdfe::TGeradorOpcoes& opcoes);

protected:
    virtual void RegistrarLog(const std::string& msg, bool exibir = false);
    virtual void GerarException(const std::string& msg, const std::exception* e = nullptr);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void MontarEnvelopeSoap();
    virtual void SalvarRequisicao();
    virtual void TransmitirDados();
    virtual bool TratarResposta();
    virtual void SalvarRetorno();
    virtual void EncerrarServico();
    virtual void VerificarRetornoVazio();
    virtual std::string BaseWsdl();
    // DadosMsg := DadosMsg signed with the given document and info elements; a failure raises
    // msgErro, a line break and the cause.
    virtual void AssinarDadosMsg(const std::string& docElement, const std::string& infElement,
                                 const std::string& msgErro);
    virtual std::string MensagemSucesso();
    virtual std::string MensagemErro(const std::exception& e);
    virtual std::string ConteudoCabecalho();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string CabecalhoUF();
    virtual std::string PrefixoArquivo();

    // Raises an error of the frame through the engine; when the log handler takes it, the call
    // ends there and Executar answers false.
    [[noreturn]] void Falhar(const std::string& msg, const std::exception* e = nullptr);

    // The steps of Executar after the message is built: transmit, interpret, log and save the
    // answer. Errors are wrapped with MensagemErro; a handled error gives false.
    bool ExecutarTransmissao();

private:
    struct ErroTratado {};
    void Salvar(const std::string& parteNome, const std::string& dados, const std::string& soap,
                bool dadosEhUTF8);

    TMotorDFe& owner_;
};

// The base of the MDF-e services: the MDF-e header and body elements, the layout that names the
// service in the directory, and the engine status shown while the service runs.
class TMDFeWebService : public TDFeWebService {
public:
    TMDFeWebService(TMotorMDFe& owner, mdfe::TLayOutMDFe layout, mdfe::TStatusMotorMDFe status);

    void Clear() override;
    std::string ClassName() const override { return "TMDFeWebService"; }

    TMotorMDFe& Motor() const { return motor_; }
    mdfe::TLayOutMDFe Layout;
    mdfe::TStatusMotorMDFe Status;

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    void EncerrarServico() override;
    std::string GerarVersaoDadosSoap() override;

    // Address and version for a state, environment and requested layout version.
    void DefinirURLPara(const std::string& uf, mdfe::TpcnTipoAmbiente ambiente, double versao);
    // Servico := MDF-e namespace + "/wsdl/" + nomeServico; SoapAction := Servico + "/" + operacao.
    void DefinirServicoEActionMDFe(const std::string& nomeServico, const std::string& operacao);

private:
    TMotorMDFe& motor_;
};

} // namespace varmet::engine
