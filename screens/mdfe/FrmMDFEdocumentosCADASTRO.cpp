/*
 * Builds the three nested edit forms of a manifest's documents (document, transport unit, cargo
 * unit), each bound to one data set of a FamiliaDocumento, and the static entry points that open
 * them. FamiliaCTe and FamiliaNFe pick either the CT-e or the NF-e sets from the data module, so
 * one set of form code serves both. Each level's constructor lays out its fields and child lists
 * through novaLista and opens the next level through that level's Novo or Alterar. Before a child
 * row is added, postarSeNovo posts the level's own row if it is still being inserted. Each level's
 * Atualizar, called by the lists whenever a child set changes, decides which of its identifying
 * box and confirm button stay enabled.
 */
#include "screens/mdfe/FrmMDFEdocumentosCADASTRO.h"

#include "data/DtmMDFE.h"
#include "ui/DataSetModel.h"
#include "ui/DataSource.h"
#include "ui/LigacaoCampo.h"
#include "ui/ValidadoresEntrada.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace varmet::screens {

// The returned pointers address sets inside d, so d must outlive every form opened with this
// family; cte true selects the CT-e captions and the CT-e rules of the transport-unit form.
FamiliaDocumento FamiliaCTe(data::TdtmMDFE& d) {
    return {true,
            &d.tabMDFE_CTE,
            &d.tabMDFE_CTE_UNIDTRANS,
            &d.tabMDFE_CTE_UNIDTRANS_LACRE,
            &d.tabMDFE_CTE_CARGTRANS,
            &d.tabMDFE_CTE_CARGTRANS_LACRE,
            "CT-e"};
}

FamiliaDocumento FamiliaNFe(data::TdtmMDFE& d) {
    return {false,
            &d.tabMDFE_NFE,
            &d.tabMDFE_NFE_UNIDTRANS,
            &d.tabMDFE_NFE_UNIDTRANS_LACRE,
            &d.tabMDFE_NFE_CARGTRANS,
            &d.tabMDFE_NFE_CARGTRANS_LACRE,
            "NF-e"};
}

namespace {

// Names the box after the field, e.g. campo "ID_CHAVE" gives "edtID_CHAVE", and binds it to that
// field of ds.
QLineEdit* edit(QWidget* pai, data::DataSet& ds, const char* campo) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString("edt") + campo);
    ui::LigarEdit(*e, ds, campo);
    return e;
}

} // namespace

// ---- common ----

TfrmMDFEdocNivel::TfrmMDFEdocNivel(const FamiliaDocumento& familia, data::DataSet& ds,
                                   config::Dialogos* dialogos)
    : TfrmMDFESubCadastro(ds, dialogos), familia_(familia) {
    btnCancelar->setText("Retornar");
    CancelarEdicao = false; // "Retornar" undoes only a row still being inserted
}

// Marks the level as being altered (1); every Atualizar override below reads FOperacaoNivel, and
// the document, CT-e transport-unit and cargo-unit levels keep confirm and the identifying box off
// while it is 1. edtIdentificador is null until a subclass constructor sets it, hence the check.
void TfrmMDFEdocNivel::AoAlterar() {
    FOperacaoNivel = 1;
    btnConfirmar->setEnabled(false);
    if (edtIdentificador)
        edtIdentificador->setEnabled(false);
}

// Builds a titled group holding a button bar over a grid bound to ds with the given field/caption
// columns. lacres adds a seal-number box whose length follows the ID_LACRE field; comAlterar adds
// an Alterar button, which is null otherwise. Only Excluir is wired here; callers connect Incluir
// and Alterar.
ListaSubForm TfrmMDFEdocNivel::novaLista(QWidget* pai, const QString& titulo, data::DataSet& ds,
                                         std::vector<std::pair<std::string, std::string>> colunas,
                                         bool lacres, bool comAlterar) {
    ListaSubForm l;
    l.grupo = new QGroupBox(titulo, pai);
    auto* v = new QVBoxLayout(l.grupo);
    auto* barra = new QHBoxLayout;
    if (lacres) {
        l.edtLacre = new QLineEdit(l.grupo);
        l.edtLacre->setObjectName("edtLacre");
        l.edtLacre->setMaxLength(ds.field("ID_LACRE").maxLength());
        barra->addWidget(new QLabel("Nº Lacre", l.grupo));
        barra->addWidget(l.edtLacre, 1);
    }
    l.btnIncluir = new QPushButton("Incluir", l.grupo);
    barra->addWidget(l.btnIncluir);
    if (comAlterar) {
        l.btnAlterar = new QPushButton("Alterar", l.grupo);
        barra->addWidget(l.btnAlterar);
    }
    l.btnExcluir = new QPushButton("Excluir", l.grupo);
    barra->addWidget(l.btnExcluir);
    // The seal box already takes the spare width with stretch 1, so the stretch is added only when
    // there is no box.
    if (!lacres)
        barra->addStretch(1);
    v->addLayout(barra);
    l.grade = new QTableView(l.grupo);
    std::vector<ui::ColunaGrade> cols;
    for (auto& [campo, t] : colunas)
        cols.push_back({campo, t});
    ui::LigarGrade(*l.grade, &ds, std::move(cols));
    l.grade->horizontalHeader()->setStretchLastSection(true);
    l.grade->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    l.grade->verticalHeader()->setVisible(false);
    v->addWidget(l.grade, 1);

    // The set is captured by pointer so the lambdas can still reach it after this call returns.
    data::DataSet* conjunto = &ds;
    connect(l.btnExcluir, &QPushButton::clicked, this,
            [this, conjunto] { Protegido([this, conjunto] { excluir(*conjunto); }); });
    auto* fonte = new ui::TDataSource(this);
    fonte->setDataSet(&ds);
    QPushButton* alterar = l.btnAlterar;
    QPushButton* excluirBtn = l.btnExcluir;
    // Runs on every data or state change of the child set: e.g. deleting its last row makes linhas
    // false, disabling Alterar and Excluir, and Atualizar then re-applies the level's rules, so
    // the document form re-enables its key box once its last transport unit is gone in new mode.
    const auto seguir = [this, conjunto, alterar, excluirBtn] {
        const bool linhas = conjunto->active() && !conjunto->isEmpty();
        if (alterar)
            alterar->setEnabled(linhas);
        excluirBtn->setEnabled(linhas);
        Atualizar();
    };
    connect(fonte, &ui::TDataSource::dadosMudaram, this, seguir);
    connect(fonte, &ui::TDataSource::estadoMudou, this, seguir);
    // Sets the same initial button state that seguir would, for the set as it stands before any
    // change arrives.
    const bool linhas = ds.active() && !ds.isEmpty();
    if (l.btnAlterar)
        l.btnAlterar->setEnabled(linhas);
    l.btnExcluir->setEnabled(linhas);
    return l;
}

// Only a row in Insert state is posted; a row in edit or browse state is left as it is.
void TfrmMDFEdocNivel::postarSeNovo() {
    if (Conjunto().state() == data::DataSetState::Insert)
        Conjunto().post();
}

// The parent row is posted before the number is checked, so even an empty or whitespace-only entry
// stores a newly inserted parent; an empty entry then only returns focus to the box.
void TfrmMDFEdocNivel::incluirLacre(ListaSubForm& lista, data::DataSet& lacres) {
    postarSeNovo();
    const QString numero = lista.edtLacre->text().trimmed();
    if (numero.isEmpty()) {
        lista.edtLacre->setFocus(Qt::OtherFocusReason);
        return;
    }
    lacres.append();
    // On a failing field write or post the appended seal row is cancelled so the set leaves insert
    // state, then the exception goes on to the caller; the box is cleared only after a successful
    // post.
    try {
        lacres.field("ID_LACRE").setString(numero.toStdString());
        lacres.post();
    } catch (...) {
        lacres.cancel();
        throw;
    }
    lista.edtLacre->clear();
}

// Does nothing on an inactive or empty set.
void TfrmMDFEdocNivel::excluir(data::DataSet& ds) {
    if (ds.active() && !ds.isEmpty())
        ds.deleteRecord();
}

// ---- document ----

TfrmMDFEdocumentoCADASTRO::TfrmMDFEdocumentoCADASTRO(const FamiliaDocumento& f,
                                                     config::Dialogos* dialogos)
    : TfrmMDFEdocNivel(f, *f.documento, dialogos) {
    setWindowTitle(f.cte ? "Conhecimento de Transporte Eletrônico - CT-e"
                         : "Nota Fiscal Eletrônica - NF-e");
    data::DataSet& ds = *f.documento;
    auto* v = new QVBoxLayout(tabDefault);
    auto* grupo = new QGroupBox(
        f.cte ? "Conhecimento de Transporte (CT-e)" : "Nota Fiscal Eletrônica", tabDefault);
    auto* fg = new QFormLayout(grupo);
    edtID_CHAVE = edit(grupo, ds, "ID_CHAVE");
    ui::EntradaChaveAcesso(*edtID_CHAVE);
    // Makes the access key the box that AoAlterar disables.
    edtIdentificador = edtID_CHAVE;
    edtMunicipio = edit(grupo, ds, "lookCIDADE");
    // The municipality comes from a lookup field and is shown read-only.
    edtMunicipio->setEnabled(false);
    chkID_IND_REENTREGA = new QCheckBox("Indicador de Reentrega", grupo);
    chkID_IND_REENTREGA->setObjectName("chkID_IND_REENTREGA");
    ui::LigarCheckBox(*chkID_IND_REENTREGA, ds, "ID_IND_REENTREGA");
    fg->addRow("Chave de Acesso*", edtID_CHAVE);
    fg->addRow("Município de descarramento", edtMunicipio);
    fg->addRow(chkID_IND_REENTREGA);
    v->addWidget(grupo);
    auto* paginas = new QTabWidget(tabDefault);
    auto* p = new QWidget(paginas);
    paginas->addTab(p, "Unidades de Transporte");
    lstUnidTrans = novaLista(
        p, "", *f.unidTrans,
        {{"ID_IDENTIFICACAO", "Identificação"}, {"QUANTIDADE", "Quantidade Rateada"}}, false, true);
    (new QVBoxLayout(p))->addWidget(lstUnidTrans.grupo);
    v->addWidget(paginas, 1);

    // The document row is posted first so the new transport unit is added under a stored document.
    connect(lstUnidTrans.btnIncluir, &QPushButton::clicked, this, [this] {
        Protegido([this] {
            postarSeNovo();
            TfrmMDFEunidTransporteCADASTRO::Novo(familia_, this->dialogos());
        });
    });
    connect(lstUnidTrans.btnAlterar, &QPushButton::clicked, this, [this] {
        Protegido([this] { TfrmMDFEunidTransporteCADASTRO::Alterar(familia_, this->dialogos()); });
    });
    // Applies the enabling rules once all widgets exist, since Atualizar reads edtID_CHAVE.
    Atualizar();
}

void TfrmMDFEdocumentoCADASTRO::Atualizar() {
    // The key and confirm stay open only in new mode with no transport units: after the first unit
    // is added both lock.
    const bool livre = FOperacaoNivel == 0 && familia_.unidTrans->isEmpty();
    btnConfirmar->setEnabled(livre);
    edtID_CHAVE->setEnabled(livre);
}

// Opens the form through NovoForm on the document set, passing the family and dialogs on.
void TfrmMDFEdocumentoCADASTRO::Novo(const FamiliaDocumento& f, config::Dialogos* d) {
    NovoForm<TfrmMDFEdocumentoCADASTRO>(*f.documento, f, d);
}

void TfrmMDFEdocumentoCADASTRO::Alterar(const FamiliaDocumento& f, config::Dialogos* d) {
    AlterarForm<TfrmMDFEdocumentoCADASTRO>(*f.documento, f, d);
}

// ---- transport unit ----

TfrmMDFEunidTransporteCADASTRO::TfrmMDFEunidTransporteCADASTRO(const FamiliaDocumento& f,
                                                               config::Dialogos* dialogos)
    : TfrmMDFEdocNivel(f, *f.unidTrans, dialogos) {
    setWindowTitle("Unidade de Transporte");
    data::DataSet& ds = *f.unidTrans;
    auto* v = new QVBoxLayout(tabDefault);
    auto* grupo = new QGroupBox(f.sigla + " - Unidades de Transporte", tabDefault);
    auto* fg = new QFormLayout(grupo);
    edtID_IDENTIFICACAO = edit(grupo, ds, "ID_IDENTIFICACAO");
    ui::EntradaAlfanumerica(*edtID_IDENTIFICACAO);
    edtIdentificador = edtID_IDENTIFICACAO;
    cbxID_TIPO = new QComboBox(grupo);
    cbxID_TIPO->setObjectName("cbxID_TIPO");
    cbxID_TIPO->addItems({"Rodoviário Tração", "Rodoviário Reboque", "Navio", "Balsa", "Aeronave",
                          "Vagão", "Outros", ""});
    // The value list lines up with the items: "Navio" at position 2 pairs with 2, and the trailing
    // empty item pairs with no value.
    ui::LigarComboBox(*cbxID_TIPO, ds, "ID_TIPO", {0, 1, 2, 3, 4, 5, 6, std::nullopt});
    edtQUANTIDADE = edit(grupo, ds, "QUANTIDADE");
    fg->addRow("Identificação", edtID_IDENTIFICACAO);
    fg->addRow("Tipo*", cbxID_TIPO);
    fg->addRow("Quantidade Rateada", edtQUANTIDADE);
    v->addWidget(grupo);
    lstLacres =
        novaLista(tabDefault, "Lacres", *f.unidTransLacre, {{"ID_LACRE", "Lacre"}}, true, false);
    v->addWidget(lstLacres.grupo, 1);
    lstCargTrans = novaLista(
        tabDefault, f.sigla + " - Unidades de Carga", *f.cargTrans,
        {{"ID_IDENTIFICADOR", "Identificação"}, {"QUANTIDADE", "Quantidade Rateada"}}, false, true);
    v->addWidget(lstCargTrans.grupo, 1);

    // For a CT-e the confirm button is turned on after a seal is stored, after any Atualizar run
    // triggered by the post.
    connect(lstLacres.btnIncluir, &QPushButton::clicked, this, [this] {
        Protegido([this] {
            incluirLacre(lstLacres, *familia_.unidTransLacre);
            if (familia_.cte)
                btnConfirmar->setEnabled(true);
        });
    });
    // Posts the transport unit first so the cargo unit is added under a stored row.
    connect(lstCargTrans.btnIncluir, &QPushButton::clicked, this, [this] {
        Protegido([this] {
            postarSeNovo();
            TfrmMDFEunidCargaCADASTRO::Novo(familia_, this->dialogos());
        });
    });
    connect(lstCargTrans.btnAlterar, &QPushButton::clicked, this, [this] {
        Protegido([this] { TfrmMDFEunidCargaCADASTRO::Alterar(familia_, this->dialogos()); });
    });
    Atualizar();
}

// CT-e: confirm and identification lock in alter mode or once any cargo unit exists. NF-e: confirm
// is left untouched and the identification box is enabled exactly while both the cargo-unit and
// seal lists are empty, regardless of FOperacaoNivel.
void TfrmMDFEunidTransporteCADASTRO::Atualizar() {
    if (familia_.cte) {
        const bool livre = FOperacaoNivel == 0 && familia_.cargTrans->isEmpty();
        btnConfirmar->setEnabled(livre);
        edtID_IDENTIFICACAO->setEnabled(livre);
    } else {
        edtID_IDENTIFICACAO->setEnabled(familia_.cargTrans->isEmpty() &&
                                        familia_.unidTransLacre->isEmpty());
    }
}

void TfrmMDFEunidTransporteCADASTRO::Novo(const FamiliaDocumento& f, config::Dialogos* d) {
    NovoForm<TfrmMDFEunidTransporteCADASTRO>(*f.unidTrans, f, d);
}

void TfrmMDFEunidTransporteCADASTRO::Alterar(const FamiliaDocumento& f, config::Dialogos* d) {
    AlterarForm<TfrmMDFEunidTransporteCADASTRO>(*f.unidTrans, f, d);
}

// ---- cargo unit ----

TfrmMDFEunidCargaCADASTRO::TfrmMDFEunidCargaCADASTRO(const FamiliaDocumento& f,
                                                     config::Dialogos* dialogos)
    : TfrmMDFEdocNivel(f, *f.cargTrans, dialogos) {
    setWindowTitle("Unidades de Carga");
    data::DataSet& ds = *f.cargTrans;
    auto* v = new QVBoxLayout(tabDefault);
    auto* grupo = new QGroupBox(f.sigla + " - Unidade de Carga", tabDefault);
    auto* fg = new QFormLayout(grupo);
    edtID_IDENTIFICADOR = edit(grupo, ds, "ID_IDENTIFICADOR");
    ui::EntradaAlfanumerica(*edtID_IDENTIFICADOR); // a container code such as ABCU1234567
    edtIdentificador = edtID_IDENTIFICADOR;
    cbxID_TIPO = new QComboBox(grupo);
    cbxID_TIPO->setObjectName("cbxID_TIPO");
    cbxID_TIPO->addItems({"Container", "ULD", "Pallet", "Outros"});
    // Unlike the transport-unit type, no value list is passed for the four items.
    ui::LigarComboBox(*cbxID_TIPO, ds, "ID_TIPO");
    edtQUANTIDADE = edit(grupo, ds, "QUANTIDADE");
    fg->addRow("Identificação", edtID_IDENTIFICADOR);
    fg->addRow("Tipo*", cbxID_TIPO);
    fg->addRow("Quantidade Rateada", edtQUANTIDADE);
    v->addWidget(grupo);
    lstLacres =
        novaLista(tabDefault, "Lacres", *f.cargTransLacre, {{"ID_LACRE", "Lacre"}}, true, false);
    v->addWidget(lstLacres.grupo, 1);
    // Seals here leave the confirm button to Atualizar.
    connect(lstLacres.btnIncluir, &QPushButton::clicked, this,
            [this] { Protegido([this] { incluirLacre(lstLacres, *familia_.cargTransLacre); }); });
    Atualizar();
}

void TfrmMDFEunidCargaCADASTRO::Atualizar() {
    // Confirm and identifier lock in alter mode or once the cargo unit has any seal.
    const bool livre = FOperacaoNivel == 0 && familia_.cargTransLacre->isEmpty();
    btnConfirmar->setEnabled(livre);
    edtID_IDENTIFICADOR->setEnabled(livre);
}

void TfrmMDFEunidCargaCADASTRO::Novo(const FamiliaDocumento& f, config::Dialogos* d) {
    NovoForm<TfrmMDFEunidCargaCADASTRO>(*f.cargTrans, f, d);
}

void TfrmMDFEunidCargaCADASTRO::Alterar(const FamiliaDocumento& f, config::Dialogos* d) {
    AlterarForm<TfrmMDFEunidCargaCADASTRO>(*f.cargTrans, f, d);
}

// ---- by the callers' names ----

void TfrmMDFEcteCADASTRO::Novo(data::TdtmMDFE& dtm, config::Dialogos* d) {
    // These wrappers pick the CT-e or NF-e sets of dtm and open the document form in new or alter
    // mode.
    TfrmMDFEdocumentoCADASTRO::Novo(FamiliaCTe(dtm), d);
}
void TfrmMDFEcteCADASTRO::Alterar(data::TdtmMDFE& dtm, config::Dialogos* d) {
    TfrmMDFEdocumentoCADASTRO::Alterar(FamiliaCTe(dtm), d);
}
void TfrmMDFEnfeCADASTRO::Novo(data::TdtmMDFE& dtm, config::Dialogos* d) {
    TfrmMDFEdocumentoCADASTRO::Novo(FamiliaNFe(dtm), d);
}
void TfrmMDFEnfeCADASTRO::Alterar(data::TdtmMDFE& dtm, config::Dialogos* d) {
    TfrmMDFEdocumentoCADASTRO::Alterar(FamiliaNFe(dtm), d);
}

} // namespace varmet::screens
