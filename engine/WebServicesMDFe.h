#pragma once

// The MDF-e services, one object each, all on the SOAP frame, and TWebServices that holds them
// and runs the combined send (reception, then receipt polling).

#include "engine/ConsMDFeNaoEnc.h"
#include "engine/ConsReciDFe.h"
#include "engine/ConsSitMDFe.h"
#include "engine/DFeWebService.h"
#include "engine/EnviMDFe.h"
#include "mdfe/DateTime.h"
#include "mdfe/EventoMDFe.h"
#include "mdfe/ProcMDFe.h"

#include <cstdint>
#include <functional>
#include <string>

namespace varmet::engine {

class TMotorMDFe;

class TMDFeStatusServico : public TMDFeWebService {
public:
    explicit TMDFeStatusServico(TMotorMDFe& motor);
    std::string ClassName() const override { return "TMDFeStatusServico"; }
    void Clear() override;

    std::string versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    mdfe::DateTime dhRecbto;
    int TMed = 0;
    mdfe::DateTime dhRetorno;
    std::string xObs;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MensagemSucesso() override;
    std::string MensagemErro(const std::exception& e) override;
};

// Reception, polling and receipt work on the engine's manifests: their address is the one of
// the first held manifest's state and layout version.
class TMDFeWebServiceLote : public TMDFeWebService {
public:
    using TMDFeWebService::TMDFeWebService;

protected:
    void DefinirURL() override;
};

class TMDFeRecepcao : public TMDFeWebServiceLote {
public:
    explicit TMDFeRecepcao(TMotorMDFe& motor);
    std::string ClassName() const override { return "TMDFeRecepcao"; }
    void Clear() override;

    std::string Lote() const;
    void SetLote(const std::string& lote) { lote_ = lote; }
    // The synchronous form: one manifest, sent compressed, answered with its protocol.
    bool Sincrono = false;

    std::string versao;
    mdfe::TpcnTipoAmbiente TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    mdfe::DateTime dhRecbto;
    int TMed = 0;
    std::string Recibo() const;
    std::string Protocolo;
    TretEnvMDFe MDFeRetorno;
    TRetConsSitMDFe RetConsSitMDFe; // the synchronous answer

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void SalvarRequisicao() override;
    bool TratarResposta() override;
    std::string MensagemSucesso() override;
    std::string PrefixoArquivo() override;

private:
    bool TratarRespostaSincrona();

    std::string lote_;
    std::string recibo_;
    std::string dadosSincronos_; // the manifest before compression
};

// Receipt polling with the protocols' processing: each authorised manifest is wrapped with its
// protocol and saved.
// What the two receipt queries share: the request for a receipt number and the answer's fields.
class TMDFeConsultaReciboBase : public TMDFeWebServiceLote {
public:
    void Clear() override;

    std::string Recibo;
    std::string versao;
    mdfe::TpcnTipoAmbiente TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    TRetConsReciDFe MDFeRetorno;

protected:
    using TMDFeWebServiceLote::TMDFeWebServiceLote;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // Reads the answer into the fields above; returns its cStat.
    int LerRetorno();
};

// The longest one receipt-polling wait lasts, whatever the settings or the authority's average
// time say: the screen's thread waits, and the number of calls already bounds the whole polling.
inline constexpr unsigned kEsperaMaximaRetornoMs = 5000;
// A wait in milliseconds brought within 0 .. kEsperaMaximaRetornoMs.
unsigned LimiteEsperaRetorno(long long ms);

class TMDFeRetRecepcao : public TMDFeConsultaReciboBase {
public:
    explicit TMDFeRetRecepcao(TMotorMDFe& motor);
    std::string ClassName() const override { return "TMDFeRetRecepcao"; }
    void Clear() override;
    // Waits, then asks until the batch is no longer in process (at most Tentativas + 1 calls);
    // each wait is bounded by kEsperaMaximaRetornoMs.
    bool Executar() override;

    std::string ChaveMDFe;
    std::string Protocolo;

    // How the service waits, in milliseconds (the program shows the step while it waits; a
    // test replaces it). During a wait, ConsultaAtual() is the number of the call that follows
    // it, out of ConsultasPrevistas() at most.
    std::function<void(unsigned)> Esperar;
    int ConsultaAtual() const { return consultaAtual_; }
    int ConsultasPrevistas() const { return consultasPrevistas_; }

protected:
    bool TratarResposta() override;
    std::string MensagemSucesso() override;
    void EncerrarServico() override {} // the status is held across the attempts
    std::string PrefixoArquivo() override { return Recibo; }

private:
    bool TratarProtocolos();
    void LimparProtocolosAnteriores();

    int consultaAtual_ = 0;
    int consultasPrevistas_ = 0;
};

// One receipt query, without touching the manifests.
class TMDFeRecibo : public TMDFeConsultaReciboBase {
public:
    explicit TMDFeRecibo(TMotorMDFe& motor);
    std::string ClassName() const override { return "TMDFeRecibo"; }

protected:
    bool TratarResposta() override;
    std::string MensagemSucesso() override;
};

class TMDFeConsulta : public TMDFeWebService {
public:
    explicit TMDFeConsulta(TMotorMDFe& motor);
    std::string ClassName() const override { return "TMDFeConsulta"; }
    void Clear() override;

    const std::string& MDFeChave() const { return chave_; }
    // Keeps the digits (and the letters an alphanumeric CNPJ may put in a key); an invalid key
    // raises "Chave "<value>" inválida.".
    void SetMDFeChave(const std::string& valor);
    bool ExtrairEventos = false;

    std::string versao;
    mdfe::TpcnTipoAmbiente TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string XMotivo;
    int cUF = 0;
    std::string Protocolo;
    mdfe::DateTime DhRecbto;
    mdfe::TProcMDFe protMDFe;
    mdfe::Collection<TRetEventoMDFeItem> procEventoMDFe;
    std::string RetMDFeDFe;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MensagemSucesso() override;
    std::string CabecalhoUF() override;
    std::string PrefixoArquivo() override { return chave_; }

private:
    mdfe::TpcnTipoAmbiente Ambiente();
    void SalvarEventos(const std::string& eventos);

    std::string chave_;
};

class TMDFeEnvEvento : public TMDFeWebService {
public:
    explicit TMDFeEnvEvento(TMotorMDFe& motor);
    std::string ClassName() const override { return "TMDFeEnvEvento"; }
    void Clear() override;

    std::int64_t idLote = 0;
    int cStat = 0;
    std::string xMotivo;
    mdfe::TpcnTipoAmbiente TpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string CNPJ;
    mdfe::TRetEventoMDFe EventoRetorno;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MensagemSucesso() override;
    std::string PrefixoArquivo() override { return std::to_string(idLote); }

private:
    std::string xmlEnvio_; // the signed event message as sent
};

class TMDFeConsultaMDFeNaoEnc : public TMDFeWebService {
public:
    explicit TMDFeConsultaMDFeNaoEnc(TMotorMDFe& motor);
    std::string ClassName() const override { return "TMDFeConsultaMDFeNaoEnc"; }
    void Clear() override;

    std::string CNPJCPF;
    std::string versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    mdfe::Collection<TInfMDFeNaoEncItem> InfMDFe;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MensagemSucesso() override;
    std::string MensagemErro(const std::exception& e) override;
};

// The services of an MDF-e engine.
class TWebServices {
public:
    explicit TWebServices(TMotorMDFe& motor);

    TMDFeStatusServico StatusServico;
    TMDFeRecepcao Enviar;
    TMDFeRetRecepcao Retorno;
    TMDFeRecibo Recibo;
    TMDFeConsulta Consulta;
    TMDFeEnvEvento EnvEvento;
    TMDFeConsultaMDFeNaoEnc ConsMDFeNaoEnc;

    // Sends the held manifests as a batch and polls its receipt; a refusal raises the
    // authority's reason (through the engine's GerarException).
    bool Envia(const std::string& lote, bool sincrono = false);
    bool Envia(std::int64_t lote, bool sincrono = false) { return Envia(std::to_string(lote), sincrono); }

private:
    TMotorMDFe& motor_;
};

} // namespace varmet::engine
