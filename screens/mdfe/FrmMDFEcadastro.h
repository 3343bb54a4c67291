#pragma once

// The manifest entry screen: one manifest of tabMDFE (TdtmMDFE) with all its lists. Opened by
// the manifest list through incluir / alterar / excluir with the key "ID_MDFE", and by
// RegistroDefault to edit the company's default manifest (number 1, series 10000).
//
// Every list on the screen is a detail set of the manifest; rows are added only through the
// buttons and written at once into the pending transaction, which "Confirmar" commits and
// "Cancelar" rolls back together with the manifest.

#include "ui/FrmDefaultCadastro.h"
#include "ui/MascarasEdit.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace varmet::config {
class Dialogos;
}
namespace varmet::data {
class DataSet;
class TdtmDefault;
class TdtmMDFE;
} // namespace varmet::data

namespace varmet::screens {

// The sub-forms the lists open (their class operations Novo and Alterar on the current row).
struct SubFormulariosMDFE {
    std::function<void()> cteNovo, cteAlterar;
    std::function<void()> nfeNovo, nfeAlterar;
    std::function<void()> reboqueNovo, reboqueAlterar;
    std::function<void()> valePedagioNovo, valePedagioAlterar;
    std::function<void()> seguroNovo, seguroAlterar;
    std::function<void()> pagamentoNovo, pagamentoAlterar;
};

class TfrmMDFEcadastro : public ui::TfrmDefaultCadastro {
    Q_OBJECT
public:
    // `serie`: the series of the manifest to open (alterar / excluir of a manifest of an earlier
    // series); unset: the company's series.
    TfrmMDFEcadastro(data::TdtmDefault& dtmDefault, data::TdtmMDFE& dtm, QWidget* parent = nullptr,
                     config::Dialogos* dialogos = nullptr, std::optional<int> serie = std::nullopt);
    ~TfrmMDFEcadastro() override;

    // The record screen the manifest list opens (FFormCadastro); `serieDaLinha` gives the series
    // of the list's current row, so that a manifest opens in its own series.
    static Fabrica FabricaCadastro(data::TdtmDefault& dtmDefault, data::TdtmMDFE& dtm,
                                   config::Dialogos* dialogos,
                                   std::function<std::optional<int>()> serieDaLinha = {});
    // Edits the company's default manifest; its operation mode is TIncluir again afterwards.
    static ui::TRetornoCadastro RegistroDefault(data::TdtmDefault& dtmDefault, data::TdtmMDFE& dtm,
                                                config::Dialogos* dialogos);

    // Which sub-forms the lists open (the real ones unless replaced).
    SubFormulariosMDFE SubFormularios;

    void Confirmar() override;

    // One list of the screen: its group, buttons (btnAlterar only where rows are edited in a
    // sub-form) and read-only grid.
    struct Lista {
        data::DataSet* ds = nullptr;
        QGroupBox* grupo = nullptr;
        QPushButton* btnIncluir = nullptr;
        QPushButton* btnAlterar = nullptr;
        QPushButton* btnExcluir = nullptr;
        QTableView* grade = nullptr;
    };

    // ---- "Principal" ----
    QLineEdit* edtID_MDFE;
    QLineEdit* edtID_SERIE;
    QLineEdit* edtModelo;
    QComboBox* cbxID_TIPO_EMITENTE;
    QComboBox* cbxID_MODALIDADE;
    QDateTimeEdit* dtpDATAHORA_EMISSAO;
    QDateTimeEdit* dtpDATAHORA_INICIO_VIAGEM;
    QComboBox* cbxID_UF_INICIAL;
    QComboBox* cbxID_TIPO_TRANSPORTADOR;
    QComboBox* cbxID_FORMA_EMISSAO;
    QComboBox* cbxCarregamentoUF;
    QComboBox* cbxCarregamentoMunicipio;
    Lista lstCarregamento;
    QComboBox* cbxPercursoUF;
    Lista lstPercurso;
    QComboBox* cbxID_UF_FINAL;

    // ---- "Rodoviário" ----
    QWidget* tabRodoviario;
    QTabWidget* pageRodoviario;
    QWidget* tabVeiculo;
    QWidget* tabReboque;
    QWidget* tabCIOT;
    QWidget* tabContratantes;
    QWidget* tabValePedagio;
    QLineEdit* edtVEICULO_RNTRC;
    QLineEdit* edtVEICULO_COD_AGENDA_PORT;
    QLineEdit* edtVEICULO_CODIGO_INTERNO;
    QComboBox* cbxVEICULO_TIPO_CARROCERIA;
    QComboBox* cbxVEICULO_TIPO_RODADO;
    QLineEdit* edtVEICULO_PLACA;
    QLineEdit* edtVEICULO_CAPACIDADE_KG;
    QLineEdit* edtVEICULO_TARA;
    QLineEdit* edtVEICULO_CAPACIDADE_M3;
    QLineEdit* edtVEICULO_RENAVAN;
    QComboBox* cbxVEICULO_UF;
    QLineEdit* edtCondutorNome;
    QLineEdit* edtCondutorCPF;
    Lista lstCondutores;
    QCheckBox* chkEMI_N_PROP;
    QLineEdit* edtEMI_N_PROP_RNTRC;
    QComboBox* cbxEMI_N_PROP_UF;
    QLineEdit* edtEMI_N_PROP_CPF_CNPJ;
    QLineEdit* edtEMI_N_PROP_IE;
    QLineEdit* edtEMI_N_PROP_RZSOCIAL;
    QComboBox* cbxEMI_N_PROP_TIPO;
    Lista lstReboque;
    QLineEdit* edtCIOT;
    QLineEdit* edtCIOTDocumento;
    QRadioButton* rbCIOTCPF;
    QRadioButton* rbCIOTCNPJ;
    Lista lstCIOT;
    QLineEdit* edtContratante;
    QLineEdit* edtContratanteNome;
    QLineEdit* edtContratoNumero;
    QLineEdit* edtContratoValor;
    Lista lstContratantes;
    Lista lstValePedagio;
    // "Pagamento": the freight payments (infPag), each edited in its sub-form.
    QWidget* tabPagamento;
    Lista lstPagamentos;

    // ---- "Aquaviário" ----
    QWidget* tabAquaviario;
    QTabWidget* pageAquaviario;
    QLineEdit* edtAQUA_CNPJ;
    QLineEdit* edtAQUA_EMBARCACAO_TIPO;
    QLineEdit* edtAQUA_EMBARCACAO_CODIGO;
    QLineEdit* edtAQUA_EMBARCACAO_VIAGEM_NUMERO;
    QLineEdit* edtAQUA_EMBARCACAO_NOME;
    QLineEdit* edtAQUA_EMBARCACAO_CODPORTO_EMB;
    QLineEdit* edtAQUA_EMBARCACAO_CODPORTO_DEST;
    QLineEdit* edtTermCarregCodigo;
    QLineEdit* edtTermCarregNome;
    Lista lstTermCarreg;
    QLineEdit* edtTermDescarregCodigo;
    QLineEdit* edtTermDescarregNome;
    Lista lstTermDescarreg;
    QLineEdit* edtComboioCodigo;
    QLineEdit* edtComboioBalsa;
    Lista lstComboio;
    QLineEdit* edtUnidCargaIdentificacao;
    QComboBox* cbxUnidCargaTipo;
    Lista lstUnidCarga;
    QLineEdit* edtUnidTransIdentificacao;
    QComboBox* cbxUnidTransTipo;
    Lista lstUnidTrans;

    // ---- "Informações dos Documentos" ----
    QWidget* tabINFdoc;
    QTabWidget* pageINFdoc;
    QWidget* tabMunicipios;
    QWidget* tabCTe;
    QWidget* tabNFe;
    QWidget* tabProduto;
    QComboBox* cbxDescargaUF;
    QComboBox* cbxDescargaMunicipio;
    Lista lstDescarga;
    QComboBox* cbxCTeUF;
    QTableView* grdCTeMunicipios;
    Lista lstCTe;
    QComboBox* cbxNFeUF;
    QTableView* grdNFeMunicipios;
    Lista lstNFe;
    QComboBox* cbxPRED_TIPO_CARGA;
    QLineEdit* edtPRED_DESCRICAO;
    QLineEdit* edtPRED_CEAN;
    QLineEdit* edtPRED_NCM;
    QLineEdit* edtCEP_CARREGAMENTO;
    QLineEdit* edtCEP_DESCARREGAMENTO;

    // ---- "Informações de Seguro da Carga", "Totalizadores", "Informações Adicionais" ----
    QWidget* tabSeguro;
    Lista lstSeguros;
    QWidget* tabTotalizadores;
    QLineEdit* edtTOTF_VLR_TOT_MERCADORIA;
    QLineEdit* edtTOTF_PES_BRUTO;
    QComboBox* cbxTOTF_COD_UNIDADE;
    QLineEdit* edtLacre;
    Lista lstLacres;
    QLineEdit* edtAutDownload;
    Lista lstAutDownload;
    QWidget* tabInfAdicionais;
    QPlainTextEdit* memINF_ADIC_CONTRIBUINTE;
    QPlainTextEdit* memINF_ADIC_FISCO;

    // Field handlers (also run when the screen is shown, so that it matches the row).
    void EMI_N_PROPChange();
    void ID_UF_FINALChange();
    void ID_MODALIDADEChange();
    void ID_TIPO_EMITENTEChange();

    // Closing: the manifest set is closed with all its lists (a pending edit is dropped; the
    // buttons already stored or undid it).
    void done(int resultado) override;

protected:
    void PosOnShow() override;

private:
    // Screen building, one part per tab.
    void montarPrincipal();
    void montarRodoviario();
    void montarAquaviario();
    void montarDocumentos();
    void montarOutras();
    void ligarAcoes();
    Lista novaLista(QWidget* pai, const QString& titulo, data::DataSet& ds,
                    const std::vector<std::pair<std::string, std::string>>& colunas,
                    bool comAlterar);
    QComboBox* novoComboUF(QWidget* pai);
    void seguirLista(Lista& lista);

    // The common ways of the lists (see the .cpp).
    bool prepararMestre();
    void incluirNaLista(data::DataSet& lista, QWidget* foco, bool vazio, bool paraQuandoVazio,
                        const std::function<void(data::DataSet&)>& preencher);
    void incluirSubFormulario(const std::function<void()>& novo, bool olharEstado);
    void incluirDocumento(QTableView& municipios, const std::function<void()>& novo);
    void excluirDaLista(data::DataSet& lista, bool editarMestre);
    void carregarMunicipios(data::DataSet& consulta, QComboBox& combo, const QString& uf);
    void CIOTTipoDocumento(ui::MascaraEdit mascara);

    // Each list's "Incluir".
    void incluirCarregamento();
    void incluirPercurso();
    void incluirDescarga();
    void incluirCondutor();
    void incluirLacre();
    void incluirCIOT();
    void incluirContratante();
    void incluirAutDownload();
    void incluirTermCarreg();
    void incluirTermDescarreg();
    void incluirComboio();
    void incluirUnidCarga();
    void incluirUnidTrans();

    data::TdtmDefault& dtmDefault_;
    data::TdtmMDFE& dtm_;
    ui::MascaraEdit mascaraCIOT_ = ui::MascaraEdit::CPF;
};

} // namespace varmet::screens
