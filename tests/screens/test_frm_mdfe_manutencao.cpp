#include "TelaMDFETeste.h"

#include "config/ConfigINI.h"
#include "data/Command.h"
#include "data/DataSet.h"
#include "lifecycle/Manutencao.h"
#include "lifecycle/Eventos.h"
#include "screens/mdfe/FrmMDFEcadastro.h"
#include "screens/mdfe/FrmMDFEeventos.h"
#include "screens/mdfe/FrmMDFEmanutencao.h"
#include "tests/lifecycle/BancoManifestos.h"
#include "ui/DataSetModel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <map>

using namespace varmet;
using namespace varmet::testing;
using screens::TfrmMDFEcadastro;
using screens::TfrmMDFEmanutencao;

namespace {

class ManutencaoMDFE : public ::testing::Test {
protected:
    int manifesto(const char* situacao, int serie = 1) {
        return b_.novo({{"ID_SITUACAO", std::string(situacao)}, {"ID_SERIE", serie}});
    }
    void abrirLista() {
        b_.gravar();
        pnlMaster_.resize(1200, 500);
        pnlMaster_.show();
        lista_ = static_cast<TfrmMDFEmanutencao*>(ui::TfrmDefaultConsulta::Manutencao(
            [this] {
                return std::make_unique<TfrmMDFEmanutencao>(b_.dtmDefault(), b_.dtm(),
                                                            b_.dialogos());
            },
            &pnlMaster_));
        ASSERT_TRUE(lista_);
    }
    // The object names of the row commands that are enabled.
    std::string habilitados() const {
        std::string r;
        for (QPushButton* b :
             {lista_->btnAlterar, lista_->btnDeletar, lista_->btnMDFEenviar,
              lista_->btnMDFEcancelar, lista_->btnMDFEencerrar, lista_->btnMDFEvisualizar,
              lista_->btnMDFEimprimir, lista_->btnMDFEconsultar, lista_->btnMDFEpdfEXPORT,
              lista_->btnMDFExmlEXPORT}) {
            if (b->isEnabled()) r += (r.empty() ? "" : " ") + b->objectName().toStdString();
        }
        return r;
    }

    BancoManifestos b_;
    QWidget pnlMaster_;
    QPointer<TfrmMDFEmanutencao> lista_;
};

// The company's manifests, newest first, with their situation texts; the default manifest
// (series 10000) is not listed; the commands follow each row's situation.
TEST_F(ManutencaoMDFE, ListsTheManifestsAndEnablesCommandsBySituation) {
    std::map<int, std::string> situacao;
    for (const char* s : {"A", "E", "C", "D", "F"}) situacao[manifesto(s)] = s;
    // Open, with the key an attempt to send it left: the authority may hold it.
    situacao[b_.novo({{"ID_SITUACAO", std::string("A")},
                      {"XML_CHAVE", std::string(44, '3')}})] = "A com chave";
    manifesto("A", 10000);
    abrirLista();

    EXPECT_EQ(lista_->windowTitle(), "MDFe Manutenção");
    EXPECT_FALSE(lista_->boxPesquisa->isVisible());
    auto* modelo = lista_->modeloGrade;
    ASSERT_EQ(modelo->columnCount(), 5);
    QStringList titulos;
    for (int c = 0; c < 5; ++c) titulos << modelo->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, QStringList({"Número", "Série", "Situação", "Data/Hora Emissão",
                                    "Chave de Acesso"}));

    data::DataSet& l = *lista_->qryDefault();
    ASSERT_EQ(l.recordCount(), 6);
    const std::map<std::string, std::pair<std::string, std::string>> esperado = {
        {"A", {"Aberto", "btnAlterar btnDeletar btnMDFEenviar btnMDFEvisualizar btnMDFEimprimir"}},
        {"A com chave", {"Aberto", "btnAlterar btnDeletar btnMDFEenviar btnMDFEvisualizar "
                                   "btnMDFEimprimir btnMDFEconsultar"}},
        {"E", {"Autorizado", "btnMDFEcancelar btnMDFEencerrar btnMDFEvisualizar btnMDFEimprimir "
                             "btnMDFEconsultar btnMDFEpdfEXPORT btnMDFExmlEXPORT"}},
        {"C", {"Cancelado", "btnMDFEvisualizar btnMDFEimprimir btnMDFEconsultar"}},
        {"D", {"Denegado", "btnMDFEvisualizar btnMDFEimprimir"}},
        {"F", {"Encerrado", "btnMDFEvisualizar btnMDFEimprimir btnMDFEconsultar "
                            "btnMDFEpdfEXPORT btnMDFExmlEXPORT"}},
    };
    int anterior = 1 << 30;
    for (int linha = 1; linha <= l.recordCount(); ++linha) {
        ASSERT_TRUE(l.moveTo(linha));
        const int numero = l.field("ID_MDFE").asInteger();
        EXPECT_LT(numero, anterior);
        anterior = numero;
        ASSERT_TRUE(situacao.count(numero)) << numero;
        const auto& [texto, comandos] = esperado.at(situacao[numero]);
        SCOPED_TRACE(situacao[numero]);
        EXPECT_EQ(modelo->data(modelo->index(linha - 1, 2)).toString().toStdString(), texto);
        EXPECT_EQ(habilitados(), comandos);
    }
}

// A long list shows its first window, and the grid reads the next one as it is scrolled to the
// bottom; "Atualizar" keeps the row chosen beyond the first window.
TEST_F(ManutencaoMDFE, TheGridReadsTheListAWindowAtATime) {
    const int total = lifecycle::kJanelaLista + 5;
    data::Command ins(b_.cnx(), "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, "
                                "DATAHORA_EMISSAO, ID_SITUACAO) VALUES (1, :N, 1, "
                                "CURRENT_TIMESTAMP, :S)");
    for (int n = 1; n <= total; ++n) {
        ins.setParam("N", n);
        ins.setParam("S", n == 2 ? "E" : "A");
        ins.execute();
    }
    abrirLista();
    auto* modelo = lista_->modeloGrade;
    EXPECT_EQ(modelo->rowCount(), lifecycle::kJanelaLista);
    EXPECT_EQ(lista_->labNavigator->text().trimmed(),
              QString("1 de %1+ Registro(s)").arg(lifecycle::kJanelaLista));
    lista_->dbGrid->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(modelo->rowCount(), total);
    EXPECT_EQ(lista_->labNavigator->text().trimmed(), QString("1 de %1 Registro(s)").arg(total));

    // The row of manifest 2 (second from the end) was read with the second window: the
    // commands follow its situation, and reading the list again comes back to it.
    lista_->dbGrid->selectRow(total - 2);
    data::DataSet& l = *lista_->qryDefault();
    EXPECT_EQ(l.field("ID_MDFE").asInteger(), 2);
    EXPECT_EQ(habilitados(), "btnMDFEcancelar btnMDFEencerrar btnMDFEvisualizar btnMDFEimprimir "
                             "btnMDFEconsultar btnMDFEpdfEXPORT btnMDFExmlEXPORT");
    const std::string comandos = habilitados();
    lista_->btnAtualizar->click();
    EXPECT_EQ(l.field("ID_MDFE").asInteger(), 2);
    EXPECT_EQ(l.recNo(), total - 1);
    // An authorised manifest is neither altered nor deleted after the list is read again.
    EXPECT_EQ(habilitados(), comandos);
}

// Without manifests only inserting and the checks that need no row are offered.
TEST_F(ManutencaoMDFE, EmptyListOffersNoRowCommands) {
    abrirLista();
    EXPECT_TRUE(lista_->qryDefault()->active());
    EXPECT_EQ(habilitados(), "");
    EXPECT_TRUE(lista_->btnNovo->isEnabled());
    EXPECT_TRUE(lista_->btnSTATUSconsultar->isEnabled());
}

// A manifest of an earlier series is altered and deleted in its own series, not the current
// series' manifest of the same number.
TEST_F(ManutencaoMDFE, AlterarAndExcluirActOnTheRowsOwnSeries) {
    b_.novo({{"ID_SERIE", 2}, {"PRED_DESCRICAO", "DA SERIE 2"}});
    b_.novo({{"PRED_DESCRICAO", "DA SERIE 1"}});
    abrirLista();
    data::DataSet& l = *lista_->qryDefault();
    ASSERT_EQ(l.recordCount(), 2);
    ASSERT_TRUE(l.locate({"ID_SERIE"}, {std::int64_t{2}}));
    ASSERT_EQ(l.field("ID_MDFE").asInteger(), 1);

    bool aberto = false;
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        aberto = true;
        EXPECT_EQ(f.edtID_SERIE->text(), "2");
        EXPECT_EQ(f.edtPRED_DESCRICAO->text(), "DA SERIE 2");
        f.btnCancelar->click();
    });
    lista_->btnAlterar->click();
    EXPECT_TRUE(aberto);

    ASSERT_TRUE(l.locate({"ID_SERIE"}, {std::int64_t{2}}));
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        EXPECT_EQ(f.edtPRED_DESCRICAO->text(), "DA SERIE 2");
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << b_.dialogos().ultimo()->texto;
    });
    lista_->btnDeletar->click();
    ASSERT_EQ(l.recordCount(), 1);
    EXPECT_EQ(l.field("ID_SERIE").asInteger(), 1);
    EXPECT_EQ(b_.dtm().SerieEdicao(), std::nullopt); // new screens open the company's series
}

// "Inserir" opens the entry form on a new manifest; "Inserir Default" mirrors the setting.
TEST_F(ManutencaoMDFE, IncludeOpensTheEntryFormAndTheDefaultBoxFollowsTheSetting) {
    b_.dtmDefault().config().setMDFEInserirDefault(true);
    abrirLista();
    EXPECT_TRUE(lista_->ckInserirDefault->isChecked());
    lista_->ckInserirDefault->click();
    EXPECT_FALSE(b_.dtmDefault().config().MDFEInserirDefault());

    bool aberto = false;
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        aberto = true;
        EXPECT_EQ(b_.dtm().tabMDFE.state(), data::DataSetState::Insert);
        f.Cancelar();
    });
    lista_->btnNovo->click();
    EXPECT_TRUE(aberto);
    EXPECT_EQ(lista_->qryDefault()->recordCount(), 0); // given up: nothing stored
}

// "Cancelar MDF-e" opens the cancellation dialog for the authorised row: the justification is
// one line of at most 1000 characters, a short one is refused with the dialog left open, and
// giving up changes nothing and runs no query.
TEST_F(ManutencaoMDFE, CancellationDialogRefusesAShortJustificationAndGivingUpChangesNothing) {
    manifesto("E");
    abrirLista();
    bool aberto = false;
    AoAbrir<screens::TfrmMDFEcancela>([&](screens::TfrmMDFEcancela& f) {
        aberto = true;
        EXPECT_EQ(f.windowTitle(), "Cancelamento do MDF-e");
        f.memJustificativa->setPlainText("curta\ndemais");
        EXPECT_EQ(f.memJustificativa->toPlainText(), "curtademais");
        f.memJustificativa->setPlainText(QString(1200, 'x'));
        EXPECT_EQ(f.memJustificativa->toPlainText().size(), 1000);
        f.memJustificativa->setPlainText("curta");
        f.btnConfirmar->click();
        ASSERT_NE(b_.dialogos().ultimo(), nullptr);
        EXPECT_NE(b_.dialogos().ultimo()->texto.find(lifecycle::kMsgJustificativaCurta),
                  std::string::npos)
            << b_.dialogos().ultimo()->texto;
        EXPECT_TRUE(f.isVisible());
        b_.dialogos().limpar();
        f.btnCancelar->click();
    });
    lista_->btnMDFEcancelar->click();
    EXPECT_TRUE(aberto);
    EXPECT_EQ(b_.dialogos().ultimo(), nullptr); // no situation query after giving up
    EXPECT_EQ(lista_->qryDefault()->field("ID_SITUACAO").asString(), "E");
}

} // namespace
