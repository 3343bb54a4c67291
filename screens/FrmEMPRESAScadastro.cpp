/*
 * Builds the company record screen over tabEMPRESA, where every control is bound to one column of
 * the current row and each fiscal model gets a tab holding its series. When the screen is shown,
 * the state list is filled from tabCIDADES_UF and then the municipality list is filled from
 * qryCIDADES for the state shown; after that, the regime decides whether the credit rate can be
 * edited. Choosing a state while the row is being edited reloads the municipalities. The two rate
 * fields get a display formatter for as long as the screen exists. Confirming needs a non-blank
 * name, and closing the dialog closes tabEMPRESA.
 */
#include "screens/FrmEMPRESAScadastro.h"

#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "ui/LigacaoCampo.h"
#include "ui/LigacaoValores.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

namespace varmet::screens {

namespace {

const char* kRazaoSocialVazia = "Razão Social não informada!";

// True for an empty string as well as for one made only of spaces, tabs, CR and LF, since
// find_first_not_of returns npos in both cases.
bool blank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

// The sign is stripped first so that the grouping only ever sees digits, and it is put back in
// front at the end; for example, -1234.5 arrives as "-1234.50" and leaves as "-1.234,50".
std::string FormatarValor2(const data::Field& campo) {
    if (campo.isNull())
        return {};
    std::string s = campo.asDecimal().toString(2); // "-1234.50"
    const bool negativo = !s.empty() && s[0] == '-';
    if (negativo)
        s.erase(0, 1);
    const std::size_t ponto = s.find('.');
    const std::string digitos = s.substr(0, ponto);
    // With no point, substr(0, npos) keeps the whole string as digits and the decimals become
    // "00".
    const std::string decimais = ponto == std::string::npos ? "00" : s.substr(ponto + 1);
    std::string inteiro;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        // A dot goes before each digit that leaves a multiple of three digits to its right; for
        // "1234567" (size 7) that is before i=1 (6 left) and i=4 (3 left), giving "1.234.567".
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            inteiro += '.';
        inteiro += digitos[i];
    }
    return (negativo ? "-" : "") + inteiro + "," + decimais;
}

// The screen owns qryCIDADES_, which runs on the same connection as tabEMPRESA; the base class is
// given tabEMPRESA as the dataset it edits.
TfrmEMPRESAScadastro::TfrmEMPRESAScadastro(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                                           QWidget* parent)
    : ui::TfrmDefaultCadastro(&dtm.tabEMPRESA, parent, &dialogos), dtm_(dtm),
      qryCIDADES_(std::make_unique<data::DataSet>(dtm.cnx_BD, "qryCIDADES")) {
    setObjectName("frmEMPRESAScadastro");
    setWindowTitle("Empresas/Emitentes");
    // The parameter is set, and the query reopened, in carregarCidades.
    qryCIDADES_->setSql("select * from cidades where id_cidades_uf = :id_cidades_uf");
    data::DataSet& ds = dtm.tabEMPRESA;

    // Widgets are owned by the screen (Qt parents).
    auto* principal = new QVBoxLayout(tabDefault);
    auto* grupo = new QGroupBox("Dados Principais", tabDefault);
    principal->addWidget(grupo);
    principal->addStretch(1);
    auto* g = new QGridLayout(grupo);
    auto rotulo = [&](const char* texto, int linha, int coluna, int colunas = 1) {
        g->addWidget(new QLabel(QString::fromUtf8(texto), grupo), linha, coluna, 1, colunas);
    };
    auto edit = [&](const char* campo, int linha, int coluna, int colunas = 1) {
        auto* e = new QLineEdit(grupo);
        e->setObjectName(QString("edt") + campo);
        // The length limit comes from the column only when the field exists, is text and has a
        // positive size; otherwise the edit has no limit.
        if (const data::Field* f = ds.findField(campo); f && f->isText() && f->size() > 0) {
            e->setMaxLength(f->size());
        }
        ui::LigarEdit(*e, ds, campo);
        g->addWidget(e, linha, coluna, 1, colunas);
        return e;
    };
    auto combo = [&](const char* nome, int linha, int coluna, int colunas = 1) {
        auto* c = new QComboBox(grupo);
        c->setObjectName(nome);
        g->addWidget(c, linha, coluna, 1, colunas);
        return c;
    };

    rotulo("CNPJ", 0, 0);
    rotulo("Data de Abertura", 0, 1);
    rotulo("Inscrição Estadual", 0, 2);
    rotulo("Inscrição Municipal", 0, 3);
    edtCNPJ = edit("CNPJ", 1, 0);
    // This overrides the column's size with 18, the length of a CNPJ written with its punctuation
    // (14 digits and 4 separators), which the mask adds.
    edtCNPJ->setMaxLength(18);
    TEditMascaraCNPJ(*edtCNPJ);
    edtDATA_ABERTURA = new QDateEdit(grupo);
    edtDATA_ABERTURA->setObjectName("edtDATA_ABERTURA");
    edtDATA_ABERTURA->setCalendarPopup(true);
    edtDATA_ABERTURA->setDisplayFormat("dd/MM/yyyy");
    edtDATA_ABERTURA->setMinimumDate(QDate(1899, 12, 30));
    ui::LigarDateTimeEdit(*edtDATA_ABERTURA, ds, "DATA_ABERTURA");
    g->addWidget(edtDATA_ABERTURA, 1, 1);
    edtIE_ESTADUAL = edit("IE_ESTADUAL", 1, 2);
    edtIE_MUNICIPAL = edit("IE_MUNICIPAL", 1, 3);

    rotulo("Razão Social", 2, 0);
    rotulo("Telefone Móvel", 2, 2);
    rotulo("Telefone Fixo", 2, 3);
    edtRAZAOSOCIAL = edit("RAZAOSOCIAL", 3, 0, 2);
    edtCELULAR = edit("CELULAR", 3, 2);
    TEditMascaraTELEFONE(*edtCELULAR);
    edtTELEFONE = edit("TELEFONE", 3, 3);
    TEditMascaraTELEFONE(*edtTELEFONE);

    rotulo("CEP", 4, 0);
    rotulo("Endereço", 4, 1);
    rotulo("Número", 4, 3);
    edtCEP = edit("CEP", 5, 0);
    TEditMascaraCEP(*edtCEP);
    edtENDERECO = edit("ENDERECO", 5, 1, 2);
    edtNUMERO = edit("NUMERO", 5, 3);

    rotulo("Complemento", 6, 0);
    rotulo("Bairro", 6, 1);
    rotulo("UF", 6, 2);
    rotulo("Município", 6, 3);
    edtCOMPLEMENTO = edit("COMPLEMENTO", 7, 0);
    edtBAIRRO = edit("BAIRRO", 7, 1);
    cbxID_CIDADES_UF = combo("cbxID_CIDADES_UF", 7, 2);
    // The links of the two location combos are kept because their items are refilled at run time,
    // and Recarregar must then select the row's value again; the regime and activity combos have
    // fixed items, so their links are not kept.
    ligUF_ = ui::LigarComboBoxValores(*cbxID_CIDADES_UF, ds, "ID_CIDADES_UF");
    cbxID_CIDADES_IBGE = combo("cbxID_CIDADES_IBGE", 7, 3);
    ligCidade_ = ui::LigarComboBoxValores(*cbxID_CIDADES_IBGE, ds, "ID_CIDADES_IBGE");

    rotulo("Inscrição ST", 8, 0);
    rotulo("Nome Fantasia", 8, 1);
    edtIE_ESTADUAL_ST = edit("IE_ESTADUAL_ST", 9, 0);
    edtNOMEFANTASIA = edit("NOMEFANTASIA", 9, 1, 3);

    rotulo("Nome do Responsável pela Empresa", 10, 0, 2);
    edtRESPONSAVEL = edit("RESPONSAVEL", 11, 0, 4);

    rotulo("Regime de Tributação", 12, 0);
    rotulo("Indicador de tipo de atividade preponderante", 12, 2);
    cbxID_REGIME = combo("cbxID_REGIME", 13, 0, 2);
    cbxID_REGIME->addItem("1 - SIMPLES NACIONAL", 1);
    cbxID_REGIME->addItem("2 - SIMPLES NACIONAL - EXCESSO DE SUBLIMITE DE RECEITA BRUTA", 2);
    cbxID_REGIME->addItem("3 - REGIME NORMAL", 3);
    ui::LigarComboBoxValores(*cbxID_REGIME, ds, "ID_REGIME");
    cbxID_INDICADOR_ATIVIDADE = combo("cbxID_INDICADOR_ATIVIDADE", 13, 2, 2);
    cbxID_INDICADOR_ATIVIDADE->addItem("1 - PRESTADOR DE SERVIÇOS", 1);
    cbxID_INDICADOR_ATIVIDADE->addItem("2 - ATIVIDADE DE COMÉRCIO", 2);
    ui::LigarComboBoxValores(*cbxID_INDICADOR_ATIVIDADE, ds, "ID_INDICADOR_ATIVIDADE");

    rotulo("CNAE", 14, 0);
    rotulo("Simples Aliq Crédito", 14, 1);
    edtCNAE_FISCAL = edit("CNAE_FISCAL", 15, 0);
    edtSIMPLES_ALIQ_CREDITO = edit("SIMPLES_ALIQ_CREDITO", 15, 1);

    // One tab per fiscal model with its series.
    auto aba = [&](const char* titulo) {
        auto* w = new QWidget(pageDefault);
        pageDefault->addTab(w, titulo);
        auto* l = new QGridLayout(w);
        // Column 2 and row 4 take the spare space, so the controls stay packed at the top left of
        // each tab.
        l->setColumnStretch(2, 1);
        l->setRowStretch(4, 1);
        return std::pair{w, l};
    };
    auto serie = [&](std::pair<QWidget*, QGridLayout*> a, const char* campo) {
        a.second->addWidget(new QLabel("Série", a.first), 0, 0);
        auto* s = new QSpinBox(a.first);
        s->setObjectName(QString("spn") + campo);
        s->setRange(0, 999999999);
        ui::LigarSpinBox(*s, ds, campo);
        a.second->addWidget(s, 1, 0);
        return s;
    };
    spnMDFE_ID_SERIE = serie(aba("MDF-e"), "MDFE_ID_SERIE");
    spnCTEOS_ID_SERIE = serie(aba("CTe-Os"), "CTEOS_ID_SERIE");
    spnCTE_ID_SERIE = serie(aba("CT-e"), "CTE_ID_SERIE");
    spnNFE_ID_SERIE = serie(aba("NF-e"), "NFE_ID_SERIE");
    // The NFS-e pair is kept so that the LCP 116 and ISSQN controls can go in rows 2 and 3 below
    // the series.
    auto nfse = aba("NFS-e");
    spnNFSE_ID_SERIE = serie(nfse, "NFSE_ID_SERIE");
    nfse.second->addWidget(new QLabel("LCP 116", nfse.first), 2, 0);
    nfse.second->addWidget(new QLabel("% ISSQN", nfse.first), 2, 1);
    edtNFSE_LCP116 = new QLineEdit(nfse.first);
    edtNFSE_LCP116->setObjectName("edtNFSE_LCP116");
    ui::LigarEdit(*edtNFSE_LCP116, ds, "NFSE_LCP116");
    nfse.second->addWidget(edtNFSE_LCP116, 3, 0);
    edtNFSE_PCISSQN = new QLineEdit(nfse.first);
    edtNFSE_PCISSQN->setObjectName("edtNFSE_PCISSQN");
    ui::LigarEdit(*edtNFSE_PCISSQN, ds, "NFSE_PCISSQN");
    nfse.second->addWidget(edtNFSE_PCISSQN, 3, 1);

    // The rates are shown as ",0.00" while this screen is open.
    for (const char* campo : {"SIMPLES_ALIQ_CREDITO", "NFSE_PCISSQN"}) {
        if (data::Field* f = ds.findField(campo))
            f->onGetText = FormatarValor2;
    }

    // activated fires only on a choice made by the user; outside editing the municipality list is
    // left as it is.
    connect(cbxID_CIDADES_UF, &QComboBox::activated, this, [this] {
        if (dtm_.tabEMPRESA.editing())
            Protegido([this] { carregarCidades(); });
    });
    connect(cbxID_REGIME, &QComboBox::activated, this, [this] { aplicarRegime(); });
    // Any result (accepted or rejected) closes tabEMPRESA.
    connect(this, &QDialog::finished, this, [this] { dtm_.tabEMPRESA.close(); });
}

TfrmEMPRESAScadastro::~TfrmEMPRESAScadastro() {
    for (const char* campo : {"SIMPLES_ALIQ_CREDITO", "NFSE_PCISSQN"}) {
        if (data::Field* f = dtm_.tabEMPRESA.findField(campo))
            f->onGetText = nullptr;
    }
}

// Fills one item per row of tabCIDADES_UF, using the trimmed abbreviation as both text and data,
// then selects the row's value again through the link.
void TfrmEMPRESAScadastro::carregarEstados() {
    const QString atual = cbxID_CIDADES_UF->currentData().toString();
    cbxID_CIDADES_UF->clear();
    data::DataSet& uf = dtm_.tabCIDADES_UF;
    if (!uf.active())
        uf.open();
    for (int i = 0; i < uf.recordCount(); ++i) {
        const QString sigla = QString::fromStdString(
                                  data::PlainText(uf.valueAt(i, uf.field("ID_CIDADES_UF").index())))
                                  .trimmed();
        cbxID_CIDADES_UF->addItem(sigla, sigla);
    }
    ui::Recarregar(*ligUF_);
}

void TfrmEMPRESAScadastro::carregarCidades() {
    cbxID_CIDADES_IBGE->clear();
    // Only a text of exactly two characters runs the query; any other text leaves the list empty.
    const QString uf = cbxID_CIDADES_UF->currentText().trimmed();
    data::DataSet& q = *qryCIDADES_;
    // Closing first drops the results of the previous state before the parameter changes.
    q.close();
    if (uf.size() == 2) {
        q.setParam("id_cidades_uf", uf.toStdString());
        q.open();
        const int codigo = q.field("ID_CIDADES_IBGE").index();
        const int nome = q.field("DESCRICAO").index();
        for (int i = 0; i < q.recordCount(); ++i) {
            // The item data is the IBGE code as a number; a code text that does not parse gives 0.
            cbxID_CIDADES_IBGE->addItem(QString::fromStdString(q.textAt(i, nome)),
                                        QString::fromStdString(q.textAt(i, codigo)).toLongLong());
        }
    }
    // Runs even when the list is empty, so the combo always matches the field.
    ui::Recarregar(*ligCidade_);
}

void TfrmEMPRESAScadastro::aplicarRegime() {
    // With no selection the regime counts as 0, which disables the edit just as regime 3 does.
    const int regime = cbxID_REGIME->currentIndex() < 0 ? 0 : cbxID_REGIME->currentData().toInt();
    edtSIMPLES_ALIQ_CREDITO->setEnabled(regime == 1 || regime == 2);
}

void TfrmEMPRESAScadastro::PosOnShow() {
    ui::TfrmDefaultCadastro::PosOnShow();
    // States are loaded before cities because carregarCidades reads the state combo's text, which
    // Recarregar has just set from the row.
    Protegido([this] {
        carregarEstados();
        carregarCidades();
    });
    aplicarRegime();
}

void TfrmEMPRESAScadastro::Confirmar() {
    // The control being typed in hands its text to the field first.
    focusNextChild();
    const data::Field* nome = dtm_.tabEMPRESA.findField("RAZAOSOCIAL");
    // A missing field is treated like a blank name: the error is thrown and the base confirmation
    // does not run.
    if (!nome || blank(nome->asString()))
        throw std::runtime_error(kRazaoSocialVazia);
    ui::TfrmDefaultCadastro::Confirmar();
}

} // namespace varmet::screens
