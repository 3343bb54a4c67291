/*
 * Runs the list of a company's manifests on top of TfrmDefaultConsulta. The base query is filtered
 * by ID_EMPRESA, shows five columns and is read in windows, and the constructor adds the manifest
 * commands and an events menu to the command bar. Which commands are enabled follows the current
 * row's situation through lifecycle::AcoesPorSituacao, recomputed on every data source change and
 * after Atualizar. Each command reads its row afresh with linhaAtual, which throws when the list
 * is closed or empty, and hands it to lifecycle or to one of the event dialogs. After a recorded
 * change, the list is reloaded with reabrirNaLinha on the same manifest. Button and menu handlers
 * run through Protegido.
 */
#include "screens/mdfe/FrmMDFEmanutencao.h"

#include "config/ConfigINI.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/ReabrirQuery.h"
#include "lifecycle/Manutencao.h"
#include "screens/mdfe/FrmENVIARemail.h"
#include "screens/mdfe/FrmMDFEcadastro.h"
#include "screens/mdfe/FrmMDFEeventos.h"
#include "screens/mdfe/FrmMDFEeventosViagem.h"
#include "ui/DataSetModel.h"
#include "ui/LayoutFluxo.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <stdexcept>

namespace varmet::screens {

TfrmMDFEmanutencao::TfrmMDFEmanutencao(data::TdtmDefault& dtmDefault, data::TdtmMDFE& dtm,
                                       config::Dialogos& dialogos, QWidget* parent)
    : ui::TfrmDefaultConsulta(&dtmDefault.cnx_BD, &dialogos, parent), dtmDefault_(dtmDefault),
      dtm_(dtm), dialogos_(dialogos) {
    setObjectName("frmMDFEmanutencao");
    setWindowTitle("MDFe Manutenção");
    // "Alterar" and "Excluir" open the manifest of the row in the row's own series.
    FFormCadastro = TfrmMDFEcadastro::FabricaCadastro(dtmDefault, dtm, &dialogos, [this] {
        // The series comes from the list row, or is none while the list is closed or empty.
        const data::DataSet& l = *qryDefault();
        return l.active() && !l.isEmpty() ? std::optional<int>(l.field("ID_SERIE").asInteger())
                                          : std::nullopt;
    });
    // Table, key field and ordering the base framework uses for this list.
    FTabelaNome = "MDFE";
    FTabelaCpChave = "ID_MDFE";
    FSQLOrdem = lifecycle::kOrdemListaManifestos;
    data::DataSet& lista = *qryDefault();
    // Only what the grid shows, read a window at a time as it scrolls: a company with many
    // manifests opens its list at once; an operation reads its own row (linhaAtual).
    lista.setSql(lifecycle::kSqlListaManifestos);
    lista.setFetchWindow(lifecycle::kJanelaLista);
    // Prepared rather than opened, so its fields can be configured below before any rows are read.
    lista.prepare();
    // Every field is hidden first, so only the five named below are visible, with the captions
    // given.
    for (int i = 0; i < lista.fieldCount(); ++i)
        lista.field(i).setVisible(false);
    for (const auto& [campo, titulo] :
         {std::pair{"ID_MDFE", "Número"}, std::pair{"ID_SERIE", "Série"},
          std::pair{"SITUACAO", "Situação"}, std::pair{"DATAHORA_EMISSAO", "Data/Hora Emissão"},
          std::pair{"XML_CHAVE", "Chave de Acesso"}}) {
        data::Field& f = lista.field(campo);
        f.setVisible(true);
        f.setDisplayLabel(titulo);
    }
    // NovoDefault requires this binding and throws without it.
    dtstabDefault->setDataSet(&dtm.tabMDFE);
    boxPesquisa->hide();

    // Owned by the command bar (Qt parent), after the framework's buttons, in this order.
    ui::LayoutFluxo* barra = barraComandos();
    // Inserts start right after Atualizar and posicao advances per widget, so widgets appear in
    // creation order. With Atualizar at index 3, Enviar lands at 4, Visualizar at 5, and so on.
    int posicao = barra->indexOf(btnAtualizar) + 1;
    auto botao = [&](const char* nome, const char* titulo, const char* dica) {
        auto* b = new QPushButton(QString::fromUtf8(titulo), pnlComandos);
        b->setObjectName(nome);
        b->setToolTip(QString::fromUtf8(dica));
        b->setStatusTip(QString::fromUtf8(dica));
        // Not auto-default, so Enter does not fire a command.
        b->setAutoDefault(false);
        barra->insertWidget(posicao++, b);
        return b;
    };
    btnMDFEenviar = botao("btnMDFEenviar", "Enviar MDF-e", "Enviar");
    btnMDFEvisualizar = botao("btnMDFEvisualizar", "Visualizar MDF-e", "Visualizar");
    btnMDFEcancelar = botao("btnMDFEcancelar", "Cancelar MDF-e", "Cancelar");
    btnMDFEimprimir = botao("btnMDFEimprimir", "Imprimir MDF-e", "Imprimir");
    btnMDFEconsultar =
        botao("btnMDFEconsultar", "Consultar Situação", "Consultar a situação do MDF-e");
    btnMDFEencerrar = botao("btnMDFEencerrar", "Encerrar MDF-e", "Encerrar MDF-e");
    btnMDFEpdfEXPORT = botao("btnMDFEpdfEXPORT", "Exportar para PDF", "Exportar para PDF");
    btnMDFExmlEXPORT = botao("btnMDFExmlEXPORT", "Exportar para XML", "Exportar para XML");
    btnSTATUSconsultar = botao("btnSTATUSconsultar", "Consultar status do WebService",
                               "Consultar status do WebService");
    btnNovoDefault = botao("btnNovoDefault", "Default", "Inserir novo registro");
    btnEmailEnviar = botao("btnEmailEnviar", "Enviar E-Mail", "Enviar E-Mail");
    btnMDFEeventos = botao("btnMDFEeventos", "Eventos",
                           "Incluir condutor, incluir DF-e ou informar o pagamento da operação");
    auto* menuEventos = new QMenu(btnMDFEeventos);
    actIncluirCondutor = menuEventos->addAction("Incluir Condutor");
    actIncluirDFe = menuEventos->addAction("Incluir DF-e");
    actPagamentoOperacao = menuEventos->addAction(QString::fromUtf8("Pagamento da Operação"));
    btnMDFEeventos->setMenu(menuEventos);
    ckInserirDefault = new QCheckBox("Inserir Default", pnlComandos);
    ckInserirDefault->setObjectName("ckInserirDefault");
    barra->insertWidget(posicao++, ckInserirDefault);
    // setChecked does not emit clicked, so loading the saved value does not write it back; only
    // operator clicks save a new value to config.
    ckInserirDefault->setChecked(dtmDefault.config().MDFEInserirDefault());
    connect(ckInserirDefault, &QCheckBox::clicked, this,
            [this](bool marcado) { dtmDefault_.config().setMDFEInserirDefault(marcado); });

    // After the framework's own handling of the row (connected first in the base).
    for (auto sinal : {&ui::TDataSource::dataSetMudou, &ui::TDataSource::estadoMudou,
                       &ui::TDataSource::dadosMudaram, &ui::TDataSource::linhaMudou}) {
        // Each of the four data source signals re-runs the situation check, so enabling follows
        // every change of data set, state, data or row.
        connect(dtsDefault, sinal, this, [this] { habilitarPorSituacao(); });
    }
    // "Atualizar" ends by enabling the framework's row commands for any row: the situation
    // has the last word (connected after the framework's own handler).
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { habilitarPorSituacao(); });
    // Columns fit what they show; the date-time and the 44-digit key always whole.
    ui::AjustarColunas(*dbGrid, {{2, 110, {}},
                                 {3, 130, QStringLiteral("00/00/0000 00:00:00")},
                                 {4, 280, QString(44, QChar('0'))}});
    // Run once so the buttons match the list before any signal arrives.
    habilitarPorSituacao();

    // Wraps each action in Protegido; the std::function is copied into the handler.
    auto ligar = [this](QPushButton* b, std::function<void()> acao) {
        connect(b, &QPushButton::clicked, this, [this, acao] { Protegido(acao); });
    };
    ligar(btnMDFEenviar, [this] { Enviar(); });
    // Preview and print share the handler; the caption tells them apart.
    for (QPushButton* b : {btnMDFEvisualizar, btnMDFEimprimir}) {
        // The comparison uses the caption set above, so renaming that button would make it print
        // instead of preview.
        ligar(b, [this, b] { Imprimir(b->text() == "Visualizar MDF-e"); });
    }
    ligar(btnMDFEconsultar, [this] { Consultar(); });
    ligar(btnMDFEpdfEXPORT, [this] {
        const std::string arquivo = arquivoExportacao(
            "-mdfe.pdf",
            "Arquivos MDF-e (*-mdfe.pdf);;Arquivos PDF (*.pdf);;Todos os Arquivos (*.*)");
        // An empty name, as returned when the save dialog is cancelled, exports nothing.
        if (!arquivo.empty())
            ExportarPDF(arquivo);
    });
    ligar(btnMDFExmlEXPORT, [this] {
        const std::string arquivo = arquivoExportacao(
            "-mdfe.xml",
            "Arquivos MDF-e (*-mdfe.xml);;Arquivos XML (*.xml);;Todos os Arquivos (*.*)");
        if (!arquivo.empty())
            ExportarXML(arquivo);
    });
    ligar(btnSTATUSconsultar, [this] { ConsultarStatus(); });
    ligar(btnNovoDefault, [this] { NovoDefault(); });
    ligar(btnMDFEcancelar, [this] { Cancelar(); });
    ligar(btnMDFEencerrar, [this] { Encerrar(); });
    ligar(btnEmailEnviar, [this] { EnviarEmail(); });
    // Each menu action calls its member function through Protegido.
    for (auto [acao, metodo] : {std::pair{actIncluirCondutor, &TfrmMDFEmanutencao::IncluirCondutor},
                                std::pair{actIncluirDFe, &TfrmMDFEmanutencao::IncluirDFe},
                                std::pair{actPagamentoOperacao,
                                          &TfrmMDFEmanutencao::PagamentoOperacao}}) {
        connect(acao, &QAction::triggered, this,
                [this, metodo] { Protegido([this, metodo] { (this->*metodo)(); }); });
    }
}

void TfrmMDFEmanutencao::ConfigurarConsulta() {
    // Limits the list to the current emitting company.
    qryDefault()->setParam("ID_EMPRESA", dtm_.emitente().ID);
}

lifecycle::LinhaManifesto TfrmMDFEmanutencao::linhaAtual() const {
    const data::DataSet& lista = *qryDefault();
    // Every command that needs a row gets here first, so a closed or empty list stops it with this
    // message.
    if (!lista.active() || lista.isEmpty())
        throw std::runtime_error("Nenhum MDF-e selecionado.");
    // The stored texts of this one row, as the database holds them now.
    return lifecycle::LerLinhaManifesto(dtm_, lista.field("ID_MDFE").asInteger(),
                                        lista.field("ID_SERIE").asInteger());
}

void TfrmMDFEmanutencao::reabrirNaLinha() {
    data::DataSet& lista = *qryDefault();
    // The key is taken as text before reloading; with no row an empty key is passed.
    const std::string chave =
        lista.active() && !lista.isEmpty() ? lista.field("ID_MDFE").asString() : std::string();
    data::ReabrirQuery(lista, "ID_MDFE", chave);
}

void TfrmMDFEmanutencao::habilitarPorSituacao() {
    // The data source may have no data set. temLinha then stays false, and AcoesPorSituacao is
    // called for no row, with an empty situation and no key.
    const data::DataSet* lista = dtsDefault->dataSet();
    const bool temLinha = lista && lista->active() && !lista->isEmpty();
    const lifecycle::AcoesManutencao a = lifecycle::AcoesPorSituacao(
        temLinha, temLinha ? lista->field("ID_SITUACAO").asString() : std::string(),
        temLinha && !lista->field("XML_CHAVE").asString().empty());
    btnAlterar->setEnabled(a.alterar);
    btnDeletar->setEnabled(a.excluir);
    btnMDFEenviar->setEnabled(a.enviar);
    btnMDFEcancelar->setEnabled(a.cancelar);
    btnMDFEencerrar->setEnabled(a.encerrar);
    btnMDFEeventos->setEnabled(a.eventosViagem);
    btnMDFEvisualizar->setEnabled(a.visualizar);
    btnMDFEimprimir->setEnabled(a.imprimir);
    btnMDFEconsultar->setEnabled(a.consultar);
    btnMDFEpdfEXPORT->setEnabled(a.exportarPdf);
    btnMDFExmlEXPORT->setEnabled(a.exportarXml);
}

void TfrmMDFEmanutencao::Enviar() {
    const lifecycle::LinhaManifesto l = linhaAtual();
    // A false result leaves the list as it is.
    if (!lifecycle::TransmitirManifesto(dtm_, l.idMdfe, l.idSerie))
        return;
    reabrirNaLinha();
}

void TfrmMDFEmanutencao::Imprimir(bool visualizar) {
    lifecycle::ImprimirManifesto(dtm_, linhaAtual(), visualizar);
}

void TfrmMDFEmanutencao::Consultar() {
    const lifecycle::LinhaManifesto l = linhaAtual();
    const lifecycle::ResultadoConsulta r = lifecycle::ConsultarSituacao(dtm_, l.idMdfe, l.idSerie);
    // The list is reloaded only when r.gravado is set; the notice is shown either way, after any
    // reload.
    if (r.gravado)
        reabrirNaLinha();
    lifecycle::Mostrar(dtm_, r.aviso);
}

std::string TfrmMDFEmanutencao::arquivoExportacao(const char* sufixo, const char* filtro) {
    // The result is discarded; the call is kept only for its throw when there is no row.
    if (!qryDefault()->active() || qryDefault()->isEmpty())
        linhaAtual(); // raises without a row
    const std::string chave = qryDefault()->field("XML_CHAVE").asString();
    // The suggested name is the access key plus the suffix; for example, key K gives K-mdfe.pdf.
    const QString arquivo = QFileDialog::getSaveFileName(
        this, "Selecione o MDF-e", QString::fromStdString(chave + sufixo),
        QString::fromUtf8(filtro));
    return arquivo.toStdString();
}

void TfrmMDFEmanutencao::ExportarPDF(const std::string& arquivo) {
    // Only the chosen file's folder reaches lifecycle::ExportarPDF; the file name typed in the
    // dialog is not passed.
    const std::string pasta =
        QFileInfo(QString::fromStdString(arquivo)).absolutePath().toStdString();
    lifecycle::ExportarPDF(dtm_, linhaAtual(), pasta);
}

void TfrmMDFEmanutencao::ExportarXML(const std::string& arquivo) {
    // The XML export gets the full path chosen.
    lifecycle::ExportarXML(dtm_, linhaAtual().xmlProtocolo, arquivo);
}

void TfrmMDFEmanutencao::Cancelar() {
    // Nothing changes unless the dialog ends Accepted. Then the list is reloaded and the situation
    // queried, which may reload again and shows its notice.
    if (TfrmMDFEcancela::Cancela(dtm_, linhaAtual().xmlProtocolo) != QDialog::Accepted)
        return;
    reabrirNaLinha();
    Consultar();
}

void TfrmMDFEmanutencao::Encerrar() {
    if (TfrmMDFEencerramento::Encerra(dtm_, linhaAtual().xmlProtocolo) != QDialog::Accepted)
        return;
    reabrirNaLinha();
    Consultar();
}

void TfrmMDFEmanutencao::IncluirCondutor() {
    // Trip events reload the list only when accepted; the situation is not queried.
    if (TfrmMDFEincluiCondutor::Inclui(dtm_, linhaAtual().xmlProtocolo) == QDialog::Accepted)
        reabrirNaLinha();
}

void TfrmMDFEmanutencao::IncluirDFe() {
    if (TfrmMDFEincluiDFe::Inclui(dtm_, linhaAtual().xmlProtocolo) == QDialog::Accepted)
        reabrirNaLinha();
}

void TfrmMDFEmanutencao::PagamentoOperacao() {
    const lifecycle::LinhaManifesto l = linhaAtual();
    // The payment dialog also needs the manifest number and series to open its payment sets.
    if (TfrmMDFEpagamentoOperacao::Informa(dtm_, l.xmlProtocolo, l.idMdfe, l.idSerie) ==
        QDialog::Accepted)
        reabrirNaLinha();
}

void TfrmMDFEmanutencao::Excluir() {
    const lifecycle::LinhaManifesto l = linhaAtual();
    try {
        // ConferirExclusao stops the deletion by throwing. The list is reloaded before the
        // exception goes on, and the base Excluir runs only when it returns.
        lifecycle::ConferirExclusao(dtm_, l.idMdfe, l.idSerie);
    } catch (...) {
        reabrirNaLinha(); // the query may have stored what the authority holds
        throw;
    }
    ui::TfrmDefaultConsulta::Excluir();
}

void TfrmMDFEmanutencao::EnviarEmail() {
    // An empty string goes as the third argument.
    TfrmENVIARemail::EnviarEMAIL(dtm_, linhaAtual().xmlProtocolo, std::string());
}

void TfrmMDFEmanutencao::ConsultarStatus() { lifecycle::ConsultarStatusServico(dtm_); }

void TfrmMDFEmanutencao::NovoDefault() {
    if (!dtstabDefault->dataSet())
        throw std::runtime_error(
            "DataSet não foi assinalado no formulário de manutenção, favor corrigir!");
    const ui::TRetornoCadastro r =
        TfrmMDFEcadastro::RegistroDefault(dtmDefault_, dtm_, &dialogos_);
    // Nothing to reload when the default record was not changed.
    if (!r.Alterado)
        return;
    data::DataSet& lista = *qryDefault();
    // Reopened so the new record is listed, then located by its identifier; the locate is skipped
    // on an empty list.
    lista.close();
    lista.open();
    if (!lista.isEmpty())
        lista.locate({"ID_MDFE"}, {r.Identificador});
}

} // namespace varmet::screens
