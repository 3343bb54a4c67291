/*
 * Implements the manifest record screen on `dtm.tabMDFE` and its detail sets. The constructor
 * records the series being edited in the data module, builds the pages, and connects list buttons
 * and field handlers, mostly through `Protegido`; the destructor clears the series. A list's
 * "Incluir" either fills and posts a row through `incluirNaLista` or opens a sub-form. Before
 * either, a manifest still being inserted is posted and put back into edit mode. `Confirmar`
 * checks the manifest and gives a new one its definitive number; `done` cancels any pending edit
 * and closes the set. `RegistroDefault` edits the default manifest, ID_MDFE 1.
 */
#include "screens/mdfe/FrmMDFEcadastro.h"

#include "config/ConfigINI.h"
#include "data/CadastroMDFE.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/Regras.h"
#include "screens/mdfe/SubFormulariosMDFE.h"
#include "ui/DataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include <stdexcept>

namespace varmet::screens {

namespace {

using data::DataSet;
using data::DataSetState;

// Whitespace is trimmed before conversion, so a padded combo or editor text is stored without its
// blanks.
std::string aparado(const QString& s) {
    return s.trimmed().toStdString();
}

// A page not in the tab widget (indexOf -1) is ignored, so callers can hide pages without checking
// first.
void definirVisivel(QTabWidget* abas, QWidget* pagina, bool visivel) {
    const int i = abas->indexOf(pagina);
    if (i >= 0)
        abas->setTabVisible(i, visivel);
}

} // namespace

TfrmMDFEcadastro::TfrmMDFEcadastro(data::TdtmDefault& dtmDefault, data::TdtmMDFE& dtm,
                                   QWidget* parent, config::Dialogos* dialogos,
                                   std::optional<int> serie)
    : ui::TfrmDefaultCadastro(&dtm.tabMDFE, parent, dialogos), dtmDefault_(dtmDefault), dtm_(dtm) {
    // The series is recorded before `tabMDFE` is prepared and before any page is built; the
    // destructor resets it to nullopt.
    dtm_.SetSerieEdicao(serie);
    setObjectName("frmMDFEcadastro");
    setWindowTitle("Cadastro de MDF-e");
    dtm_.tabMDFE.prepare();
    montarPrincipal();
    montarRodoviario();
    montarAquaviario();
    montarDocumentos();
    montarOutras();
    ligarAcoes();
    // Every page control starts on its first page.
    for (QTabWidget* abas : {pageDefault, pageRodoviario, pageAquaviario, pageINFdoc}) {
        abas->setCurrentIndex(0);
    }
    // Assigned after `ligarAcoes`, which works because its lambdas read SubFormularios only when a
    // button is clicked.
    SubFormularios = SubFormulariosPadrao(dtm_, dialogos);
    resize(960, 640);
}

TfrmMDFEcadastro::~TfrmMDFEcadastro() { dtm_.SetSerieEdicao(std::nullopt); }

ui::TfrmDefaultCadastro::Fabrica
TfrmMDFEcadastro::FabricaCadastro(data::TdtmDefault& dtmDefault, data::TdtmMDFE& dtm,
                                  config::Dialogos* dialogos,
                                  std::function<std::optional<int>()> serieDaLinha) {
    // Both data modules are captured by reference and must outlive the factory. `serieDaLinha` is
    // called at each creation; when it is empty, the form gets no series.
    return [&dtmDefault, &dtm, dialogos, serieDaLinha] {
        return std::make_unique<TfrmMDFEcadastro>(
            dtmDefault, dtm, nullptr, dialogos,
            serieDaLinha ? serieDaLinha() : std::optional<int>());
    };
}

void TfrmMDFEcadastro::done(int resultado) {
    // Runs for every result after the base handling: an edit still pending (for example after a
    // rejected close) is cancelled, then the set is closed.
    ui::TfrmDefaultCadastro::done(resultado);
    Protegido([this] {
        DataSet& m = dtm_.tabMDFE;
        if (m.editing())
            m.cancel();
        m.close();
    });
}

void TfrmMDFEcadastro::ligarAcoes() {
    // Null buttons are skipped, so a list lacking a button is simply not connected; every action
    // runs inside `Protegido`.
    const auto ao = [this](QPushButton* b, std::function<void()> acao) {
        if (b)
            connect(b, &QPushButton::clicked, this, [this, acao] { Protegido(acao); });
    };
    ao(lstCarregamento.btnIncluir, [this] { incluirCarregamento(); });
    ao(lstPercurso.btnIncluir, [this] { incluirPercurso(); });
    ao(lstDescarga.btnIncluir, [this] { incluirDescarga(); });
    ao(lstCondutores.btnIncluir, [this] { incluirCondutor(); });
    ao(lstLacres.btnIncluir, [this] { incluirLacre(); });
    ao(lstCIOT.btnIncluir, [this] { incluirCIOT(); });
    ao(lstContratantes.btnIncluir, [this] { incluirContratante(); });
    ao(lstAutDownload.btnIncluir, [this] { incluirAutDownload(); });
    ao(lstTermCarreg.btnIncluir, [this] { incluirTermCarreg(); });
    ao(lstTermDescarreg.btnIncluir, [this] { incluirTermDescarreg(); });
    ao(lstComboio.btnIncluir, [this] { incluirComboio(); });
    ao(lstUnidCarga.btnIncluir, [this] { incluirUnidCarga(); });
    ao(lstUnidTrans.btnIncluir, [this] { incluirUnidTrans(); });

    // Lists edited in sub-forms.
    ao(lstReboque.btnIncluir, [this] { incluirSubFormulario(SubFormularios.reboqueNovo, false); });
    ao(lstReboque.btnAlterar, [this] { SubFormularios.reboqueAlterar(); });
    ao(lstValePedagio.btnIncluir,
       [this] { incluirSubFormulario(SubFormularios.valePedagioNovo, true); });
    ao(lstValePedagio.btnAlterar, [this] { SubFormularios.valePedagioAlterar(); });
    ao(lstSeguros.btnIncluir, [this] { incluirSubFormulario(SubFormularios.seguroNovo, true); });
    ao(lstSeguros.btnAlterar, [this] { SubFormularios.seguroAlterar(); });
    ao(lstPagamentos.btnIncluir,
       [this] { incluirSubFormulario(SubFormularios.pagamentoNovo, true); });
    // Does nothing on an empty payment set or when no `pagamentoAlterar` action was set.
    ao(lstPagamentos.btnAlterar, [this] {
        if (!dtm_.tabMDFE_PAGAMENTO.isEmpty() && SubFormularios.pagamentoAlterar)
            SubFormularios.pagamentoAlterar();
    });
    // New CT-e and NF-e rows need an unloading municipality selected in the matching grid (see
    // `incluirDocumento`).
    ao(lstCTe.btnIncluir, [this] { incluirDocumento(*grdCTeMunicipios, SubFormularios.cteNovo); });
    ao(lstCTe.btnAlterar, [this] { SubFormularios.cteAlterar(); });
    ao(lstNFe.btnIncluir, [this] { incluirDocumento(*grdNFeMunicipios, SubFormularios.nfeNovo); });
    ao(lstNFe.btnAlterar, [this] { SubFormularios.nfeAlterar(); });

    // "Excluir": the seal, insurance and download-authorisation lists leave the manifest row
    // as it is.
    for (Lista* l : {&lstCarregamento, &lstPercurso, &lstDescarga, &lstCondutores, &lstReboque,
                     &lstCIOT, &lstContratantes, &lstValePedagio, &lstTermCarreg, &lstTermDescarreg,
                     &lstComboio, &lstUnidCarga, &lstUnidTrans, &lstCTe, &lstNFe, &lstSeguros,
                     &lstLacres, &lstAutDownload, &lstPagamentos}) {
        // For all other lists, deleting a row first puts a browsing manifest into edit mode.
        const bool editarMestre = l != &lstLacres && l != &lstSeguros && l != &lstAutDownload;
        DataSet* ds = l->ds;
        ao(l->btnExcluir, [this, ds, editarMestre] { excluirDaLista(*ds, editarMestre); });
        // Every list gets button tracking, including those without an Alterar button.
        seguirLista(*l);
    }

    // Field handlers.
    connect(chkEMI_N_PROP, &QCheckBox::toggled, this, [this] { EMI_N_PROPChange(); });
    connect(cbxID_MODALIDADE, &QComboBox::activated, this, [this] { ID_MODALIDADEChange(); });
    connect(cbxID_TIPO_EMITENTE, &QComboBox::activated, this, [this] { ID_TIPO_EMITENTEChange(); });
    // The state handlers run inside `Protegido` because they reopen queries; the other three only
    // enable widgets or show pages.
    connect(cbxID_UF_FINAL, &QComboBox::activated, this,
            [this] { Protegido([this] { ID_UF_FINALChange(); }); });
    connect(cbxCarregamentoUF, &QComboBox::activated, this, [this] {
        Protegido([this] {
            // With no state chosen (index -1 or the empty first item), the municipality list is
            // left as it is.
            if (cbxCarregamentoUF->currentIndex() < 0 ||
                cbxCarregamentoUF->currentText().isEmpty()) {
                return;
            }
            carregarMunicipios(dtm_.qryCIDADES_LOCAL_CARREGAMENTO, *cbxCarregamentoMunicipio,
                               cbxCarregamentoUF->currentText());
        });
    });
    connect(rbCIOTCPF, &QRadioButton::clicked, this,
            [this] { CIOTTipoDocumento(ui::MascaraEdit::CPF); });
    connect(rbCIOTCNPJ, &QRadioButton::clicked, this,
            [this] { CIOTTipoDocumento(ui::MascaraEdit::CNPJ); });
    // The current CIOT mask is reapplied on each text change; `CIOTTipoDocumento` changes which
    // mask that is.
    connect(edtCIOTDocumento, &QLineEdit::textChanged, this,
            [this] { ui::AplicarMascara(*edtCIOTDocumento, mascaraCIOT_); });
}

// "Excluir" (and "Alterar") follow their list: enabled exactly while it has a row.
void TfrmMDFEcadastro::seguirLista(Lista& l) {
    // Each list gets its own data source, owned by the form, whose signals keep its buttons
    // current.
    auto* fonte = new ui::TDataSource(this);
    fonte->setDataSet(l.ds);
    QPushButton* alterar = l.btnAlterar;
    QPushButton* excluir = l.btnExcluir;
    DataSet* ds = l.ds;
    // Re-evaluated on both data and state changes. btnExcluir must exist for every list passed
    // here; btnAlterar may be null.
    const auto atualizar = [ds, alterar, excluir] {
        const bool linhas = ds->active() && !ds->isEmpty();
        if (alterar)
            alterar->setEnabled(linhas);
        excluir->setEnabled(linhas);
    };
    connect(fonte, &ui::TDataSource::dadosMudaram, this, atualizar);
    connect(fonte, &ui::TDataSource::estadoMudou, this, atualizar);
    // Run once so the buttons start right before any signal arrives.
    atualizar();
}

// ---- showing and the field handlers ----

void TfrmMDFEcadastro::PosOnShow() {
    ui::TfrmDefaultCadastro::PosOnShow();
    Protegido([this] {
        // Defaults are copied only for a new manifest and only when the configuration asks for
        // them.
        if (FOperacao == data::TOperacao::TIncluir && dtmDefault_.config().MDFEInserirDefault()) {
            data::AplicarRegistroDefault(dtmDefault_, dtm_);
        }
    });
    // Running after the defaults makes enabled fields, visible pages and the unloading
    // municipalities follow the values just filled in.
    Protegido([this] {
        EMI_N_PROPChange();
        ID_UF_FINALChange();
        ID_MODALIDADEChange();
        ID_TIPO_EMITENTEChange();
    });
}

void TfrmMDFEcadastro::EMI_N_PROPChange() {
    const bool marcado = chkEMI_N_PROP->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtEMI_N_PROP_CPF_CNPJ, edtEMI_N_PROP_IE,
                                                      edtEMI_N_PROP_RZSOCIAL, edtEMI_N_PROP_RNTRC,
                                                      cbxEMI_N_PROP_UF, cbxEMI_N_PROP_TIPO}) {
        // The six non-owner fields are enabled only while the box is checked.
        w->setEnabled(marcado);
    }
}

void TfrmMDFEcadastro::ID_MODALIDADEChange() {
    // Index 0 shows the road page and 1 the water page; -1 or any other index hides both.
    const int i = cbxID_MODALIDADE->currentIndex();
    // The default manifest keeps the water page hidden.
    const bool padrao = FOperacao == data::TOperacao::TRegistroDefault;
    definirVisivel(pageDefault, tabRodoviario, i == 0);
    definirVisivel(pageDefault, tabAquaviario, i == 1 && !padrao);
}

void TfrmMDFEcadastro::ID_TIPO_EMITENTEChange() {
    // Emitter type 0 shows the CT-e page and 1 the NF-e page; any other index hides both.
    const int i = cbxID_TIPO_EMITENTE->currentIndex();
    definirVisivel(pageINFdoc, tabCTe, i == 0);
    definirVisivel(pageINFdoc, tabNFe, i == 1);
}

void TfrmMDFEcadastro::ID_UF_FINALChange() {
    // The state is read from the record, not the combo; an empty state leaves the municipality
    // combo untouched.
    const QString uf =
        QString::fromStdString(dtm_.tabMDFE.field("ID_UF_FINAL").asString()).trimmed();
    if (uf.isEmpty())
        return;
    carregarMunicipios(dtm_.qryCIDADES_MUNICIPIO_DESCARREGAMENTO, *cbxDescargaMunicipio, uf);
}

void TfrmMDFEcadastro::carregarMunicipios(DataSet& consulta, QComboBox& combo, const QString& uf) {
    // Closed before the parameter changes so the query reopens for the new state.
    consulta.close();
    consulta.setParam("ID_CIDADES_UF", uf.toStdString());
    consulta.open();
    combo.clear();
    for (consulta.first(); !consulta.eof(); consulta.next()) {
        // Each item carries the IBGE code as its data, which the loading and unloading inclusions
        // store.
        combo.addItem(QString::fromStdString(consulta.field("DESCRICAO").asString()),
                      QVariant::fromValue<qlonglong>(consulta.field("ID_CIDADES_IBGE").asInt64()));
    }
    // No municipality starts selected, so the inclusions see index -1 until the operator picks
    // one.
    combo.setCurrentIndex(-1);
}

void TfrmMDFEcadastro::CIOTTipoDocumento(ui::MascaraEdit mascara) {
    mascaraCIOT_ = mascara;
    // Changing the document type clears the field so old digits are not kept under the new mask.
    edtCIOTDocumento->clear();
}

// ---- lists ----

// A manifest being inserted is stored first (its lists need it) and stays in edit mode; true
// when the manifest can take rows (browsing or editing).
bool TfrmMDFEcadastro::prepararMestre() {
    DataSet& m = dtm_.tabMDFE;
    // For example, Insert → post → Browse → edit → Edit returns true. An inactive set, or any
    // other state, returns false and the caller adds nothing.
    if (m.state() == DataSetState::Insert) {
        m.post();
        m.edit();
    }
    return m.state() == DataSetState::Browse || m.state() == DataSetState::Edit;
}

void TfrmMDFEcadastro::incluirNaLista(DataSet& lista, QWidget* foco, bool vazio,
                                      bool paraQuandoVazio,
                                      const std::function<void(DataSet&)>& preencher) {
    if (!prepararMestre())
        return;
    // A missing value moves the focus to the field. With `paraQuandoVazio` false, the row is still
    // added with whatever was filled.
    if (vazio) {
        foco->setFocus(Qt::OtherFocusReason);
        if (paraQuandoVazio)
            return;
    }
    lista.append();
    // A throw from filling or posting cancels only the new row, then rethrows.
    try {
        preencher(lista);
        lista.post();
    } catch (...) {
        // Only the new row goes; the message reaches the operator unchanged.
        lista.cancel();
        throw;
    }
}

void TfrmMDFEcadastro::incluirSubFormulario(const std::function<void()>& novo, bool olharEstado) {
    DataSet& m = dtm_.tabMDFE;
    // Same steps as `prepararMestre`, but the resulting state is consulted only when `olharEstado`
    // is set.
    if (m.state() == DataSetState::Insert) {
        m.post();
        m.edit();
    }
    if (olharEstado && m.state() != DataSetState::Browse && m.state() != DataSetState::Edit)
        return;
    if (novo)
        novo();
}

void TfrmMDFEcadastro::incluirDocumento(QTableView& municipios, const std::function<void()>& novo) {
    // The unloading set must have rows, and the grid must have a selection model with a selection;
    // the null test comes before `hasSelection`.
    const bool escolhido = !dtm_.tabMDFE_LOCAL_DESCARREGAMENTO.isEmpty() &&
                           municipios.selectionModel() &&
                           municipios.selectionModel()->hasSelection();
    if (!escolhido) {
        municipios.setFocus(Qt::OtherFocusReason);
        throw std::runtime_error("Selecione o município para descarregamento.");
    }
    incluirSubFormulario(novo, true);
}

void TfrmMDFEcadastro::excluirDaLista(DataSet& lista, bool editarMestre) {
    DataSet& m = dtm_.tabMDFE;
    // Only Browse is turned into Edit; an edit or insert in progress is left as it is. An inactive
    // or empty list deletes nothing.
    if (editarMestre && m.state() == DataSetState::Browse)
        m.edit();
    if (lista.active() && !lista.isEmpty())
        lista.deleteRecord();
}

void TfrmMDFEcadastro::incluirCarregamento() {
    const bool semUF = cbxCarregamentoUF->currentText().trimmed().isEmpty();
    const bool semMunicipio = cbxCarregamentoMunicipio->currentIndex() < 0;
    // Focus goes to the UF when both are missing, otherwise to the municipality. For example, a UF
    // with no municipality focuses the municipality, and the row is still added with the UF alone.
    incluirNaLista(dtm_.tabMDFE_LOCAL_CARREGAMENTO,
                   semUF && semMunicipio ? static_cast<QWidget*>(cbxCarregamentoUF)
                                         : cbxCarregamentoMunicipio,
                   semUF || semMunicipio, false, [this](DataSet& l) {
                       l.field("ID_UF").setString(aparado(cbxCarregamentoUF->currentText()));
                       if (cbxCarregamentoMunicipio->currentIndex() >= 0) {
                           l.field("ID_MUNICIPIO")
                               .setInteger(cbxCarregamentoMunicipio->currentData().toLongLong());
                       }
                       // Each loading and route row is stamped with the data module's current
                       // time.
                       l.field("DTHR").setDateTime(dtm_.Agora());
                   });
}

void TfrmMDFEcadastro::incluirPercurso() {
    incluirNaLista(dtm_.tabMDFE_UF_PERCURSO, cbxPercursoUF,
                   cbxPercursoUF->currentText().trimmed().isEmpty(), false, [this](DataSet& l) {
                       l.field("ID_UF").setString(aparado(cbxPercursoUF->currentText()));
                       l.field("DTHR").setDateTime(dtm_.Agora());
                   });
}

void TfrmMDFEcadastro::incluirDescarga() {
    const bool semMunicipio = cbxDescargaMunicipio->currentIndex() < 0;
    incluirNaLista(dtm_.tabMDFE_LOCAL_DESCARREGAMENTO, cbxDescargaMunicipio, semMunicipio, false,
                   [this](DataSet& l) {
                       // The state comes from the unloading UF combo's text; the municipality code
                       // is written only when one is selected.
                       l.field("ID_CIDADES_UF").setString(aparado(cbxDescargaUF->currentText()));
                       if (cbxDescargaMunicipio->currentIndex() >= 0) {
                           l.field("ID_CIDADES_IBGE")
                               .setInteger(cbxDescargaMunicipio->currentData().toLongLong());
                       }
                   });
}

void TfrmMDFEcadastro::incluirCondutor() {
    const std::string cpf = data::SomenteNumeros(edtCondutorCPF->text().toStdString());
    // A non-empty `ErroCPF` result aborts before the manifest is touched.
    const std::string erro = data::ErroCPF(cpf);
    if (!erro.empty())
        throw std::runtime_error(erro);
    // Focus goes to the name when it is empty, otherwise to the CPF.
    incluirNaLista(dtm_.tabMDFE_CONDUTORES,
                   edtCondutorNome->text().trimmed().isEmpty() ? edtCondutorNome : edtCondutorCPF,
                   edtCondutorNome->text().trimmed().isEmpty() || cpf.empty(), false,
                   [this, cpf](DataSet& l) {
                       l.field("NOME").setString(edtCondutorNome->text().toStdString());
                       l.field("ID_CPF").setString(cpf);
                   });
}

void TfrmMDFEcadastro::incluirLacre() {
    incluirNaLista(
        dtm_.tabMDFE_LACRE, edtLacre, edtLacre->text().trimmed().isEmpty(), false,
        [this](DataSet& l) { l.field("LACRE").setString(edtLacre->text().toStdString()); });
}

void TfrmMDFEcadastro::incluirCIOT() {
    // Passing true means no row is added without a CIOT number.
    incluirNaLista(dtm_.tabMDFE_CIOT, edtCIOT, edtCIOT->text().trimmed().isEmpty(), true,
                   [this](DataSet& l) {
                       l.field("CIOT").setString(aparado(edtCIOT->text()));
                       // The document is stored in the CNPJ field through `SomenteNumerosCNPJ`,
                       // whichever mask (CPF or CNPJ) is active.
                       l.field("CNPJ").setString(
                           data::SomenteNumerosCNPJ(edtCIOTDocumento->text().toStdString()));
                   });
}

void TfrmMDFEcadastro::incluirContratante() {
    incluirNaLista(
        dtm_.tabMDFE_CONTRATANTES, edtContratante, edtContratante->text().trimmed().isEmpty(), true,
        [this](DataSet& l) {
            l.field("CNPJ").setString(aparado(edtContratante->text()));
            // The optional name and contract number are written only when filled, leaving the
            // fields untouched otherwise.
            for (auto [edit, campo] : {std::pair{edtContratanteNome, "NOME"},
                                       std::pair{edtContratoNumero, "CONTRATO_NUMERO"}}) {
                if (!edit->text().trimmed().isEmpty())
                    l.field(campo).setString(aparado(edit->text()));
            }
            if (!edtContratoValor->text().trimmed().isEmpty())
                l.field("CONTRATO_VALOR").setText(edtContratoValor->text().toStdString());
        });
    // The extra fields are cleared once `incluirNaLista` returns, whether or not a row was added;
    // a throw skips this.
    for (QLineEdit* e : {edtContratanteNome, edtContratoNumero, edtContratoValor})
        e->clear();
}

void TfrmMDFEcadastro::incluirAutDownload() {
    incluirNaLista(dtm_.tabMDFE_AUT_DOWNLOAD, edtAutDownload,
                   edtAutDownload->text().trimmed().isEmpty(), false, [this](DataSet& l) {
                       l.field("N_DOC").setString(edtAutDownload->text().toStdString());
                   });
}

void TfrmMDFEcadastro::incluirTermCarreg() {
    const bool semCodigo = edtTermCarregCodigo->text().trimmed().isEmpty();
    const bool semNome = edtTermCarregNome->text().trimmed().isEmpty();
    incluirNaLista(dtm_.tabMDFE_AQUA_TERMINAL_CARREG,
                   semCodigo ? edtTermCarregCodigo : edtTermCarregNome, semCodigo || semNome, false,
                   [this](DataSet& l) {
                       l.field("ID_TERMINAL").setString(edtTermCarregCodigo->text().toStdString());
                       l.field("ID_NOME").setString(edtTermCarregNome->text().toStdString());
                   });
}

void TfrmMDFEcadastro::incluirTermDescarreg() {
    const bool semCodigo = edtTermDescarregCodigo->text().trimmed().isEmpty();
    const bool semNome = edtTermDescarregNome->text().trimmed().isEmpty();
    incluirNaLista(
        dtm_.tabMDFE_AQUA_TERMINAL_DESCARREG,
        semCodigo ? edtTermDescarregCodigo : edtTermDescarregNome, semCodigo || semNome, false,
        [this](DataSet& l) {
            l.field("ID_TERMINAL").setString(edtTermDescarregCodigo->text().toStdString());
            l.field("ID_NOME").setString(edtTermDescarregNome->text().toStdString());
        });
}

void TfrmMDFEcadastro::incluirComboio() {
    const bool semCodigo = edtComboioCodigo->text().trimmed().isEmpty();
    const bool semBalsa = edtComboioBalsa->text().trimmed().isEmpty();
    // Only both empty stops the inclusion; either the code or the barge alone is enough for a row.
    incluirNaLista(dtm_.tabMDFE_AQUA_COMBOIO, semCodigo ? edtComboioCodigo : edtComboioBalsa,
                   semCodigo && semBalsa, true, [this](DataSet& l) {
                       l.field("ID_COMBOIO").setString(edtComboioCodigo->text().toStdString());
                       l.field("BALSA").setString(edtComboioBalsa->text().toStdString());
                   });
}

void TfrmMDFEcadastro::incluirUnidCarga() {
    incluirNaLista(
        dtm_.tabMDFE_AQUA_UNID_CARGA, edtUnidCargaIdentificacao,
        edtUnidCargaIdentificacao->text().trimmed().isEmpty() &&
            cbxUnidCargaTipo->currentText().isEmpty(),
        true, [this](DataSet& l) {
            l.field("ID_IDENTIFICACAO").setString(edtUnidCargaIdentificacao->text().toStdString());
            if (cbxUnidCargaTipo->currentIndex() >= 0) {
                l.field("ID_UNIDADE").setInteger(cbxUnidCargaTipo->currentIndex());
            }
        });
}

void TfrmMDFEcadastro::incluirUnidTrans() {
    incluirNaLista(
        dtm_.tabMDFE_AQUA_UNID_TRANS, edtUnidTransIdentificacao,
        edtUnidTransIdentificacao->text().trimmed().isEmpty() &&
            cbxUnidTransTipo->currentText().isEmpty(),
        true, [this](DataSet& l) {
            l.field("ID_IDENTIFICACAO").setString(edtUnidTransIdentificacao->text().toStdString());
            if (cbxUnidTransTipo->currentIndex() >= 0) {
                l.field("ID_UNIDADE").setInteger(cbxUnidTransTipo->currentIndex());
            }
        });
}

// ---- confirming ----

void TfrmMDFEcadastro::Confirmar() {
    // The value being typed is stored first.
    focusNextChild();
    // A manifest is checked whenever it is stored, new or altered.
    if (FOperacao == data::TOperacao::TIncluir || FOperacao == data::TOperacao::TEditar)
        data::ConferirMDFE(dtm_);
    // Only a new manifest is renumbered. The field is changed, entering edit mode if needed, only
    // when the definitive number differs from the one held.
    if (FOperacao == data::TOperacao::TIncluir) {
        DataSet& m = dtm_.tabMDFE;
        const int numero = data::NumeroDefinitivoMDFE(dtmDefault_, m.field("ID_MDFE").asInteger());
        if (m.field("ID_MDFE").asInteger() != numero) {
            if (!m.editing())
                m.edit();
            m.field("ID_MDFE").setInteger(numero);
        }
    }
    // The base confirmation runs after the check and the renumbering, so it stores the definitive
    // number.
    ui::TfrmDefaultCadastro::Confirmar();
}

// ---- the default manifest ----

ui::TRetornoCadastro TfrmMDFEcadastro::RegistroDefault(data::TdtmDefault& dtmDefault,
                                                       data::TdtmMDFE& dtm,
                                                       config::Dialogos* dialogos) {
    // The module numbers new manifests in the company's series again, whatever happens here.
    struct VoltarInclusao {
        data::TdtmMDFE& dtm;
        // The destructor restores inclusion mode on every exit from `RegistroDefault`, including a
        // throw from `exec`.
        ~VoltarInclusao() { dtm.SetOperacao(data::TOperacao::TIncluir); }
    } voltar{dtm};
    auto f = std::make_unique<TfrmMDFEcadastro>(dtmDefault, dtm, nullptr, dialogos);
    dtm.SetOperacao(data::TOperacao::TRegistroDefault);
    f->setTipoOperacao(data::TOperacao::TRegistroDefault);
    DataSet& m = dtm.tabMDFE;
    m.close();
    // The default manifest is row ID_MDFE 1; it is appended when that row does not exist yet.
    m.setParam("ID_MDFE", 1);
    m.open();
    if (m.isEmpty())
        m.append();
    f->edtID_MDFE->setEnabled(false);
    f->edtID_SERIE->setEnabled(false);
    // These pages are hidden before `exec`. `PosOnShow`'s `ID_MODALIDADEChange` keeps the water
    // page hidden, because the operation is TRegistroDefault.
    for (QWidget* p : {f->tabReboque, f->tabCIOT, f->tabContratantes, f->tabValePedagio}) {
        definirVisivel(f->pageRodoviario, p, false);
    }
    for (QWidget* p :
         {f->tabAquaviario, f->tabINFdoc, f->tabSeguro, f->tabTotalizadores, f->tabInfAdicionais}) {
        definirVisivel(f->pageDefault, p, false);
    }
    f->exec();
    // The result is read while the form still exists; the guard resets the operation afterwards.
    return f->RetornoCadastro();
}

} // namespace varmet::screens
