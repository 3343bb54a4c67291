// The controls of the manifest entry screen, one part per tab, bound to the manifest's fields.

#include "screens/mdfe/FrmMDFEcadastro.h"

#include "data/CadastroMDFE.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "screens/mdfe/FrmMDFESubCadastro.h"
#include "ui/DataSetModel.h"
#include "ui/DataSource.h"
#include "ui/LigacaoCampo.h"
#include "ui/ValidadoresEntrada.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace varmet::screens {

namespace {

// Creates a line edit bound to field `campo` of `ds`. Its object name is "edt" plus the field
// name, so "VEICULO_PLACA" gives "edtVEICULO_PLACA", the same as the member that holds it. With
// the default `maximo` of 0 no length limit is set here.
QLineEdit* edit(QWidget* pai, data::DataSet& ds, const char* campo, int maximo = 0) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString("edt") + campo);
    if (maximo > 0)
        e->setMaxLength(maximo);
    ui::LigarEdit(*e, ds, campo);
    return e;
}

// Builds an unbound combo box with its items in the given order. The caller binds it afterwards,
// because each field maps the item indexes to its own stored values.
QComboBox* combo(QWidget* pai, const QString& nome, const QStringList& itens) {
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(itens);
    return c;
}

// Builds an input that is not bound to any field, unlike `edit`. It is used for the values typed
// above a list. A `maximo` of 0 or less leaves Qt's default length.
QLineEdit* entrada(QWidget* pai, const QString& nome, int maximo = 0) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

// An input whose text goes into a list's field: no longer than the field takes.
QLineEdit* entrada(QWidget* pai, const QString& nome, const data::DataSet& ds, const char* campo) {
    // Takes the length limit from the list's own field, so a typed value cannot be longer than the
    // column that receives it. A field whose maxLength is 0 gives an input with no limit, through
    // the `maximo > 0` check.
    return entrada(pai, nome, ds.field(campo).maxLength());
}

// Installs a form layout on `w` with labels aligned right and centred vertically, and margins of 6
// on each side. Every tab that uses it gets the same look.
QFormLayout* formulario(QWidget* w) {
    auto* f = new QFormLayout(w);
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setContentsMargins(6, 6, 6, 6);
    return f;
}

// A list that runs a handler each time it is opened.
class ComboAoAbrir final : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Optional handler. When it is empty the box opens like a plain QComboBox.
    std::function<void()> aoAbrir;
    // Runs the handler before the base class pops up the list. Whatever it changes is already in
    // place when the items are shown.
    void showPopup() override {
        if (aoAbrir)
            aoAbrir();
        QComboBox::showPopup();
    }
};

// A field's display text as ",#0.00".
std::string comMilhar(const data::Field& f) {
    // A null field gives an empty string instead of being formatted, so an amount that was never
    // entered shows as blank.
    return f.isNull() ? std::string() : data::FormatarValorMilhar(f.asDecimal());
}

} // namespace

QComboBox* TfrmMDFEcadastro::novoComboUF(QWidget* pai) {
    // All state boxes read their states through the manifest table's own connection, so they use
    // the same database as the manifest.
    return NovoComboUF(pai, dtm_.tabMDFE.connection());
}

TfrmMDFEcadastro::Lista
TfrmMDFEcadastro::novaLista(QWidget* pai, const QString& titulo, data::DataSet& ds,
                            const std::vector<std::pair<std::string, std::string>>& colunas,
                            bool comAlterar) {
    // Builds a group box with a row of Incluir, optional Alterar and Excluir buttons, then a
    // read-only grid bound to `ds`. Callers later insert their input row at index 0 of the group's
    // QVBoxLayout, which puts the inputs above the buttons.
    Lista l;
    l.ds = &ds;
    l.grupo = new QGroupBox(titulo, pai);
    auto* v = new QVBoxLayout(l.grupo);
    auto* botoes = new QHBoxLayout;
    l.btnIncluir = new QPushButton("Incluir", l.grupo);
    botoes->addWidget(l.btnIncluir);
    // btnAlterar is created only for lists whose rows are edited in a sub-form. Otherwise it stays
    // nullptr, which is why the loop below tests each button.
    if (comAlterar) {
        l.btnAlterar = new QPushButton("Alterar", l.grupo);
        botoes->addWidget(l.btnAlterar);
    }
    l.btnExcluir = new QPushButton("Excluir", l.grupo);
    botoes->addWidget(l.btnExcluir);
    botoes->addStretch(1);
    // Turning off autoDefault keeps Enter, pressed in an input of the group, from triggering
    // Incluir or Excluir through the dialog's default-button handling.
    for (QPushButton* b : {l.btnIncluir, l.btnAlterar, l.btnExcluir}) {
        if (b)
            b->setAutoDefault(false);
    }
    v->addLayout(botoes);
    l.grade = new QTableView(l.grupo);
    std::vector<ui::ColunaGrade> cols;
    // Each (field, title) pair becomes one grid column, in the given order. For example, {"NOME",
    // "Nome da Seguradora"} shows field NOME under that header.
    for (const auto& [campo, tituloColuna] : colunas)
        cols.push_back({campo, tituloColuna});
    ui::LigarGrade(*l.grade, &ds, std::move(cols));
    l.grade->horizontalHeader()->setStretchLastSection(true);
    // Columns are sized to their contents, and the last one stretches to fill the rest of the
    // width.
    l.grade->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    l.grade->verticalHeader()->setVisible(false);
    v->addWidget(l.grade, 1);
    return l;
}

// Lays out the "Principal" tab on tabDefault, in three grid rows. Row 0 holds the main data across
// both columns. Row 1 holds the loading list and the route list side by side. Row 2 holds the
// unloading state across both columns.
void TfrmMDFEcadastro::montarPrincipal() {
    data::DataSet& m = dtm_.tabMDFE;
    auto* grid = new QGridLayout(tabDefault);

    auto* dados = new QGroupBox("Dados Principais", tabDefault);
    auto* f = new QGridLayout(dados);
    edtID_MDFE = edit(dados, m, "ID_MDFE");
    edtID_SERIE = edit(dados, m, "ID_SERIE");
    // The series is shown but cannot be typed. It comes from the opened manifest or the company.
    edtID_SERIE->setReadOnly(true);
    // The model is fixed text, disabled, and not bound to any field, so it is never written to the
    // row.
    edtModelo = new QLineEdit("58", dados);
    edtModelo->setObjectName("edtModelo");
    edtModelo->setEnabled(false);
    cbxID_TIPO_EMITENTE =
        combo(dados, "cbxID_TIPO_EMITENTE",
              {"Prestador de serviços de transporte", "Não prestador de serviços de transporte"});
    ui::LigarComboBox(*cbxID_TIPO_EMITENTE, m, "ID_TIPO_EMITENTE");
    cbxID_MODALIDADE = combo(dados, "cbxID_MODALIDADE", {"Rodoviário", "Aquaviário"});
    // The value list maps the items in order: "Rodoviário" stores 0 and "Aquaviário" stores 2.
    ui::LigarComboBox(*cbxID_MODALIDADE, m, "ID_MODALIDADE", {0, 2});
    dtpDATAHORA_EMISSAO = new QDateTimeEdit(dados);
    dtpDATAHORA_EMISSAO->setObjectName("dtpDATAHORA_EMISSAO");
    dtpDATAHORA_EMISSAO->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    ui::LigarDateTimeEdit(*dtpDATAHORA_EMISSAO, m, "DATAHORA_EMISSAO");
    dtpDATAHORA_INICIO_VIAGEM = new QDateTimeEdit(dados);
    dtpDATAHORA_INICIO_VIAGEM->setObjectName("dtpDATAHORA_INICIO_VIAGEM");
    dtpDATAHORA_INICIO_VIAGEM->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    ui::LigarDateTimeEdit(*dtpDATAHORA_INICIO_VIAGEM, m, "DATAHORA_INICIO_VIAGEM");
    cbxID_UF_INICIAL = novoComboUF(dados);
    cbxID_UF_INICIAL->setObjectName("cbxID_UF_INICIAL");
    // Bound by text: the state code shown in the box is what the field stores, not an index.
    ui::LigarComboBoxTexto(*cbxID_UF_INICIAL, m, "ID_UF_INICIAL");
    cbxID_TIPO_TRANSPORTADOR = combo(dados, "cbxID_TIPO_TRANSPORTADOR", {"", "ETC", "TAC", "CTC"});
    // The empty first item maps to std::nullopt, so choosing it leaves the field without a value.
    // ETC, TAC and CTC store 0, 1 and 2.
    ui::LigarComboBox(*cbxID_TIPO_TRANSPORTADOR, m, "ID_TIPO_TRANSPORTADOR",
                      {std::nullopt, 0, 1, 2});
    cbxID_FORMA_EMISSAO = combo(dados, "cbxID_FORMA_EMISSAO", {"Normal"});
    ui::LigarComboBox(*cbxID_FORMA_EMISSAO, m, "ID_FORMA_EMISSAO");

    const std::vector<std::pair<QString, QWidget*>> linha1 = {
        {"Número*", edtID_MDFE},
        {"Série*", edtID_SERIE},
        {"Modelo*", edtModelo},
        {"Tipo Emitente*", cbxID_TIPO_EMITENTE},
        {"Modalidade*", cbxID_MODALIDADE}};
    const std::vector<std::pair<QString, QWidget*>> linha2 = {
        {"Data e Hora de emissão *", dtpDATAHORA_EMISSAO},
        {"Data e Hora de Início de Viagem", dtpDATAHORA_INICIO_VIAGEM},
        {"UF*", cbxID_UF_INICIAL},
        {"Tipo Transportador", cbxID_TIPO_TRANSPORTADOR},
        {"Forma de Emissão*", cbxID_FORMA_EMISSAO}};
    // Each label sits directly above its widget. linha1 fills grid rows 0 and 1, and linha2 fills
    // rows 2 and 3, five columns each, with `col` reset between them.
    int col = 0;
    for (const auto& [rotulo, w] : linha1) {
        f->addWidget(new QLabel(rotulo, dados), 0, col);
        f->addWidget(w, 1, col++);
    }
    col = 0;
    for (const auto& [rotulo, w] : linha2) {
        f->addWidget(new QLabel(rotulo, dados), 2, col);
        f->addWidget(w, 3, col++);
    }
    grid->addWidget(dados, 0, 0, 1, 2);

    // Loading places.
    auto* carreg = new QWidget(tabDefault);
    auto* vc = new QVBoxLayout(carreg);
    vc->setContentsMargins(0, 0, 0, 0);
    // Loading places list, without Alterar. Its grid shows the looked-up city and the state of
    // each row of tabMDFE_LOCAL_CARREGAMENTO.
    lstCarregamento = novaLista(carreg, "Local de Carregamento", dtm_.tabMDFE_LOCAL_CARREGAMENTO,
                                {{"lookCIDADE", "Município"}, {"ID_UF", "UF"}}, false);
    cbxCarregamentoUF = novoComboUF(lstCarregamento.grupo);
    cbxCarregamentoUF->setObjectName("cbxCarregamentoUF");
    // The municipality box is not bound to the manifest. It only offers the choice for this list's
    // inputs.
    cbxCarregamentoMunicipio = new QComboBox(lstCarregamento.grupo);
    cbxCarregamentoMunicipio->setObjectName("cbxCarregamentoMunicipio");
    cbxCarregamentoMunicipio->setMinimumWidth(220);
    auto* entradaCarreg = new QHBoxLayout;
    entradaCarreg->addWidget(new QLabel("UF", lstCarregamento.grupo));
    entradaCarreg->addWidget(cbxCarregamentoUF);
    entradaCarreg->addWidget(new QLabel("Município", lstCarregamento.grupo));
    entradaCarreg->addWidget(cbxCarregamentoMunicipio, 1);
    // Inserting at index 0 puts the UF and municipality inputs above the buttons row that
    // novaLista added first. The cast holds because novaLista gave the group a QVBoxLayout.
    static_cast<QVBoxLayout*>(lstCarregamento.grupo->layout())->insertLayout(0, entradaCarreg);
    vc->addWidget(lstCarregamento.grupo);
    grid->addWidget(carreg, 1, 0);

    // Route states.
    lstPercurso = novaLista(tabDefault, "UF´s do Percurso", dtm_.tabMDFE_UF_PERCURSO,
                            {{"ID_UF", "UF"}}, false);
    // The route state box is unbound. It only holds the state to be added to tabMDFE_UF_PERCURSO.
    cbxPercursoUF = novoComboUF(lstPercurso.grupo);
    cbxPercursoUF->setObjectName("cbxPercursoUF");
    auto* entradaPerc = new QHBoxLayout;
    entradaPerc->addWidget(new QLabel("UF", lstPercurso.grupo));
    entradaPerc->addWidget(cbxPercursoUF);
    entradaPerc->addStretch(1);
    static_cast<QVBoxLayout*>(lstPercurso.grupo->layout())->insertLayout(0, entradaPerc);
    grid->addWidget(lstPercurso.grupo, 1, 1);

    // Unloading state.
    auto* descarga = new QGroupBox("Local de Descarregamento", tabDefault);
    auto* fd = new QHBoxLayout(descarga);
    cbxID_UF_FINAL = novoComboUF(descarga);
    cbxID_UF_FINAL->setObjectName("cbxID_UF_FINAL");
    // ID_UF_FINAL is bound here for editing. The disabled state boxes on "Informações dos
    // Documentos" are bound to the same field, so they show whatever is chosen here.
    ui::LigarComboBoxTexto(*cbxID_UF_FINAL, m, "ID_UF_FINAL");
    fd->addWidget(new QLabel("UF *", descarga));
    fd->addWidget(cbxID_UF_FINAL);
    fd->addStretch(1);
    grid->addWidget(descarga, 2, 0, 1, 2);
    // Only row 1, the two lists, grows when the tab gets taller.
    grid->setRowStretch(1, 1);
}

// Adds the "Rodoviário" tab to pageDefault, with its own tab widget. Its pages are the traction
// vehicle with drivers and owner, then trailers, CIOT, contracting parties, toll vouchers and
// freight payments, in that order.
void TfrmMDFEcadastro::montarRodoviario() {
    data::DataSet& m = dtm_.tabMDFE;
    tabRodoviario = new QWidget(pageDefault);
    tabRodoviario->setObjectName("tabRodoviario");
    pageDefault->addTab(tabRodoviario, "Rodoviário");
    auto* v = new QVBoxLayout(tabRodoviario);
    pageRodoviario = new QTabWidget(tabRodoviario);
    pageRodoviario->setObjectName("pageRodoviario");
    v->addWidget(pageRodoviario);

    // Traction vehicle, drivers and owner.
    tabVeiculo = new QWidget(pageRodoviario);
    pageRodoviario->addTab(tabVeiculo, "Veículo de Tração");
    auto* gv = new QGridLayout(tabVeiculo);
    auto* topo = new QWidget(tabVeiculo);
    auto* ft = new QHBoxLayout(topo);
    ft->setContentsMargins(0, 0, 0, 0);
    edtVEICULO_RNTRC = edit(topo, m, "VEICULO_RNTRC");
    // The RNTRC accepts digits only.
    ui::EntradaSomenteDigitos(*edtVEICULO_RNTRC);
    edtVEICULO_COD_AGENDA_PORT = edit(topo, m, "VEICULO_COD_AGENDA_PORT");
    ft->addWidget(new QLabel("RNTRC", topo));
    ft->addWidget(edtVEICULO_RNTRC);
    ft->addWidget(new QLabel("Código de Agendamento do Porto", topo));
    ft->addWidget(edtVEICULO_COD_AGENDA_PORT);
    gv->addWidget(topo, 0, 0, 1, 2);

    auto* veiculo = new QGroupBox("Veículo de Tração", tabVeiculo);
    auto* fv = formulario(veiculo);
    edtVEICULO_CODIGO_INTERNO = edit(veiculo, m, "VEICULO_CODIGO_INTERNO");
    cbxVEICULO_TIPO_CARROCERIA = combo(
        veiculo, "cbxVEICULO_TIPO_CARROCERIA",
        {"Não Aplicável", "Aberta", "Fechada/Baú", "Granelera", "Porta-contêiner", "Sider", ""});
    // The items store 0 to 5 in order, from "Não Aplicável" to "Sider". The trailing empty item
    // stores no value.
    ui::LigarComboBox(*cbxVEICULO_TIPO_CARROCERIA, m, "VEICULO_TIPO_CARROCERIA",
                      {0, 1, 2, 3, 4, 5, std::nullopt});
    // The layout's wheel types are 01 to 06; the empty item is "not informed".
    cbxVEICULO_TIPO_RODADO =
        combo(veiculo, "cbxVEICULO_TIPO_RODADO",
              {"", "Truc", "Toco", "CavaloMecanico", "VAN", "Utilitario", "Outros"});
    // The first, empty item stores no value. "Truc" to "Outros" store 1 to 6 in order.
    ui::LigarComboBox(*cbxVEICULO_TIPO_RODADO, m, "VEICULO_TIPO_RODADO",
                      {std::nullopt, 1, 2, 3, 4, 5, 6});
    edtVEICULO_PLACA = edit(veiculo, m, "VEICULO_PLACA");
    // The plate accepts letters and digits only.
    ui::EntradaAlfanumerica(*edtVEICULO_PLACA);
    edtVEICULO_CAPACIDADE_KG = edit(veiculo, m, "VEICULO_CAPACIDADE_KG");
    edtVEICULO_TARA = edit(veiculo, m, "VEICULO_TARA");
    edtVEICULO_CAPACIDADE_M3 = edit(veiculo, m, "VEICULO_CAPACIDADE_M3");
    edtVEICULO_RENAVAN = edit(veiculo, m, "VEICULO_RENAVAN");
    cbxVEICULO_UF = novoComboUF(veiculo);
    cbxVEICULO_UF->setObjectName("cbxVEICULO_UF");
    ui::LigarComboBoxTexto(*cbxVEICULO_UF, m, "VEICULO_UF");
    fv->addRow("Código Interno do Veículo", edtVEICULO_CODIGO_INTERNO);
    fv->addRow("Tipo de Carroceria*", cbxVEICULO_TIPO_CARROCERIA);
    fv->addRow("Tipo Rodado*", cbxVEICULO_TIPO_RODADO);
    fv->addRow("Placa*", edtVEICULO_PLACA);
    fv->addRow("Capacidade(KG)", edtVEICULO_CAPACIDADE_KG);
    fv->addRow("Tara(KG)*", edtVEICULO_TARA);
    fv->addRow("Capacidade(M3)", edtVEICULO_CAPACIDADE_M3);
    fv->addRow("RENAVAM", edtVEICULO_RENAVAN);
    fv->addRow("UF*", cbxVEICULO_UF);
    // The vehicle group spans rows 1 and 2 of column 0. The drivers list (row 1) and the owner
    // group (row 2) share column 1.
    gv->addWidget(veiculo, 1, 0, 2, 1);

    lstCondutores = novaLista(tabVeiculo, "Condutores", dtm_.tabMDFE_CONDUTORES,
                              {{"NOME", "Nome do Condutor"}, {"ID_CPF", "CPF do Condutor"}}, false);
    // The driver's name is limited to the length of field NOME in the drivers' set, and is typed
    // in uppercase.
    edtCondutorNome = entrada(lstCondutores.grupo, "edtCondutorNome", dtm_.tabMDFE_CONDUTORES, "NOME");
    ui::EntradaMaiuscula(*edtCondutorNome);
    // 14 characters is the length of a CPF with its mask punctuation, 000.000.000-00.
    edtCondutorCPF = entrada(lstCondutores.grupo, "edtCondutorCPF", 14);
    ui::LigarMascara(*edtCondutorCPF, ui::MascaraEdit::CPF);
    auto* fc = new QFormLayout;
    fc->addRow("Nome do Condutor*", edtCondutorNome);
    fc->addRow("CPF do Condutor*", edtCondutorCPF);
    static_cast<QVBoxLayout*>(lstCondutores.grupo->layout())->insertLayout(0, fc);
    gv->addWidget(lstCondutores.grupo, 1, 1);

    auto* dono = new QGroupBox("Proprietário", tabVeiculo);
    auto* fp = formulario(dono);
    chkEMI_N_PROP = new QCheckBox("O proprietário não é o emitente iniciado no Aplicativo", dono);
    chkEMI_N_PROP->setObjectName("chkEMI_N_PROP");
    // Bound to EMI_N_PROP. The owner fields below are bound to the manifest no matter how it is
    // checked.
    ui::LigarCheckBox(*chkEMI_N_PROP, m, "EMI_N_PROP");
    edtEMI_N_PROP_RNTRC = edit(dono, m, "EMI_N_PROP_RNTRC");
    ui::EntradaSomenteDigitos(*edtEMI_N_PROP_RNTRC);
    cbxEMI_N_PROP_UF = novoComboUF(dono);
    cbxEMI_N_PROP_UF->setObjectName("cbxEMI_N_PROP_UF");
    ui::LigarComboBoxTexto(*cbxEMI_N_PROP_UF, m, "EMI_N_PROP_UF");
    edtEMI_N_PROP_CPF_CNPJ = edit(dono, m, "EMI_N_PROP_CPF_CNPJ");
    edtEMI_N_PROP_IE = edit(dono, m, "EMI_N_PROP_IE");
    edtEMI_N_PROP_RZSOCIAL = edit(dono, m, "EMI_N_PROP_RZSOCIAL");
    cbxEMI_N_PROP_TIPO =
        combo(dono, "cbxEMI_N_PROP_TIPO", {"TAC Agregado", "TAC Indenpendente", "Outros", ""});
    // "TAC Agregado" stores 0, the second item 1 and "Outros" 2. The empty item stores no value.
    ui::LigarComboBox(*cbxEMI_N_PROP_TIPO, m, "EMI_N_PROP_TIPO", {0, 1, 2, std::nullopt});
    fp->addRow(chkEMI_N_PROP);
    fp->addRow("RNTRC*", edtEMI_N_PROP_RNTRC);
    fp->addRow("UF*", cbxEMI_N_PROP_UF);
    fp->addRow("CPF ou CNPJ", edtEMI_N_PROP_CPF_CNPJ);
    fp->addRow("IE", edtEMI_N_PROP_IE);
    fp->addRow("Razão Social", edtEMI_N_PROP_RZSOCIAL);
    fp->addRow("Tipo de Proprietário", cbxEMI_N_PROP_TIPO);
    gv->addWidget(dono, 2, 1);

    // Trailers.
    tabReboque = new QWidget(pageRodoviario);
    pageRodoviario->addTab(tabReboque, "Reboque");
    // Trailers have no inputs on the page. Rows are added and changed through Incluir and Alterar,
    // which open a sub-form.
    lstReboque =
        novaLista(tabReboque, "Informações dos Verículos(3 no máximo)", dtm_.tabMDFE_REBOQUE,
                  {{"INTT", "Código Interno"}, {"PLACA", "Placa"}, {"RENAVAN", "Renavam"}}, true);
    (new QVBoxLayout(tabReboque))->addWidget(lstReboque.grupo);

    // CIOT.
    tabCIOT = new QWidget(pageRodoviario);
    pageRodoviario->addTab(tabCIOT, "CIOT");
    // The second column reads field CNPJ of tabMDFE_CIOT under the title of the responsible
    // party's document.
    lstCIOT = novaLista(
        tabCIOT, "Código Identificador da Operação de Transporte", dtm_.tabMDFE_CIOT,
        {{"CIOT", "CIOT"}, {"CNPJ", "Documento do responsável pela geração do CIOT"}}, false);
    edtCIOT = entrada(lstCIOT.grupo, "edtCIOT", dtm_.tabMDFE_CIOT, "CIOT");
    ui::EntradaSomenteDigitos(*edtCIOT);
    // 18 characters is the length of a masked CNPJ, 00.000.000/0000-00, so the input fits either
    // mask.
    edtCIOTDocumento = entrada(lstCIOT.grupo, "edtCIOTDocumento", 18);
    rbCIOTCPF = new QRadioButton("CPF", lstCIOT.grupo);
    rbCIOTCPF->setObjectName("rbCIOTCPF");
    // CPF starts checked, matching the initial value of mascaraCIOT_.
    rbCIOTCPF->setChecked(true);
    rbCIOTCNPJ = new QRadioButton("CNPJ", lstCIOT.grupo);
    rbCIOTCNPJ->setObjectName("rbCIOTCNPJ");
    auto* fci = new QFormLayout;
    fci->addRow("CIOT*", edtCIOT);
    auto* doc = new QHBoxLayout;
    doc->addWidget(edtCIOTDocumento, 1);
    doc->addWidget(rbCIOTCPF);
    doc->addWidget(rbCIOTCNPJ);
    fci->addRow("Documento do responsável pela geração do CIOT", doc);
    static_cast<QVBoxLayout*>(lstCIOT.grupo->layout())->insertLayout(0, fci);
    (new QVBoxLayout(tabCIOT))->addWidget(lstCIOT.grupo);

    // Contracting parties.
    tabContratantes = new QWidget(pageRodoviario);
    pageRodoviario->addTab(tabContratantes, "Contratantes");
    lstContratantes =
        novaLista(tabContratantes, "Documento do Contratante", dtm_.tabMDFE_CONTRATANTES,
                  {{"CNPJ", "CPF ou CNPJ do Contratante"},
                   {"NOME", "Nome"},
                   {"CONTRATO_NUMERO", "Número do Contrato"},
                   {"CONTRATO_VALOR", "Valor Global do Contrato"}},
                  false);
    edtContratante =
        entrada(lstContratantes.grupo, "edtContratante", dtm_.tabMDFE_CONTRATANTES, "CNPJ");
    edtContratanteNome =
        entrada(lstContratantes.grupo, "edtContratanteNome", dtm_.tabMDFE_CONTRATANTES, "NOME");
    edtContratoNumero = entrada(lstContratantes.grupo, "edtContratoNumero",
                                dtm_.tabMDFE_CONTRATANTES, "CONTRATO_NUMERO");
    // The contract value input is unbound and limited to 18 characters. The number, name and
    // document inputs take their limits from the list's fields.
    edtContratoValor = entrada(lstContratantes.grupo, "edtContratoValor", 18);
    auto* fco = new QFormLayout;
    fco->addRow("CPF ou CNPJ", edtContratante);
    fco->addRow("Nome", edtContratanteNome);
    auto* contrato = new QHBoxLayout;
    contrato->addWidget(edtContratoNumero, 1);
    contrato->addWidget(new QLabel("Valor Global", lstContratantes.grupo));
    contrato->addWidget(edtContratoValor, 1);
    fco->addRow("Número do Contrato", contrato);
    static_cast<QVBoxLayout*>(lstContratantes.grupo->layout())->insertLayout(0, fco);
    (new QVBoxLayout(tabContratantes))->addWidget(lstContratantes.grupo);

    // Toll vouchers.
    tabValePedagio = new QWidget(pageRodoviario);
    pageRodoviario->addTab(tabValePedagio, "Vale Pedágio");
    // Toll vouchers, like trailers, are edited only in a sub-form, so the list gets Alterar and no
    // inputs.
    lstValePedagio =
        novaLista(tabValePedagio, "Informações do Vale Pedágio", dtm_.tabMDFE_VALEPEDAGIO,
                  {{"CNPJFORN", "CNPJ Fornecedor"},
                   {"CNPJPG", "CPF/CNPJ responsável pelo pagamento"},
                   {"NCOMPRA", "Número Comprovante"}},
                  true);
    (new QVBoxLayout(tabValePedagio))->addWidget(lstValePedagio.grupo);

    // Freight payments.
    tabPagamento = new QWidget(pageRodoviario);
    tabPagamento->setObjectName("tabPagamento");
    pageRodoviario->addTab(tabPagamento, "Pagamento");
    // The payment list shows the payment form as its stored value, ID_FORMA_PAGAMENTO, not as a
    // description.
    lstPagamentos = novaLista(tabPagamento, "Pagamentos do Frete", dtm_.tabMDFE_PAGAMENTO,
                              {{"NOME", "Responsável pelo Pagamento"},
                               {"CNPJCPF", "CPF/CNPJ"},
                               {"VALOR_CONTRATO", "Valor do Contrato"},
                               {"ID_FORMA_PAGAMENTO", "Forma"}},
                              true);
    (new QVBoxLayout(tabPagamento))->addWidget(lstPagamentos.grupo);
}

// Adds the "Aquaviário" tab. Above are the vessel fields bound to the manifest. Below is a tab
// widget with five lists, each with an input row of its own.
void TfrmMDFEcadastro::montarAquaviario() {
    data::DataSet& m = dtm_.tabMDFE;
    tabAquaviario = new QWidget(pageDefault);
    tabAquaviario->setObjectName("tabAquaviario");
    pageDefault->addTab(tabAquaviario, "Aquaviário");
    auto* v = new QVBoxLayout(tabAquaviario);
    auto* dados = new QWidget(tabAquaviario);
    auto* f = formulario(dados);
    edtAQUA_CNPJ = edit(dados, m, "AQUA_CNPJ");
    // The navigation agency's CNPJ is typed through the CNPJ mask.
    ui::LigarMascara(*edtAQUA_CNPJ, ui::MascaraEdit::CNPJ);
    edtAQUA_EMBARCACAO_TIPO = edit(dados, m, "AQUA_EMBARCACAO_TIPO");
    edtAQUA_EMBARCACAO_CODIGO = edit(dados, m, "AQUA_EMBARCACAO_CODIGO");
    edtAQUA_EMBARCACAO_VIAGEM_NUMERO = edit(dados, m, "AQUA_EMBARCACAO_VIAGEM_NUMERO");
    edtAQUA_EMBARCACAO_NOME = edit(dados, m, "AQUA_EMBARCACAO_NOME");
    // The vessel name is typed in uppercase.
    ui::EntradaMaiuscula(*edtAQUA_EMBARCACAO_NOME);
    edtAQUA_EMBARCACAO_CODPORTO_EMB = edit(dados, m, "AQUA_EMBARCACAO_CODPORTO_EMB");
    edtAQUA_EMBARCACAO_CODPORTO_DEST = edit(dados, m, "AQUA_EMBARCACAO_CODPORTO_DEST");
    f->addRow("CNPJ da Agência de Navegação*", edtAQUA_CNPJ);
    f->addRow("Código do tipo de embarcação*", edtAQUA_EMBARCACAO_TIPO);
    f->addRow("Código da embarcação*", edtAQUA_EMBARCACAO_CODIGO);
    f->addRow("Número da Viagem*", edtAQUA_EMBARCACAO_VIAGEM_NUMERO);
    f->addRow("Nome da embarcação*", edtAQUA_EMBARCACAO_NOME);
    f->addRow("Código do Porto de embarque*", edtAQUA_EMBARCACAO_CODPORTO_EMB);
    f->addRow("Código do Porto de destino*", edtAQUA_EMBARCACAO_CODPORTO_DEST);
    v->addWidget(dados);

    pageAquaviario = new QTabWidget(tabAquaviario);
    pageAquaviario->setObjectName("pageAquaviario");
    v->addWidget(pageAquaviario, 1);
    // A page with its list and the inputs above the list.
    const auto pagina = [this](const QString& titulo, data::DataSet& ds,
                               const std::vector<std::pair<std::string, std::string>>& colunas,
                               const std::vector<std::pair<QString, QWidget*>>& entradas) {
        // Each page gets the same title as its group box. The list never has Alterar, so rows are
        // only added from the inputs or removed.
        auto* p = new QWidget(pageAquaviario);
        pageAquaviario->addTab(p, titulo);
        Lista l = novaLista(p, titulo, ds, colunas, false);
        auto* fe = new QHBoxLayout;
        for (const auto& [rotulo, w] : entradas) {
            fe->addWidget(new QLabel(rotulo, l.grupo));
            // The inputs are created before their group exists, with the form as parent. They are
            // moved into the group here, before being placed in the row.
            w->setParent(l.grupo);
            fe->addWidget(w);
        }
        static_cast<QVBoxLayout*>(l.grupo->layout())->insertLayout(0, fe);
        (new QVBoxLayout(p))->addWidget(l.grupo);
        // The Lista is returned by value. Its pointers refer to widgets owned by the page, so the
        // copy kept in the member stays valid.
        return l;
    };
    data::DataSet& carreg = dtm_.tabMDFE_AQUA_TERMINAL_CARREG;
    // The terminal code input is limited by ID_TERMINAL of the loading terminals set and typed in
    // uppercase.
    edtTermCarregCodigo = entrada(this, "edtTermCarregCodigo", carreg, "ID_TERMINAL");
    ui::EntradaMaiuscula(*edtTermCarregCodigo);
    edtTermCarregNome = entrada(this, "edtTermCarregNome", carreg, "ID_NOME");
    lstTermCarreg = pagina("Terminais de Carregamento", dtm_.tabMDFE_AQUA_TERMINAL_CARREG,
                           {{"ID_TERMINAL", "Código"}, {"ID_NOME", "Nome"}},
                           {{"Código", edtTermCarregCodigo}, {"Nome", edtTermCarregNome}});
    data::DataSet& descarreg = dtm_.tabMDFE_AQUA_TERMINAL_DESCARREG;
    edtTermDescarregCodigo = entrada(this, "edtTermDescarregCodigo", descarreg, "ID_TERMINAL");
    ui::EntradaMaiuscula(*edtTermDescarregCodigo);
    edtTermDescarregNome = entrada(this, "edtTermDescarregNome", descarreg, "ID_NOME");
    lstTermDescarreg = pagina("Terminais de Descarregamento", dtm_.tabMDFE_AQUA_TERMINAL_DESCARREG,
                              {{"ID_TERMINAL", "Código"}, {"ID_NOME", "Nome"}},
                              {{"Código", edtTermDescarregCodigo}, {"Nome", edtTermDescarregNome}});
    edtComboioCodigo = entrada(this, "edtComboioCodigo", dtm_.tabMDFE_AQUA_COMBOIO, "ID_COMBOIO");
    ui::EntradaMaiuscula(*edtComboioCodigo);
    edtComboioBalsa = entrada(this, "edtComboioBalsa", dtm_.tabMDFE_AQUA_COMBOIO, "BALSA");
    lstComboio = pagina("Embarcações do Comboio", dtm_.tabMDFE_AQUA_COMBOIO,
                        {{"ID_COMBOIO", "Código"}, {"BALSA", "Balsa"}},
                        {{"Código", edtComboioCodigo}, {"Balsa", edtComboioBalsa}});
    edtUnidCargaIdentificacao = entrada(this, "edtUnidCargaIdentificacao",
                                        dtm_.tabMDFE_AQUA_UNID_CARGA, "ID_IDENTIFICACAO");
    ui::EntradaAlfanumerica(*edtUnidCargaIdentificacao);
    // The unit type box is unbound. Its choice lives only in the box until a row is added.
    cbxUnidCargaTipo = combo(this, "cbxUnidCargaTipo", {"Container", "UL", "Pallet", "Outros"});
    // "Container" starts selected, so a type is always chosen.
    cbxUnidCargaTipo->setCurrentIndex(0);
    lstUnidCarga =
        pagina("Unidades de Carga Vazias", dtm_.tabMDFE_AQUA_UNID_CARGA,
               {{"ID_IDENTIFICACAO", "Identificação"}, {"ID_UNIDADE", "Tipo"}},
               {{"Identificação", edtUnidCargaIdentificacao}, {"Tipo", cbxUnidCargaTipo}});
    edtUnidTransIdentificacao = entrada(this, "edtUnidTransIdentificacao",
                                        dtm_.tabMDFE_AQUA_UNID_TRANS, "ID_IDENTIFICACAO");
    ui::EntradaAlfanumerica(*edtUnidTransIdentificacao);
    // Same pattern as the cargo units, with "RodoTracao" selected at the start.
    cbxUnidTransTipo = combo(this, "cbxUnidTransTipo", {"RodoTracao", "RodoReboque"});
    cbxUnidTransTipo->setCurrentIndex(0);
    lstUnidTrans =
        pagina("Unidades de Transporte Vazias", dtm_.tabMDFE_AQUA_UNID_TRANS,
               {{"ID_IDENTIFICACAO", "Identificação"}, {"ID_UNIDADE", "Tipo"}},
               {{"Identificação", edtUnidTransIdentificacao}, {"Tipo", cbxUnidTransTipo}});
}

// Adds "Informações dos Documentos", with a page for the unloading municipalities, pages for CT-e
// and NF-e, and a page for the predominant product.
void TfrmMDFEcadastro::montarDocumentos() {
    data::DataSet& m = dtm_.tabMDFE;
    tabINFdoc = new QWidget(pageDefault);
    tabINFdoc->setObjectName("tabINFdoc");
    pageDefault->addTab(tabINFdoc, "Informações dos Documentos");
    pageINFdoc = new QTabWidget(tabINFdoc);
    pageINFdoc->setObjectName("pageINFdoc");
    (new QVBoxLayout(tabINFdoc))->addWidget(pageINFdoc);

    // A disabled state box showing the unloading state.
    const auto ufFinal = [this, &m](QWidget* pai, const char* nome) {
        // The box is disabled and bound to ID_UF_FINAL, so it only shows the unloading state
        // chosen on "Principal".
        QComboBox* c = novoComboUF(pai);
        c->setObjectName(nome);
        c->setEnabled(false);
        ui::LigarComboBoxTexto(*c, m, "ID_UF_FINAL");
        return c;
    };

    tabMunicipios = new QWidget(pageINFdoc);
    pageINFdoc->addTab(tabMunicipios, "Municípios de Descarregamento");
    // The unloading municipalities list, without Alterar. Rows are added from the UF and
    // municipality inputs above it.
    lstDescarga = novaLista(tabMunicipios, "(100 no Máximo)", dtm_.tabMDFE_LOCAL_DESCARREGAMENTO,
                            {{"ID_CIDADES_UF", "UF"}, {"lookCIDADE", "Município"}}, false);
    cbxDescargaUF = ufFinal(tabMunicipios, "cbxDescargaUF");
    // The municipality box is unbound, like the one for loading places.
    cbxDescargaMunicipio = new QComboBox(tabMunicipios);
    cbxDescargaMunicipio->setObjectName("cbxDescargaMunicipio");
    cbxDescargaMunicipio->setMinimumWidth(250);
    auto* vm = new QVBoxLayout(tabMunicipios);
    auto* fm = new QHBoxLayout;
    fm->addWidget(new QLabel("UF*", tabMunicipios));
    fm->addWidget(cbxDescargaUF);
    fm->addWidget(new QLabel("Município*", tabMunicipios));
    fm->addWidget(cbxDescargaMunicipio);
    fm->addStretch(1);
    vm->addLayout(fm);
    vm->addWidget(lstDescarga.grupo, 1);

    // The CT-e and NF-e pages: the unloading municipalities on the left, the documents of the
    // chosen one on the right.
    const auto documentos = [&](const QString& titulo, const QString& grupo, data::DataSet& ds,
                                const char* nomeUF, QComboBox*& uf, QTableView*& municipios,
                                Lista& lista) {
        // Builds one document page and hands back its state box, municipality grid and list
        // through the reference parameters, which are the screen's members. The page itself is
        // returned so that the caller can name it.
        auto* p = new QWidget(pageINFdoc);
        pageINFdoc->addTab(p, titulo);
        auto* h = new QHBoxLayout(p);
        auto* esquerda = new QVBoxLayout;
        uf = ufFinal(p, nomeUF);
        auto* fu = new QHBoxLayout;
        fu->addWidget(new QLabel("UF *", p));
        fu->addWidget(uf);
        fu->addStretch(1);
        esquerda->addLayout(fu);
        municipios = new QTableView(p);
        // This grid is bound to the same unloading dataset as lstDescarga, so both pages show the
        // same municipalities.
        ui::LigarGrade(*municipios, &dtm_.tabMDFE_LOCAL_DESCARREGAMENTO,
                       {{"lookCIDADE", "Município"}});
        municipios->horizontalHeader()->setStretchLastSection(true);
        municipios->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        municipios->verticalHeader()->setVisible(false);
        esquerda->addWidget(municipios, 1);
        h->addLayout(esquerda, 1);
        // The document list has Alterar because each CT-e or NF-e is edited in its sub-form. It
        // shows the access key and the municipality of each row.
        lista = novaLista(
            p, grupo, ds,
            {{"ID_CHAVE", "Chave de Acesso"}, {"lookCIDADE", "Município de descarregamento"}},
            true);
        h->addWidget(lista.grupo, 2);
        return p;
    };
    tabCTe = documentos("Conhecimento de Transporte Eletrônico", "CT-e (10000 no Máximo)",
                        dtm_.tabMDFE_CTE, "cbxCTeUF", cbxCTeUF, grdCTeMunicipios, lstCTe);
    tabCTe->setObjectName("tabCTe");
    tabNFe = documentos("Nota Fiscal Eletrônica", "NF-e (10000 no Máximo)", dtm_.tabMDFE_NFE,
                        "cbxNFeUF", cbxNFeUF, grdNFeMunicipios, lstNFe);
    tabNFe->setObjectName("tabNFe");

    tabProduto = new QWidget(pageINFdoc);
    pageINFdoc->addTab(tabProduto, "Produto Predominante");
    auto* fp = formulario(tabProduto);
    // A ComboAoAbrir, so that the handler set below runs each time the list is opened.
    auto* tipoCarga = new ComboAoAbrir(tabProduto);
    tipoCarga->setObjectName("cbxPRED_TIPO_CARGA");
    tipoCarga->addItems({"Granel Sólido", "Granel Líquido", "Frigorificada", "Conteinerizada",
                         "Carga Geral", "Neogranel", "Perigosa Granel Sólido",
                         "Perigosa Granel Líquido", "Perigosa Carga Frigorificada",
                         "Perigosa Conteinerizada", "Perigosa Carga Geral",
                         "Granel Pressurizada"});
    // Opening the list clears the current choice.
    tipoCarga->aoAbrir = [this] {
        // Protegido wraps the work. Nothing happens when the manifest set is closed or empty.
        // Otherwise the row is put into edit when it is not already editing, and PRED_TIPO_CARGA
        // is cleared before the list shows.
        Protegido([this] {
            data::DataSet& mdfe = dtm_.tabMDFE;
            if (!mdfe.active() || mdfe.isEmpty())
                return;
            if (!mdfe.editing())
                mdfe.edit();
            mdfe.field("PRED_TIPO_CARGA").clear();
        });
    };
    cbxPRED_TIPO_CARGA = tipoCarga;
    // Bound without a value list, the same as the emitter type and emission form boxes.
    ui::LigarComboBox(*cbxPRED_TIPO_CARGA, m, "PRED_TIPO_CARGA");
    edtPRED_DESCRICAO = edit(tabProduto, m, "PRED_DESCRICAO");
    edtPRED_CEAN = edit(tabProduto, m, "PRED_CEAN");
    edtPRED_NCM = edit(tabProduto, m, "PRED_NCM");
    edtCEP_CARREGAMENTO = edit(tabProduto, m, "CEP_CARREGAMENTO");
    edtCEP_DESCARREGAMENTO = edit(tabProduto, m, "CEP_DESCARREGAMENTO");
    // Postal codes and NCM are digits: a hyphen or dot typed is dropped.
    for (QLineEdit* e : {edtPRED_NCM, edtCEP_CARREGAMENTO, edtCEP_DESCARREGAMENTO})
        ui::EntradaSomenteDigitos(*e);
    fp->addRow("Tipo da Carga", cbxPRED_TIPO_CARGA);
    fp->addRow("Descrição do Produto", edtPRED_DESCRICAO);
    fp->addRow("CEAN", edtPRED_CEAN);
    fp->addRow("NCM", edtPRED_NCM);
    fp->addRow("CEP Carregamento", edtCEP_CARREGAMENTO);
    fp->addRow("CEP Descarregamento", edtCEP_DESCARREGAMENTO);
}

// Adds the insurance, totals and additional information tabs to pageDefault.
void TfrmMDFEcadastro::montarOutras() {
    data::DataSet& m = dtm_.tabMDFE;
    tabSeguro = new QWidget(pageDefault);
    tabSeguro->setObjectName("tabSeguro");
    pageDefault->addTab(tabSeguro, "Informações de Seguro da Carga");
    // Insurers are edited in their sub-form, so the list has Alterar and no inputs.
    lstSeguros = novaLista(tabSeguro, "Lista de Seguros da Carga", dtm_.tabMDFE_SEGUROS,
                           {{"NOME", "Nome da Seguradora"}, {"CNPJ", "CNPJ"}}, true);
    (new QVBoxLayout(tabSeguro))->addWidget(lstSeguros.grupo);

    tabTotalizadores = new QWidget(pageDefault);
    tabTotalizadores->setObjectName("tabTotalizadores");
    pageDefault->addTab(tabTotalizadores, "Totalizadores");
    auto* g = new QGridLayout(tabTotalizadores);
    auto* totais = new QGroupBox("Totais de Fornecimentos", tabTotalizadores);
    auto* ft = formulario(totais);
    // Amounts shown as ",#0.00" (the field's own parse reads "1.234,50" back).
    for (const char* c : {"TOTF_VLR_TOT_MERCADORIA", "TOTF_PES_BRUTO"}) {
        // prepare and the onGetText assignment come before edit() binds the two inputs below, so
        // those inputs show the formatted text from the start.
        m.prepare();
        m.field(c).onGetText = comMilhar;
    }
    edtTOTF_VLR_TOT_MERCADORIA = edit(totais, m, "TOTF_VLR_TOT_MERCADORIA");
    edtTOTF_PES_BRUTO = edit(totais, m, "TOTF_PES_BRUTO");
    // Bound without a value list. The item texts are as shown, including their spacing.
    cbxTOTF_COD_UNIDADE = combo(totais, "cbxTOTF_COD_UNIDADE", {"KG ", "TON"});
    ui::LigarComboBox(*cbxTOTF_COD_UNIDADE, m, "TOTF_COD_UNIDADE");
    ft->addRow("Valor total da mercadoria transportada*", edtTOTF_VLR_TOT_MERCADORIA);
    ft->addRow("Peso Bruto Total da Carga / Mercadoria Transportada*", edtTOTF_PES_BRUTO);
    ft->addRow("Código da unidade de medida do Peso Bruto da Carga / Marcadoria Transportada*",
               cbxTOTF_COD_UNIDADE);
    g->addWidget(totais, 0, 0, 1, 2);

    // Seals are added from the single input above the list, which is limited by field LACRE.
    lstLacres =
        novaLista(tabTotalizadores, "Lacres", dtm_.tabMDFE_LACRE, {{"LACRE", "Lacre"}}, false);
    edtLacre = entrada(lstLacres.grupo, "edtLacre", dtm_.tabMDFE_LACRE, "LACRE");
    auto* fl = new QFormLayout;
    fl->addRow("Nº Lacre", edtLacre);
    static_cast<QVBoxLayout*>(lstLacres.grupo->layout())->insertLayout(0, fl);
    g->addWidget(lstLacres.grupo, 1, 0);

    lstAutDownload =
        novaLista(tabTotalizadores, "Autorizado para Download do XML do MDF-e",
                  dtm_.tabMDFE_AUT_DOWNLOAD, {{"N_DOC", "Número do CPF ou CNPJ"}}, false);
    // The CPF or CNPJ input is limited by field N_DOC of the download authorisation set. It has no
    // mask, so either document fits.
    edtAutDownload =
        entrada(lstAutDownload.grupo, "edtAutDownload", dtm_.tabMDFE_AUT_DOWNLOAD, "N_DOC");
    auto* fa = new QFormLayout;
    fa->addRow("CPF ou CNPJ", edtAutDownload);
    static_cast<QVBoxLayout*>(lstAutDownload.grupo->layout())->insertLayout(0, fa);
    g->addWidget(lstAutDownload.grupo, 1, 1);
    // Only row 1, holding the two lists, grows with the tab's height.
    g->setRowStretch(1, 1);

    tabInfAdicionais = new QWidget(pageDefault);
    tabInfAdicionais->setObjectName("tabInfAdicionais");
    pageDefault->addTab(tabInfAdicionais, "Informações Adicionais");
    auto* v = new QVBoxLayout(tabInfAdicionais);
    memINF_ADIC_CONTRIBUINTE = new QPlainTextEdit(tabInfAdicionais);
    memINF_ADIC_CONTRIBUINTE->setObjectName("memINF_ADIC_CONTRIBUINTE");
    // Both memos are bound to the manifest and share the tab's height equally, each with a stretch
    // of 1.
    ui::LigarPlainTextEdit(*memINF_ADIC_CONTRIBUINTE, m, "INF_ADIC_CONTRIBUINTE");
    memINF_ADIC_FISCO = new QPlainTextEdit(tabInfAdicionais);
    memINF_ADIC_FISCO->setObjectName("memINF_ADIC_FISCO");
    ui::LigarPlainTextEdit(*memINF_ADIC_FISCO, m, "INF_ADIC_FISCO");
    v->addWidget(
        new QLabel("Informações adocionais de interesse do contribuinte", tabInfAdicionais));
    v->addWidget(memINF_ADIC_CONTRIBUINTE, 1);
    v->addWidget(new QLabel("Informações adocionais de interesse do fisco", tabInfAdicionais));
    v->addWidget(memINF_ADIC_FISCO, 1);
}

} // namespace varmet::screens
