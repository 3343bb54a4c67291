#pragma once

// The manifest data module: the editing sets (tab…) of one manifest of table MDFE and all its
// child rows, the reading sets (qry…) the document builder walks, the statements that record the
// XML, the authorisation and the events, and the fiscal engine. The rules of the manifest tables
// (parameters filled before opening, new-row defaults, checks before posting, database errors)
// live in the sets' events, so every screen gets them.
//
// Links: every child set reads the whole manifest in one query (the manifest's three keys are
// parameters of its statement) and shows the rows of its master's current row from memory (the
// other link columns are local links of the dataset layer). Walking a manifest with thousands of
// documents therefore costs one query per set, not one per document.
//
// Opening tabMDFE (after setting its ID_MDFE parameter) opens every tab child and the
// municipality and state lists; opening qryMDFE (after setting ID_MDFE and ID_SERIE) opens the
// company row, the company's settings and every qry child. Closing either closes its tree.

#include "data/Command.h"
#include "data/DataSet.h"
#include "data/TOperacao.h"
#include "engine/MotorMDFe.h"
#include "engine/MotorMailSMTP.h"
#include "mdfe/DateTime.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace varmet::config {
class Dialogos;
}

namespace varmet::data {

class TdtmDefault;
class TEmitenteClass;
class TMDFEclass;

// Makes the DAMDFE report component of the data module (the report layer provides it).
using FabricaDAMDFe = std::function<std::unique_ptr<engine::TMotorMDFeDAMDFeClass>()>;

class TdtmMDFE {
    // Declared first: the sets below are built on the connection.
    TdtmDefault& dtmDefault_;
    TEmitenteClass& emitente_;
    TMDFEclass& mdfeClass_;
    Connection& cnx_;

public:
    // Built after TdtmDefault (whose connection is open); attaches the number generators to it
    // and to its current company until destroyed. With a DAMDFE factory the module owns the
    // component it makes, with the program's own settings, as the engine's DAMDFE.
    TdtmMDFE(TdtmDefault& dtmDefault, TMDFEclass& mdfeClass, const FabricaDAMDFe& fabricaDAMDFe = {});
    ~TdtmMDFE();
    TdtmMDFE(const TdtmMDFE&) = delete;
    TdtmMDFE& operator=(const TdtmMDFE&) = delete;

    // TRegistroDefault exactly while the company's default manifest (series 10000) is edited.
    TOperacao Operacao() const { return operacao_; }
    void SetOperacao(TOperacao operacao) { operacao_ = operacao; }
    // The series tabMDFE opens: a manifest of an earlier series is edited in its own series.
    // Unset (the default): the company's MDF-e series.
    void SetSerieEdicao(std::optional<int> serie) { serieEdicao_ = serie; }
    std::optional<int> SerieEdicao() const { return serieEdicao_; }

    TdtmDefault& dtmDefault() const { return dtmDefault_; }
    TEmitenteClass& emitente() const { return emitente_; }
    TMDFEclass& mdfeClass() const { return mdfeClass_; }
    // Where the module's operations talk to the operator (the master data module's).
    config::Dialogos& dialogos() const;

    // The module's clock: new-row defaults and the transmission's batch number (tests set a
    // fixed one).
    std::function<mdfe::DateTime()> Agora = [] { return mdfe::DateTime::now(); };

    // ---- editing sets ----
    DataSet tabMDFE{cnx_, "tabMDFE"};
    DataSet tabMDFE_LOCAL_CARREGAMENTO{cnx_, "tabMDFE_LOCAL_CARREGAMENTO"};
    DataSet tabMDFE_UF_PERCURSO{cnx_, "tabMDFE_UF_PERCURSO"};
    DataSet tabMDFE_LOCAL_DESCARREGAMENTO{cnx_, "tabMDFE_LOCAL_DESCARREGAMENTO"};
    DataSet tabMDFE_CIOT{cnx_, "tabMDFE_CIOT"};
    DataSet tabMDFE_CONTRATANTES{cnx_, "tabMDFE_CONTRATANTES"};
    DataSet tabMDFE_VALEPEDAGIO{cnx_, "tabMDFE_VALEPEDAGIO"};
    DataSet tabMDFE_REBOQUE{cnx_, "tabMDFE_REBOQUE"};
    DataSet tabMDFE_CONDUTORES{cnx_, "tabMDFE_CONDUTORES"};
    DataSet tabMDFE_CTE{cnx_, "tabMDFE_CTE"};
    DataSet tabMDFE_CTE_UNIDTRANS{cnx_, "tabMDFE_CTE_UNIDTRANS"};
    DataSet tabMDFE_CTE_UNIDTRANS_LACRE{cnx_, "tabMDFE_CTE_UNIDTRANS_LACRE"};
    DataSet tabMDFE_CTE_CARGTRANS{cnx_, "tabMDFE_CTE_CARGTRANS"};
    DataSet tabMDFE_CTE_CARGTRANS_LACRE{cnx_, "tabMDFE_CTE_CARGTRANS_LACRE"};
    DataSet tabMDFE_NFE{cnx_, "tabMDFE_NFE"};
    DataSet tabMDFE_NFE_UNIDTRANS{cnx_, "tabMDFE_NFE_UNIDTRANS"};
    DataSet tabMDFE_NFE_UNIDTRANS_LACRE{cnx_, "tabMDFE_NFE_UNIDTRANS_LACRE"};
    DataSet tabMDFE_NFE_CARGTRANS{cnx_, "tabMDFE_NFE_CARGTRANS"};
    DataSet tabMDFE_NFE_CARGTRANS_LACRE{cnx_, "tabMDFE_NFE_CARGTRANS_LACRE"};
    DataSet tabMDFE_LACRE{cnx_, "tabMDFE_LACRE"};
    DataSet tabMDFE_SEGUROS{cnx_, "tabMDFE_SEGUROS"};
    DataSet tabMDFE_SEGUROS_AVERBACAO{cnx_, "tabMDFE_SEGUROS_AVERBACAO"};
    DataSet tabMDFE_AUT_DOWNLOAD{cnx_, "tabMDFE_AUT_DOWNLOAD"};
    DataSet tabMDFE_AQUA_TERMINAL_CARREG{cnx_, "tabMDFE_AQUA_TERMINAL_CARREG"};
    DataSet tabMDFE_AQUA_TERMINAL_DESCARREG{cnx_, "tabMDFE_AQUA_TERMINAL_DESCARREG"};
    DataSet tabMDFE_AQUA_COMBOIO{cnx_, "tabMDFE_AQUA_COMBOIO"};
    DataSet tabMDFE_AQUA_UNID_CARGA{cnx_, "tabMDFE_AQUA_UNID_CARGA"};
    DataSet tabMDFE_AQUA_UNID_TRANS{cnx_, "tabMDFE_AQUA_UNID_TRANS"};
    // The freight payments, each with its components and instalments (data/RegrasPagamento.h).
    DataSet tabMDFE_PAGAMENTO{cnx_, "tabMDFE_PAGAMENTO"};
    DataSet tabMDFE_PAGAMENTO_COMP{cnx_, "tabMDFE_PAGAMENTO_COMP"};
    DataSet tabMDFE_PAGAMENTO_PRAZO{cnx_, "tabMDFE_PAGAMENTO_PRAZO"};

    // ---- reading sets (read-only) ----
    DataSet qryMDFE{cnx_, "qryMDFE"};
    DataSet qryMDFE_LOCAL_CARREGAMENTO{cnx_, "qryMDFE_LOCAL_CARREGAMENTO"};
    DataSet qryMDFE_UF_PERCURSO{cnx_, "qryMDFE_UF_PERCURSO"};
    DataSet qryMDFE_LOCAL_DESCARREGAMENTO{cnx_, "qryMDFE_LOCAL_DESCARREGAMENTO"};
    DataSet qryMDFE_CIOT{cnx_, "qryMDFE_CIOT"};
    DataSet qryMDFE_CONTRATANTES{cnx_, "qryMDFE_CONTRATANTES"};
    DataSet qryMDFE_VALEPEDAGIO{cnx_, "qryMDFE_VALEPEDAGIO"};
    DataSet qryMDFE_REBOQUE{cnx_, "qryMDFE_REBOQUE"};
    DataSet qryMDFE_CONDUTORES{cnx_, "qryMDFE_CONDUTORES"};
    DataSet qryMDFE_CTE{cnx_, "qryMDFE_CTE"};
    DataSet qryMDFE_CTE_UNIDTRANS{cnx_, "qryMDFE_CTE_UNIDTRANS"};
    DataSet qryMDFE_CTE_UNIDTRANS_LACRE{cnx_, "qryMDFE_CTE_UNIDTRANS_LACRE"};
    DataSet qryMDFE_CTE_CARGTRANS{cnx_, "qryMDFE_CTE_CARGTRANS"};
    DataSet qryMDFE_CTE_CARGTRANS_LACRE{cnx_, "qryMDFE_CTE_CARGTRANS_LACRE"};
    DataSet qryMDFE_NFE{cnx_, "qryMDFE_NFE"};
    DataSet qryMDFE_NFE_UNIDTRANS{cnx_, "qryMDFE_NFE_UNIDTRANS"};
    DataSet qryMDFE_NFE_UNIDTRANS_LACRE{cnx_, "qryMDFE_NFE_UNIDTRANS_LACRE"};
    DataSet qryMDFE_NFE_CARGTRANS{cnx_, "qryMDFE_NFE_CARGTRANS"};
    DataSet qryMDFE_NFE_CARGTRANS_LACRE{cnx_, "qryMDFE_NFE_CARGTRANS_LACRE"};
    DataSet qryMDFE_LACRE{cnx_, "qryMDFE_LACRE"};
    DataSet qryMDFE_SEGUROS{cnx_, "qryMDFE_SEGUROS"};
    DataSet qryMDFE_SEGUROS_AVERBACAO{cnx_, "qryMDFE_SEGUROS_AVERBACAO"};
    DataSet qryMDFE_AUT_DOWNLOAD{cnx_, "qryMDFE_AUT_DOWNLOAD"};
    DataSet qryMDFE_AQUA_TERMINAL_CARREG{cnx_, "qryMDFE_AQUA_TERMINAL_CARREG"};
    DataSet qryMDFE_AQUA_TERMINAL_DESCARREG{cnx_, "qryMDFE_AQUA_TERMINAL_DESCARREG"};
    DataSet qryMDFE_AQUA_COMBOIO{cnx_, "qryMDFE_AQUA_COMBOIO"};
    DataSet qryMDFE_AQUA_UNID_CARGA{cnx_, "qryMDFE_AQUA_UNID_CARGA"};
    DataSet qryMDFE_AQUA_UNID_TRANS{cnx_, "qryMDFE_AQUA_UNID_TRANS"};
    DataSet qryMDFE_PAGAMENTO{cnx_, "qryMDFE_PAGAMENTO"};
    DataSet qryMDFE_PAGAMENTO_COMP{cnx_, "qryMDFE_PAGAMENTO_COMP"};
    DataSet qryMDFE_PAGAMENTO_PRAZO{cnx_, "qryMDFE_PAGAMENTO_PRAZO"};

    // ---- company, settings and reference lists (read-only) ----
    DataSet qryEMPRESA{cnx_, "qryEMPRESA"};
    DataSet qryCERTIFICADO_CONFIG{cnx_, "qryCERTIFICADO_CONFIG"};
    DataSet qryCIDADES{cnx_, "qryCIDADES"};
    DataSet qryCIDADES_UF{cnx_, "qryCIDADES_UF"};
    DataSet qryCIDADES_LOCAL_CARREGAMENTO{cnx_, "qryCIDADES_LOCAL_CARREGAMENTO"};
    DataSet qryCIDADES_MUNICIPIO_DESCARREGAMENTO{cnx_, "qryCIDADES_MUNICIPIO_DESCARREGAMENTO"};

    // ---- statements (parameters named after the columns they write) ----
    // XML_CHAVE, XML_STRING of the manifest ID_EMPRESA, ID_MDFE, ID_SERIE.
    Command updChave{cnx_};
    // ID_SITUACAO, XML_CHAVE, XML_PROTOCOLO, XML_STRING_PROTOCOLO, XML_PROCOCOLO_DATAHORA,
    // XML_XMOTIVO, XML_STATUS_CODIGO of the manifest ID_EMPRESA, ID_MDFE, ID_SERIE.
    Command updEnviado{cnx_};
    // One MDFE_EVENTO row: every column of the table.
    Command updEvento{cnx_};

    // ---- the fiscal engine ----
    // The engine's mail component (declared first: the engine points at it). Until the engine
    // set-up runs: this machine's port 25, no TLS, 3 attempts, UTF-8.
    engine::TMotorMailSMTP MotorMail;
    // Built with the module's choices: the Capicom bundle (its equivalents here), the default
    // alert format, state SP, no wait before the receipt query, "|" as line break, no CSRT; its
    // mail component is MotorMail and its status callback MotorMDFeStatusChange. Its DAMDFE
    // report component (MotorMDFeDAMDFeRL) comes from the factory given when the module is
    // built.
    engine::TMotorMDFe MotorMDFe;
    // The DAMDFE component the module owns (none without a factory).
    engine::TMotorMDFeDAMDFeClass* MotorMDFeDAMDFeRL() const { return damdfe_.get(); }

    // Footer texts of the program's DAMDFE.
    static constexpr const char* kSistemaDAMDFe = "Varmet - Emissor de MDF-e";
    static constexpr const char* kSiteDAMDFe = "";

    // The engine's status callback: keeps the wait message informed while the engine works
    // (environment line, a carriage return, the step), and closes it when the engine is idle.
    void MotorMDFeStatusChange(engine::TMotorDFe& sender);
    // Called by the engine's certificate facade while an exchange with the authority runs: lets
    // the screen repaint (Dialogos::atualizarTela).
    void MotorMDFeAguardando();

    // The tab children of tabMDFE, and the qry children of qryMDFE, in the order they are
    // opened (each after its master).
    const std::vector<DataSet*>& ConjuntosEdicao() const { return edicao_; }
    const std::vector<DataSet*>& ConjuntosLeitura() const { return leitura_; }

private:
    void definirConjuntos();
    void definirRegras();
    // Display labels and text limits of the editing sets' fields (prepares the sets).
    void rotularCampos();
    void prepararMotor();
    void antesDeAbrirMDFE(DataSet& ds);
    void novoMDFE(DataSet& ds);
    void definirRegrasPagamento();

    TOperacao operacao_ = TOperacao::TIncluir;
    std::optional<int> serieEdicao_;
    std::vector<DataSet*> edicao_;
    std::vector<DataSet*> leitura_;
    // After the engine: it goes first and lets go of it.
    std::unique_ptr<engine::TMotorMDFeDAMDFeClass> damdfe_;
};

} // namespace varmet::data
