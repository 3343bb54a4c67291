/*
 * Builds three dialogs for the trip events of an authorised manifest: adding a driver, adding NF-e
 * documents with their loading and unloading municipalities, and informing the payment of the
 * operation. Each keeps the TdtmMDFE and the authorised XML and is run modally from a static entry
 * point. In Confirmar, each hands what was entered to lifecycle/EventosViagem, and the base
 * Confirmar runs whenever that call returns without throwing. The payment dialog also opens
 * tabMDFE for one manifest in its series when built. On closing, it either keeps what was entered,
 * once the event was sent, or cancels pending edits and rolls the connection back; its destructor
 * then clears the editing series.
 */
#include "screens/mdfe/FrmMDFEeventosViagem.h"

#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "lifecycle/EventosViagem.h"
#include "screens/mdfe/FrmMDFESubCadastro.h"
#include "screens/mdfe/FrmMDFEpagamentoCADASTRO.h"
#include "ui/DataSetModel.h"
#include "ui/MascarasEdit.h"
#include "ui/ValidadoresEntrada.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace varmet::screens {

namespace {

// Returns the panel's vertical layout, creating it on first use, so every group added lands in the
// same column.
QVBoxLayout* Corpo(QWidget* pnlCorpo) {
    if (auto* l = qobject_cast<QVBoxLayout*>(pnlCorpo->layout()))
        return l;
    return new QVBoxLayout(pnlCorpo); // owned by the panel
}

// Buttons are not auto-default, so pressing Enter in a field such as the key edit does not click
// them.
QPushButton* Botao(const char* nome, const char* titulo, QWidget* pai) {
    auto* b = new QPushButton(QString::fromUtf8(titulo), pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

// The municipalities of a state, the IBGE code as each item's data.
void CarregarMunicipios(data::TdtmMDFE& dtm, QComboBox& combo, const QString& uf) {
    // Cleared first so a change of state replaces the list instead of appending to it. A state
    // with no rows leaves the combo empty with current index -1, which incluirNFe rejects.
    combo.clear();
    data::DataSet q(dtm.dtmDefault().cnx_BD, "municipios");
    q.setSql("SELECT ID_CIDADES_IBGE, DESCRICAO FROM CIDADES WHERE ID_CIDADES_UF = :UF "
             "ORDER BY DESCRICAO");
    // The state combo's text is the parameter, compared with CIDADES.ID_CIDADES_UF.
    q.setParam("UF", uf.toStdString());
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        combo.addItem(QString::fromStdString(q.field("DESCRICAO").asString()),
                      q.field("ID_CIDADES_IBGE").asInteger());
    }
}

// A state list and its municipality list, the company's state chosen.
void ParUFMunicipio(data::TdtmMDFE& dtm, QWidget* pai, QComboBox*& uf, QComboBox*& municipio,
                    const char* nomeUF, const char* nomeMunicipio) {
    uf = NovoComboUF(pai, dtm.dtmDefault().cnx_BD);
    uf->setObjectName(nomeUF);
    municipio = new QComboBox(pai);
    municipio->setObjectName(nomeMunicipio);
    // Copied so the lambda holds the combo pointer itself; the connection's context is pai, so it
    // ends when that widget is destroyed.
    QComboBox* m = municipio;
    QObject::connect(uf, &QComboBox::currentTextChanged, pai,
                     [&dtm, m](const QString& texto) { CarregarMunicipios(dtm, *m, texto); });
    // Set after connecting so this change of state fires the handler and loads the municipalities
    // of the company's state.
    uf->setCurrentText(QString::fromStdString(dtm.emitente().ID_UF()));
}

} // namespace

// ---- Incluir Condutor ----

TfrmMDFEincluiCondutor::TfrmMDFEincluiCondutor(data::TdtmMDFE& dtm, std::string xmlAutorizado,
                                               QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dtm.dialogos()), dtm_(dtm), xml_(std::move(xmlAutorizado)) {
    setObjectName("frmMDFEincluiCondutor");
    setWindowTitle("Incluir Condutor");
    auto* grupo = new QGroupBox("Condutor incluído no MDF-e", pnlCorpo);
    auto* f = new QFormLayout(grupo);
    edtNOME = new QLineEdit(grupo);
    edtNOME->setObjectName("edtNOME");
    edtNOME->setMaxLength(60);
    edtCPF = new QLineEdit(grupo);
    edtCPF->setObjectName("edtCPF");
    // Fourteen characters fit a CPF's 11 digits with its three separators.
    edtCPF->setMaxLength(14);
    ui::LigarMascara(*edtCPF, ui::MascaraEdit::CPF);
    f->addRow("Nome*", edtNOME);
    f->addRow("CPF*", edtCPF);
    Corpo(pnlCorpo)->addWidget(grupo);
    resize(480, 160);
}

int TfrmMDFEincluiCondutor::Inclui(data::TdtmMDFE& dtm, const std::string& xmlAutorizado) {
    TfrmMDFEincluiCondutor tela(dtm, xmlAutorizado);
    return tela.exec();
}

void TfrmMDFEincluiCondutor::Confirmar() {
    // Name and CPF go as the edits show them; if IncluirCondutor throws, the base Confirmar below
    // is skipped.
    lifecycle::IncluirCondutor(dtm_, xml_,
                               {edtNOME->text().toStdString(), edtCPF->text().toStdString()});
    ui::TfrmDefaultClean::Confirmar();
}

// ---- Incluir DF-e ----

TfrmMDFEincluiDFe::TfrmMDFEincluiDFe(data::TdtmMDFE& dtm, std::string xmlAutorizado,
                                     QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dtm.dialogos()), dtm_(dtm), xml_(std::move(xmlAutorizado)) {
    setObjectName("frmMDFEincluiDFe");
    setWindowTitle("Incluir DF-e");
    auto* carrega = new QGroupBox("Município de Carregamento", pnlCorpo);
    auto* hc = new QHBoxLayout(carrega);
    // The loading pair sits in its own group; the unloading pair below feeds each row added to
    // grdNFe.
    ParUFMunicipio(dtm, carrega, cbxCarregaUF, cbxCarregaMunicipio, "cbxCarregaUF",
                   "cbxCarregaMunicipio");
    hc->addWidget(new QLabel("UF", carrega));
    hc->addWidget(cbxCarregaUF);
    hc->addWidget(new QLabel(QString::fromUtf8("Município"), carrega));
    hc->addWidget(cbxCarregaMunicipio, 1);

    auto* docs = new QGroupBox("NF-e incluídas", pnlCorpo);
    auto* vd = new QVBoxLayout(docs);
    auto* hd = new QHBoxLayout;
    ParUFMunicipio(dtm, docs, cbxDescargaUF, cbxDescargaMunicipio, "cbxDescargaUF",
                   "cbxDescargaMunicipio");
    hd->addWidget(new QLabel("Descarregamento: UF", docs));
    hd->addWidget(cbxDescargaUF);
    hd->addWidget(cbxDescargaMunicipio, 1);
    vd->addLayout(hd);
    auto* hk = new QHBoxLayout;
    edtChave = new QLineEdit(docs);
    edtChave->setObjectName("edtChave");
    ui::EntradaChaveAcesso(*edtChave);
    btnIncluir = Botao("btnIncluir", "Incluir", docs);
    btnExcluir = Botao("btnExcluir", "Excluir", docs);
    hk->addWidget(new QLabel("Chave de Acesso da NF-e", docs));
    hk->addWidget(edtChave, 1);
    hk->addWidget(btnIncluir);
    hk->addWidget(btnExcluir);
    vd->addLayout(hk);
    // Starts empty with two columns. Column 0 shows "UF - municipality" and keeps the IBGE code
    // under Qt::UserRole; column 1 holds the access key.
    grdNFe = new QTableWidget(0, 2, docs);
    grdNFe->setObjectName("grdNFe");
    grdNFe->setHorizontalHeaderLabels({QString::fromUtf8("Município de Descarregamento"),
                                       "Chave de Acesso"});
    grdNFe->horizontalHeader()->setStretchLastSection(true);
    grdNFe->verticalHeader()->setVisible(false);
    // Cells cannot be edited, so rows change only through Incluir and Excluir.
    grdNFe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNFe->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNFe->setColumnWidth(0, 240);
    vd->addWidget(grdNFe, 1);
    Corpo(pnlCorpo)->addWidget(carrega);
    Corpo(pnlCorpo)->addWidget(docs, 1);

    connect(btnIncluir, &QPushButton::clicked, this, [this] { Protegido([this] { incluirNFe(); }); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no row is current, so Excluir then does nothing.
        if (grdNFe->currentRow() >= 0)
            grdNFe->removeRow(grdNFe->currentRow());
    });
    resize(760, 420);
}

int TfrmMDFEincluiDFe::Inclui(data::TdtmMDFE& dtm, const std::string& xmlAutorizado) {
    TfrmMDFEincluiDFe tela(dtm, xmlAutorizado);
    return tela.exec();
}

void TfrmMDFEincluiDFe::incluirNFe() {
    // Surrounding spaces are dropped. The key is not checked here for length or repetition, so
    // adding the same key twice gives two rows.
    const QString chave = edtChave->text().trimmed();
    if (chave.isEmpty()) {
        edtChave->setFocus(Qt::OtherFocusReason);
        // Thrown after focusing the field so the operator lands on it; nothing is added.
        throw std::runtime_error("Informe a chave de acesso da NF-e.");
    }
    if (cbxDescargaMunicipio->currentIndex() < 0)
        throw std::runtime_error(lifecycle::kMsgMunicipioDescarregamento);
    const int linha = grdNFe->rowCount();
    grdNFe->insertRow(linha);
    // Example: state "SP" and municipality "Campinas" give the cell text "SP - Campinas", with the
    // combo's IBGE code stored beside it.
    auto* municipio = new QTableWidgetItem(cbxDescargaUF->currentText() + " - " +
                                           cbxDescargaMunicipio->currentText());
    municipio->setData(Qt::UserRole, cbxDescargaMunicipio->currentData());
    grdNFe->setItem(linha, 0, municipio);
    grdNFe->setItem(linha, 1, new QTableWidgetItem(chave));
    // Cleared and refocused so the next key can be typed at once.
    edtChave->clear();
    edtChave->setFocus(Qt::OtherFocusReason);
}

void TfrmMDFEincluiDFe::Confirmar() {
    lifecycle::InclusaoDFe dados;
    // With an empty municipality list, currentData is invalid and toInt yields 0, which is sent as
    // is.
    dados.cMunCarrega = cbxCarregaMunicipio->currentData().toInt();
    // Documents follow grid order; an empty grid sends an empty list.
    for (int i = 0; i < grdNFe->rowCount(); ++i) {
        dados.documentos.push_back({grdNFe->item(i, 0)->data(Qt::UserRole).toInt(),
                                    grdNFe->item(i, 1)->text().toStdString()});
    }
    lifecycle::IncluirDFe(dtm_, xml_, dados);
    ui::TfrmDefaultClean::Confirmar();
}

// ---- Pagamento da Operação ----

TfrmMDFEpagamentoOperacao::TfrmMDFEpagamentoOperacao(data::TdtmMDFE& dtm,
                                                     std::string xmlAutorizado, int idMdfe,
                                                     int idSerie, QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dtm.dialogos()), dtm_(dtm), xml_(std::move(xmlAutorizado)) {
    setObjectName("frmMDFEpagamentoOperacao");
    setWindowTitle("Pagamento da Operação");
    // Closed first so the new series and ID_MDFE parameter take effect when it reopens.
    dtm.tabMDFE.close();
    dtm.SetSerieEdicao(idSerie);
    dtm.tabMDFE.setParam("ID_MDFE", idMdfe);
    dtm.tabMDFE.open();

    auto* viagens = new QGroupBox("Viagens", pnlCorpo);
    auto* hv = new QHBoxLayout(viagens);
    spnQtdViagens = new QSpinBox(viagens);
    spnQtdViagens->setObjectName("spnQtdViagens");
    spnNroViagem = new QSpinBox(viagens);
    spnNroViagem->setObjectName("spnNroViagem");
    // Both range over 1..99999 and start at 1. Nothing ties the trip number to the count, so trip
    // 5 of 3 passes to lifecycle unchanged.
    for (QSpinBox* s : {spnQtdViagens, spnNroViagem}) {
        s->setRange(1, 99999);
        s->setValue(1);
    }
    hv->addWidget(new QLabel("Quantidade de viagens*", viagens));
    hv->addWidget(spnQtdViagens);
    hv->addWidget(new QLabel(QString::fromUtf8("Número desta viagem*"), viagens));
    hv->addWidget(spnNroViagem);
    hv->addStretch(1);

    auto* pagamentos = new QGroupBox("Pagamentos do Frete", pnlCorpo);
    auto* vp = new QVBoxLayout(pagamentos);
    auto* bp = new QHBoxLayout;
    btnPagamentoIncluir = Botao("btnPagamentoIncluir", "Incluir", pagamentos);
    btnPagamentoAlterar = Botao("btnPagamentoAlterar", "Alterar", pagamentos);
    btnPagamentoExcluir = Botao("btnPagamentoExcluir", "Excluir", pagamentos);
    for (QPushButton* b : {btnPagamentoIncluir, btnPagamentoAlterar, btnPagamentoExcluir})
        bp->addWidget(b);
    bp->addStretch(1);
    vp->addLayout(bp);
    grdPagamentos = new QTableView(pagamentos);
    grdPagamentos->setObjectName("grdPagamentos");
    ui::LigarGrade(*grdPagamentos, &dtm.tabMDFE_PAGAMENTO,
                   {{"NOME", "Responsável pelo Pagamento"},
                    {"CNPJCPF", "CPF/CNPJ"},
                    {"VALOR_CONTRATO", "Valor do Contrato"},
                    {"ID_FORMA_PAGAMENTO", "Forma"}});
    grdPagamentos->horizontalHeader()->setStretchLastSection(true);
    grdPagamentos->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdPagamentos->verticalHeader()->setVisible(false);
    vp->addWidget(grdPagamentos, 1);
    Corpo(pnlCorpo)->addWidget(viagens);
    Corpo(pnlCorpo)->addWidget(pagamentos, 1);

    // The dialogs pointer is copied into the handlers, which outlive this constructor.
    config::Dialogos* d = &dtm.dialogos();
    connect(btnPagamentoIncluir, &QPushButton::clicked, this, [this, d] {
        Protegido([this, d] { TfrmMDFEpagamentoCADASTRO::Novo(dtm_, d); });
    });
    connect(btnPagamentoAlterar, &QPushButton::clicked, this, [this, d] {
        Protegido([this, d] {
            // Alterar and Excluir do nothing on an empty payment set.
            if (!dtm_.tabMDFE_PAGAMENTO.isEmpty())
                TfrmMDFEpagamentoCADASTRO::Alterar(dtm_, d);
        });
    });
    connect(btnPagamentoExcluir, &QPushButton::clicked, this, [this] {
        Protegido([this] {
            if (!dtm_.tabMDFE_PAGAMENTO.isEmpty())
                dtm_.tabMDFE_PAGAMENTO.deleteRecord();
        });
    });
    resize(760, 420);
}

// Undoes the constructor's SetSerieEdicao. In Informa this runs after exec has returned and done
// has already closed tabMDFE.
TfrmMDFEpagamentoOperacao::~TfrmMDFEpagamentoOperacao() {
    dtm_.SetSerieEdicao(std::nullopt);
}

int TfrmMDFEpagamentoOperacao::Informa(data::TdtmMDFE& dtm, const std::string& xmlAutorizado,
                                       int idMdfe, int idSerie) {
    TfrmMDFEpagamentoOperacao tela(dtm, xmlAutorizado, idMdfe, idSerie);
    return tela.exec();
}

void TfrmMDFEpagamentoOperacao::Confirmar() {
    lifecycle::InformarPagamento(dtm_, xml_, {spnQtdViagens->value(), spnNroViagem->value()});
    // Set only after InformarPagamento returns; a throw leaves it false, so done still discards
    // the entries.
    registrado_ = true;
    ui::TfrmDefaultClean::Confirmar();
}

// Runs on every close, accepted or not. Without a sent event, any of the prazo, comp and payment
// sets still editing is cancelled and the connection's RollbackRetaining is called. tabMDFE is
// closed in either case before the base finishes the dialog.
void TfrmMDFEpagamentoOperacao::done(int resultado) {
    if (!registrado_) {
        for (data::DataSet* ds : {&dtm_.tabMDFE_PAGAMENTO_PRAZO, &dtm_.tabMDFE_PAGAMENTO_COMP,
                                  &dtm_.tabMDFE_PAGAMENTO}) {
            if (ds->editing()) ds->cancel();
        }
        dtm_.dtmDefault().cnx_BD.RollbackRetaining();
    }
    dtm_.tabMDFE.close();
    ui::TfrmDefaultClean::done(resultado);
}

} // namespace varmet::screens
