/*
 * Edits one insurance row of the manifest: the insurer and responsible-party fields are bound to
 * tabMDFE_SEGUROS, and the endorsement numbers form a list of tabMDFE_SEGUROS_AVERBACAO rows. A
 * number typed in edtAverbacao becomes a new list row on "Incluir" once the policy row itself has
 * been stored; "Excluir" removes the current list row. A data source on the list keeps the delete
 * button enabled only while there is a row to delete.
 */
#include "screens/mdfe/FrmMDFEsegurosCADASTRO.h"

#include "data/DtmMDFE.h"
#include "ui/DataSetModel.h"
#include "ui/DataSource.h"
#include "ui/LigacaoCampo.h"
#include "ui/MascarasEdit.h"
#include "ui/ValidadoresEntrada.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace varmet::screens {

TfrmMDFEsegurosCADASTRO::TfrmMDFEsegurosCADASTRO(data::TdtmMDFE& dtm, config::Dialogos* dialogos)
    : TfrmMDFESubCadastro(dtm.tabMDFE_SEGUROS, dialogos), dtm_(dtm) {
    setWindowTitle("Seguros");
    data::DataSet& ds = dtm.tabMDFE_SEGUROS;
    auto* v = new QVBoxLayout(tabDefault);
    const auto edit = [&](QWidget* pai, const char* campo) {
        return ui::NovoEditLigado(pai, ds, campo);
    };

    auto* seguradora = new QGroupBox("Informações da Seguradora", tabDefault);
    auto* fs = new QFormLayout(seguradora);
    edtNOME = edit(seguradora, "NOME");
    ui::EntradaMaiuscula(*edtNOME);
    edtAPOLICE = edit(seguradora, "APOLICE");
    edtCNPJ = edit(seguradora, "CNPJ");
    // 18 characters fit a fully masked CNPJ such as "00.000.000/0000-00".
    edtCNPJ->setMaxLength(18);
    ui::LigarMascara(*edtCNPJ, ui::MascaraEdit::CNPJ);
    fs->addRow("Nome da Seguradora*", edtNOME);
    fs->addRow("Número da Apólice*", edtAPOLICE);
    fs->addRow("CNPJ*", edtCNPJ);
    v->addWidget(seguradora);

    auto* responsavel = new QGroupBox("Informações do Responsável pelo Seguro", tabDefault);
    auto* fr = new QFormLayout(responsavel);
    cbxID_RESPONSAVEL = new QComboBox(responsavel);
    cbxID_RESPONSAVEL->setObjectName("cbxID_RESPONSAVEL");
    cbxID_RESPONSAVEL->addItems(
        {"", "Emitente do MDF-e",
         "Responsável pela contratação do serviço de transporte(contratante)"});
    // The blank item stores a null, the issuer stores 0 and the contracting party stores 1.
    ui::LigarComboBox(*cbxID_RESPONSAVEL, ds, "ID_RESPONSAVEL", {std::nullopt, 0, 1});
    edtID_CNPJCPF = edit(responsavel, "ID_CNPJCPF");
    fr->addRow("Responsável pelo Seguro*", cbxID_RESPONSAVEL);
    fr->addRow("Documento", edtID_CNPJCPF);
    v->addWidget(responsavel);

    auto* averbacoes = new QGroupBox("Lista de Números da Averbação", tabDefault);
    auto* va = new QVBoxLayout(averbacoes);
    auto* entrada = new QHBoxLayout;
    edtAverbacao = new QLineEdit(averbacoes);
    edtAverbacao->setObjectName("edtAverbacao");
    // The entry edit takes its length limit from the NAVER field of the endorsement list.
    edtAverbacao->setMaxLength(dtm.tabMDFE_SEGUROS_AVERBACAO.field("NAVER").maxLength());
    btnAverbacaoIncluir = new QPushButton("Incluir", averbacoes);
    btnAverbacaoExcluir = new QPushButton("Excluir", averbacoes);
    entrada->addWidget(edtAverbacao, 1);
    entrada->addWidget(btnAverbacaoIncluir);
    entrada->addWidget(btnAverbacaoExcluir);
    va->addLayout(entrada);
    grdAverbacao = new QTableView(averbacoes);
    ui::LigarGrade(*grdAverbacao, &dtm.tabMDFE_SEGUROS_AVERBACAO,
                   {{"NAVER", "Número do Averbação"}});
    grdAverbacao->horizontalHeader()->setStretchLastSection(true);
    grdAverbacao->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    va->addWidget(grdAverbacao, 1);
    v->addWidget(averbacoes, 1);

    connect(btnAverbacaoIncluir, &QPushButton::clicked, this,
            [this] { Protegido([this] { incluirAverbacao(); }); });
    connect(btnAverbacaoExcluir, &QPushButton::clicked, this,
            [this] { Protegido([this] { excluirAverbacao(); }); });
    // Owned by the form; it only feeds the two signals that update the delete button.
    auto* fonte = new ui::TDataSource(this);
    fonte->setDataSet(&dtm.tabMDFE_SEGUROS_AVERBACAO);
    const auto seguir = [this] {
        const data::DataSet& a = dtm_.tabMDFE_SEGUROS_AVERBACAO;
        btnAverbacaoExcluir->setEnabled(a.active() && !a.isEmpty());
    };
    connect(fonte, &ui::TDataSource::dadosMudaram, this, seguir);
    connect(fonte, &ui::TDataSource::estadoMudou, this, seguir);
    // Run once so the button matches the list as loaded, before any signal fires.
    seguir();
}

void TfrmMDFEsegurosCADASTRO::incluirAverbacao() {
    data::DataSet& s = dtm_.tabMDFE_SEGUROS;
    // The policy is stored first: its endorsements link to it.
    if (s.state() == data::DataSetState::Insert) {
        s.post();
        s.edit();
    }
    // In any state other than Browse or Edit, e.g. an inactive policy, nothing is appended.
    if (s.state() != data::DataSetState::Browse && s.state() != data::DataSetState::Edit)
        return;
    if (edtAverbacao->text().trimmed().isEmpty())
        edtAverbacao->setFocus(Qt::OtherFocusReason);
    data::DataSet& a = dtm_.tabMDFE_SEGUROS_AVERBACAO;
    a.append();
    try {
        // NAVER is filled only when text was typed; the post decides whether a row without it is
        // accepted.
        if (!edtAverbacao->text().isEmpty())
            a.field("NAVER").setString(edtAverbacao->text().toStdString());
        a.post();
    } catch (...) {
        // A failed post removes only the appended row and rethrows to the click handler.
        a.cancel();
        throw;
    }
}

void TfrmMDFEsegurosCADASTRO::excluirAverbacao() {
    data::DataSet& s = dtm_.tabMDFE_SEGUROS;
    // The policy is switched from Browse to Edit before the delete; an inactive or empty list is
    // left as is.
    if (s.state() == data::DataSetState::Browse)
        s.edit();
    data::DataSet& a = dtm_.tabMDFE_SEGUROS_AVERBACAO;
    if (a.active() && !a.isEmpty())
        a.deleteRecord();
}

void TfrmMDFEsegurosCADASTRO::Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    NovoForm<TfrmMDFEsegurosCADASTRO>(dtm.tabMDFE_SEGUROS, dtm, dialogos);
}

void TfrmMDFEsegurosCADASTRO::Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    AlterarForm<TfrmMDFEsegurosCADASTRO>(dtm.tabMDFE_SEGUROS, dtm, dialogos);
}

} // namespace varmet::screens
