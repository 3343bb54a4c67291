/*
 * Edits one freight payment of the manifest: the responsible party, receiving account and contract
 * fields are bound straight to tabMDFE_PAGAMENTO, while the components and instalments are typed
 * into loose edits and added as rows of tabMDFE_PAGAMENTO_COMP and tabMDFE_PAGAMENTO_PRAZO. Every
 * include first stores the payment row (prepararPagamento), then appends, fills and posts the
 * child row through NovaLinha, which drops only that row if anything throws. Deletes put the
 * payment in Edit and remove the current child row. On "Confirmar" the whole set is checked
 * together by data::ConferirPagamento.
 */
#include "screens/mdfe/FrmMDFEpagamentoCADASTRO.h"

#include "data/DtmMDFE.h"
#include "data/RegrasPagamento.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/Decimal.h"
#include "ui/DataSetModel.h"
#include "ui/DataSource.h"
#include "ui/LigacaoCampo.h"
#include "ui/MascarasEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <stdexcept>

namespace varmet::screens {

namespace {

// Builds a read-only grid over a list dataset; every column sizes to its contents, the last also
// stretches to the width, and the row numbers are hidden.
QTableView* Grade(QWidget* pai, data::DataSet& ds, std::vector<ui::ColunaGrade> colunas) {
    auto* g = new QTableView(pai);
    ui::LigarGrade(*g, &ds, std::move(colunas));
    g->horizontalHeader()->setStretchLastSection(true);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->verticalHeader()->setVisible(false);
    return g;
}

// The "Incluir" / "Excluir" row of a list ("btn" + prefix + "Incluir", ...).
std::pair<QPushButton*, QPushButton*> Botoes(QWidget* pai, QVBoxLayout* v, const QString& prefixo) {
    // Object names come out as "btnComponenteIncluir" / "btnComponenteExcluir" for the prefix
    // "Componente".
    auto* h = new QHBoxLayout;
    QPushButton* botoes[2] = {};
    const char* titulos[2] = {"Incluir", "Excluir"};
    for (int i = 0; i < 2; ++i) {
        botoes[i] = new QPushButton(titulos[i], pai);
        botoes[i]->setObjectName("btn" + prefixo + titulos[i]);
        // Without auto-default, a button that has focus is not pressed by Enter in the dialog.
        botoes[i]->setAutoDefault(false);
        h->addWidget(botoes[i]);
    }
    h->addStretch(1);
    v->addLayout(h);
    return {botoes[0], botoes[1]};
}

// A new row of a list, filled and posted; on failure only the new row goes.
void NovaLinha(data::DataSet& lista, const std::function<void(data::DataSet&)>& preencher) {
    // The appended row becomes the dataset's current row, so preencher fills that row through the
    // dataset passed to it.
    lista.append();
    try {
        preencher(lista);
        lista.post();
    } catch (...) {
        // Cancel discards only the appended row, and the rethrow passes the original error on to
        // the caller unchanged.
        lista.cancel();
        throw;
    }
}

// A value typed by the operator ("1.234,50" or "1234.50"); the message names the field.
mdfe::Decimal Valor(const QLineEdit& e, const char* rotulo) {
    // Thousands dots are dropped only when a comma is present: "1.234,50" reaches parse as
    // "1234,50", while "1234.50" has no comma and passes through untouched.
    QString t = e.text().trimmed();
    if (t.contains(',')) t.remove('.');
    const auto v = mdfe::Decimal::parse(t.toStdString());
    // An empty or unparsable text throws, e.g. "Informe o valor do componente.", and NovaLinha
    // then cancels the new row.
    if (!v) throw std::runtime_error(std::string("Informe o ") + rotulo + ".");
    return *v;
}

} // namespace

TfrmMDFEpagamentoCADASTRO::TfrmMDFEpagamentoCADASTRO(data::TdtmMDFE& dtm,
                                                     config::Dialogos* dialogos)
    : TfrmMDFESubCadastro(dtm.tabMDFE_PAGAMENTO, dialogos), dtm_(dtm) {
    setObjectName("frmMDFEpagamentoCADASTRO");
    setWindowTitle("Pagamento do Frete");
    data::DataSet& ds = dtm.tabMDFE_PAGAMENTO;
    auto* v = new QVBoxLayout(tabDefault);
    // Each edit is created already bound to the named field of tabMDFE_PAGAMENTO.
    const auto edit = [&](QWidget* pai, const char* campo) {
        return ui::NovoEditLigado(pai, ds, campo);
    };

    auto* topo = new QHBoxLayout;
    auto* responsavel = new QGroupBox("Responsável pelo Pagamento", tabDefault);
    auto* fr = new QFormLayout(responsavel);
    edtNOME = edit(responsavel, "NOME");
    edtCNPJCPF = edit(responsavel, "CNPJCPF");
    ui::LigarMascara(*edtCNPJCPF, ui::MascaraEdit::CPFCNPJ);
    edtID_ESTRANGEIRO = edit(responsavel, "ID_ESTRANGEIRO");
    fr->addRow("Nome", edtNOME);
    fr->addRow("CPF ou CNPJ*", edtCNPJCPF);
    fr->addRow("Id. do Estrangeiro", edtID_ESTRANGEIRO);
    topo->addWidget(responsavel, 1);

    auto* recebimento = new QGroupBox("Recebimento (banco e agência, instituição ou PIX)", tabDefault);
    auto* fb = new QFormLayout(recebimento);
    edtBANCO = edit(recebimento, "BANCO");
    edtAGENCIA = edit(recebimento, "AGENCIA");
    edtCNPJ_IPEF = edit(recebimento, "CNPJ_IPEF");
    ui::LigarMascara(*edtCNPJ_IPEF, ui::MascaraEdit::CNPJ);
    edtPIX = edit(recebimento, "PIX");
    fb->addRow("Código do Banco", edtBANCO);
    fb->addRow("Código da Agência", edtAGENCIA);
    fb->addRow("CNPJ da Instituição", edtCNPJ_IPEF);
    fb->addRow("Chave PIX", edtPIX);
    topo->addWidget(recebimento, 1);
    v->addLayout(topo);

    auto* contrato = new QGroupBox("Contrato", tabDefault);
    auto* gc = new QGridLayout(contrato);
    edtVALOR_CONTRATO = edit(contrato, "VALOR_CONTRATO");
    cbxID_FORMA_PAGAMENTO = new QComboBox(contrato);
    cbxID_FORMA_PAGAMENTO->setObjectName("cbxID_FORMA_PAGAMENTO");
    cbxID_FORMA_PAGAMENTO->addItems({"Pagamento à Vista", "Pagamento a Prazo"});
    // Bound without a value list, so the stored value follows the item's position in the list
    // above.
    ui::LigarComboBox(*cbxID_FORMA_PAGAMENTO, ds, "ID_FORMA_PAGAMENTO");
    chkALTO_DESEMPENHO = new QCheckBox("Transporte de alto desempenho", contrato);
    chkALTO_DESEMPENHO->setObjectName("chkALTO_DESEMPENHO");
    ui::LigarCheckBox(*chkALTO_DESEMPENHO, ds, "ALTO_DESEMPENHO");
    edtVALOR_ADIANTAMENTO = edit(contrato, "VALOR_ADIANTAMENTO");
    chkANTECIPA_ADIANTAMENTO = new QCheckBox("Permite antecipar o adiantamento", contrato);
    chkANTECIPA_ADIANTAMENTO->setObjectName("chkANTECIPA_ADIANTAMENTO");
    ui::LigarCheckBox(*chkANTECIPA_ADIANTAMENTO, ds, "ANTECIPA_ADIANTAMENTO");
    cbxID_TIPO_ANTECIPACAO = new QComboBox(contrato);
    cbxID_TIPO_ANTECIPACAO->setObjectName("cbxID_TIPO_ANTECIPACAO");
    cbxID_TIPO_ANTECIPACAO->addItems({"", "Não permite antecipar", "Permite antecipar",
                                      "Permite antecipar com confirmação"});
    // The blank item stores a null; the others store 0, 1 and 2, e.g. "Permite antecipar" stores
    // 1.
    ui::LigarComboBox(*cbxID_TIPO_ANTECIPACAO, ds, "ID_TIPO_ANTECIPACAO",
                      {std::nullopt, 0, 1, 2});
    const auto rotulo = [&](const char* t) { return new QLabel(QString::fromUtf8(t), contrato); };
    gc->addWidget(rotulo("Valor do Contrato*"), 0, 0);
    gc->addWidget(edtVALOR_CONTRATO, 0, 1);
    gc->addWidget(rotulo("Forma de Pagamento*"), 0, 2);
    gc->addWidget(cbxID_FORMA_PAGAMENTO, 0, 3);
    gc->addWidget(chkALTO_DESEMPENHO, 0, 4);
    gc->addWidget(rotulo("Valor do Adiantamento"), 1, 0);
    gc->addWidget(edtVALOR_ADIANTAMENTO, 1, 1);
    gc->addWidget(rotulo("Antecipação das Parcelas"), 1, 2);
    gc->addWidget(cbxID_TIPO_ANTECIPACAO, 1, 3);
    gc->addWidget(chkANTECIPA_ADIANTAMENTO, 1, 4);
    v->addWidget(contrato);

    auto* listas = new QHBoxLayout;
    auto* componentes = new QGroupBox("Componentes do Pagamento", tabDefault);
    auto* vc = new QVBoxLayout(componentes);
    auto* ec = new QGridLayout;
    cbxComponenteTipo = new QComboBox(componentes);
    cbxComponenteTipo->setObjectName("cbxComponenteTipo");
    // The component type is saved as this list's position (incluirComponente writes currentIndex
    // to ID_TIPO), so the order of these five entries decides the stored codes.
    for (mdfe::TComp c : {mdfe::TComp::tcValePedagio, mdfe::TComp::tcImpostos,
                          mdfe::TComp::tcDespesas, mdfe::TComp::tcFrete, mdfe::TComp::tcOutros}) {
        cbxComponenteTipo->addItem(QString::fromStdString(mdfe::Descricao(c)));
    }
    // Index 3 is the fourth entry, tcFrete, so a new component defaults to freight.
    cbxComponenteTipo->setCurrentIndex(3);
    edtComponenteValor = new QLineEdit(componentes);
    edtComponenteValor->setObjectName("edtComponenteValor");
    edtComponenteValor->setMaxLength(18);
    edtComponenteDescricao = new QLineEdit(componentes);
    edtComponenteDescricao->setObjectName("edtComponenteDescricao");
    // The description edit takes its length limit from the DESCRICAO field of the component list.
    edtComponenteDescricao->setMaxLength(
        dtm.tabMDFE_PAGAMENTO_COMP.field("DESCRICAO").maxLength());
    ec->addWidget(new QLabel("Tipo", componentes), 0, 0);
    ec->addWidget(cbxComponenteTipo, 0, 1);
    ec->addWidget(new QLabel("Valor", componentes), 0, 2);
    ec->addWidget(edtComponenteValor, 0, 3);
    ec->addWidget(new QLabel(QString::fromUtf8("Descrição"), componentes), 1, 0);
    ec->addWidget(edtComponenteDescricao, 1, 1, 1, 3);
    vc->addLayout(ec);
    std::tie(btnComponenteIncluir, btnComponenteExcluir) = Botoes(componentes, vc, "Componente");
    grdComponentes = Grade(componentes, dtm.tabMDFE_PAGAMENTO_COMP,
                           {{"ID_TIPO", "Tipo"}, {"VALOR", "Valor"}, {"DESCRICAO", "Descrição"}});
    vc->addWidget(grdComponentes, 1);
    listas->addWidget(componentes, 3);

    auto* parcelas = new QGroupBox("Parcelas (pagamento a prazo)", tabDefault);
    auto* vp = new QVBoxLayout(parcelas);
    auto* ep = new QGridLayout;
    dtpParcelaVencimento = new QDateEdit(QDate::currentDate(), parcelas);
    dtpParcelaVencimento->setObjectName("dtpParcelaVencimento");
    dtpParcelaVencimento->setCalendarPopup(true);
    dtpParcelaVencimento->setDisplayFormat("dd/MM/yyyy");
    edtParcelaValor = new QLineEdit(parcelas);
    edtParcelaValor->setObjectName("edtParcelaValor");
    edtParcelaValor->setMaxLength(18);
    ep->addWidget(new QLabel("Vencimento", parcelas), 0, 0);
    ep->addWidget(dtpParcelaVencimento, 0, 1);
    ep->addWidget(new QLabel("Valor", parcelas), 1, 0);
    ep->addWidget(edtParcelaValor, 1, 1);
    vp->addLayout(ep);
    std::tie(btnParcelaIncluir, btnParcelaExcluir) = Botoes(parcelas, vp, "Parcela");
    grdParcelas = Grade(parcelas, dtm.tabMDFE_PAGAMENTO_PRAZO,
                        {{"PARCELA", "Parcela"}, {"VENCIMENTO", "Vencimento"}, {"VALOR", "Valor"}});
    vp->addWidget(grdParcelas, 1);
    listas->addWidget(parcelas, 2);
    v->addLayout(listas, 1);

    // The include and delete steps can throw (a bad value, a failed post), and each click hands
    // its work to Protegido.
    connect(btnComponenteIncluir, &QPushButton::clicked, this,
            [this] { Protegido([this] { incluirComponente(); }); });
    connect(btnComponenteExcluir, &QPushButton::clicked, this,
            [this] { Protegido([this] { excluir(dtm_.tabMDFE_PAGAMENTO_COMP); }); });
    connect(btnParcelaIncluir, &QPushButton::clicked, this,
            [this] { Protegido([this] { incluirParcela(); }); });
    connect(btnParcelaExcluir, &QPushButton::clicked, this,
            [this] { Protegido([this] { excluir(dtm_.tabMDFE_PAGAMENTO_PRAZO); }); });
    // Instalments are entered only for payment in instalments.
    const auto seguir = [this] {
        // Only the date, the value and the include button follow the payment form; the instalment
        // delete button stays enabled whatever form is chosen.
        const bool aPrazo = cbxID_FORMA_PAGAMENTO->currentIndex() == data::kFormaPagamentoAPrazo;
        for (QWidget* w : {static_cast<QWidget*>(dtpParcelaVencimento),
                           static_cast<QWidget*>(edtParcelaValor),
                           static_cast<QWidget*>(btnParcelaIncluir)}) {
            w->setEnabled(aPrazo);
        }
    };
    connect(cbxID_FORMA_PAGAMENTO, &QComboBox::currentIndexChanged, this, seguir);
    // Run once so that the loaded row's payment form sets the initial enabled state before any
    // change signal fires.
    seguir();
    resize(900, 640);
}

// A payment still being inserted is posted and reopened for editing, so it is stored before its
// list rows are added. The result is true only in Browse or Edit; in any other state the caller
// adds nothing. An exception from post leaves the function.
bool TfrmMDFEpagamentoCADASTRO::prepararPagamento() {
    data::DataSet& p = dtm_.tabMDFE_PAGAMENTO;
    if (p.state() == data::DataSetState::Insert) {
        p.post();
        p.edit();
    }
    return p.state() == data::DataSetState::Browse || p.state() == data::DataSetState::Edit;
}

void TfrmMDFEpagamentoCADASTRO::incluirComponente() {
    focusNextChild(); // the value being typed reaches its field
    if (!prepararPagamento())
        return;
    NovaLinha(dtm_.tabMDFE_PAGAMENTO_COMP, [this](data::DataSet& c) {
        // ID_TIPO receives the combo position, e.g. the default "frete" entry stores 3.
        c.field("ID_TIPO").setInteger(cbxComponenteTipo->currentIndex());
        // VALOR and DESCRICAO are set only when something was typed; otherwise they stay as the
        // new row has them.
        if (!edtComponenteValor->text().trimmed().isEmpty())
            c.field("VALOR").setValue(Valor(*edtComponenteValor, "valor do componente"));
        const QString descricao = edtComponenteDescricao->text().trimmed();
        if (!descricao.isEmpty())
            c.field("DESCRICAO").setString(descricao.toStdString());
    });
    // The edits are cleared only after a successful post; an error leaves the typed text for
    // correction.
    edtComponenteValor->clear();
    edtComponenteDescricao->clear();
}

void TfrmMDFEpagamentoCADASTRO::incluirParcela() {
    focusNextChild();
    if (!prepararPagamento())
        return;
    NovaLinha(dtm_.tabMDFE_PAGAMENTO_PRAZO, [this](data::DataSet& p) {
        const QDate d = dtpParcelaVencimento->date();
        // Only the calendar day is stored; the DateTime is built from year, month and day alone.
        p.field("VENCIMENTO").setDateTime(mdfe::DateTime::fromParts(d.year(), d.month(), d.day()));
        if (!edtParcelaValor->text().trimmed().isEmpty())
            p.field("VALOR").setValue(Valor(*edtParcelaValor, "valor da parcela"));
    });
    edtParcelaValor->clear();
}

// Shared by both lists. The payment is switched from Browse to Edit before the delete; an inactive
// or empty list leaves nothing to delete and the call does nothing.
void TfrmMDFEpagamentoCADASTRO::excluir(data::DataSet& lista) {
    data::DataSet& p = dtm_.tabMDFE_PAGAMENTO;
    if (p.state() == data::DataSetState::Browse)
        p.edit();
    if (lista.active() && !lista.isEmpty())
        lista.deleteRecord();
}

// Always returns true once ConferirPagamento returns, so any rejection of the payment has to reach
// the caller as an exception from that check.
bool TfrmMDFEpagamentoCADASTRO::PodeConfirmar() {
    data::ConferirPagamento(dtm_.tabMDFE_PAGAMENTO, dtm_.tabMDFE_PAGAMENTO_COMP,
                            dtm_.tabMDFE_PAGAMENTO_PRAZO);
    return true;
}

// Both entry points open this form on tabMDFE_PAGAMENTO through the base class templates, Novo for
// a new payment and Alterar for the current one.
void TfrmMDFEpagamentoCADASTRO::Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    NovoForm<TfrmMDFEpagamentoCADASTRO>(dtm.tabMDFE_PAGAMENTO, dtm, dialogos);
}

void TfrmMDFEpagamentoCADASTRO::Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    AlterarForm<TfrmMDFEpagamentoCADASTRO>(dtm.tabMDFE_PAGAMENTO, dtm, dialogos);
}

} // namespace varmet::screens
