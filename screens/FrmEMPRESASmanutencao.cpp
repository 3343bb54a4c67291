/*
 * Lists the companies of "select * from empresa" in the base consultation screen, where only four
 * named columns are visible. Including, altering and deleting go through a TfrmEMPRESAScadastro
 * made by FFormCadastro on tabEMPRESA. An added "Iniciar Emitente" button, enabled while the list
 * has rows, asks for confirmation, loads the marked company into the data module's current company
 * and then leaves the screen.
 */
#include "screens/FrmEMPRESASmanutencao.h"

#include "config/Dialogos.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/EmitenteClass.h"
#include "data/IniciarEmitente.h"
#include "data/ReabrirQuery.h"
#include "screens/FrmEMPRESAScadastro.h"
#include "ui/DataSetModel.h"
#include "ui/LayoutFluxo.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTableView>

namespace varmet::screens {

TfrmEMPRESASmanutencao::TfrmEMPRESASmanutencao(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                                               QWidget* parent)
    : ui::TfrmDefaultConsulta(&dtm.cnx_BD, &dialogos, parent), dtm_(dtm), dialogos_(dialogos) {
    setObjectName("frmEMPRESASmanutencao");
    setWindowTitle("Empresas");
    // The factory keeps references to dtm and dialogos, so both must outlive this screen.
    FFormCadastro = [&dtm, &dialogos] {
        return std::make_unique<TfrmEMPRESAScadastro>(dtm, dialogos);
    };
    FTabelaNome = "EMPRESAS";
    FTabelaCpChave = "ID_EMPRESA";
    data::DataSet& lista = *qryDefault();
    lista.setSql("select * from empresa");
    // Preparing creates the field list before any field is hidden or labelled.
    lista.prepare();
    for (int i = 0; i < lista.fieldCount(); ++i)
        lista.field(i).setVisible(false);
    for (const auto& [campo, titulo] :
         {std::pair{"RAZAOSOCIAL", "Razão Social"}, std::pair{"CNPJ", "CNPJ"},
          std::pair{"TELEFONE", "Telefone Fixo"}, std::pair{"RESPONSAVEL", "Responsável"}}) {
        data::Field& f = lista.field(campo);
        f.setVisible(true);
        f.setDisplayLabel(titulo);
    }
    // The phone formatter is also set on CELULAR, although that column stays hidden here.
    lista.field("CNPJ").onGetText = data::TFieldGetCPFCNPJFormat;
    lista.field("TELEFONE").onGetText = data::TFieldGetFoneFormat;
    lista.field("CELULAR").onGetText = data::TFieldGetFoneFormat;
    dtstabDefault->setDataSet(&dtm.tabEMPRESA);

    boxPesquisa->hide();

    // Owned by the command bar (Qt parent); placed after "Atualizar".
    btnIniciarEmitente = new QPushButton("Iniciar Emitente", pnlComandos);
    btnIniciarEmitente->setObjectName("btnIniciarEmitente");
    btnIniciarEmitente->setToolTip("Selecionar Emitente marcado");
    btnIniciarEmitente->setStatusTip("Selecionar Emitente marcado");
    btnIniciarEmitente->setAutoDefault(false);
    barraComandos()->insertWidget(barraComandos()->indexOf(btnAtualizar) + 1, btnIniciarEmitente);
    auto habilitar = [this] {
        const data::DataSet* l = dtsDefault->dataSet();
        btnIniciarEmitente->setEnabled(l && l->active() && !l->isEmpty());
    };
    // Any change of dataset, state, data or current row checks again whether the list is open and
    // has a row.
    for (auto sinal : {&ui::TDataSource::dataSetMudou, &ui::TDataSource::estadoMudou,
                       &ui::TDataSource::dadosMudaram, &ui::TDataSource::linhaMudou}) {
        connect(dtsDefault, sinal, this, habilitar);
    }
    habilitar();
    connect(btnIniciarEmitente, &QPushButton::clicked, this,
            [this] { Protegido([this] { IniciarEmitente(); }); });
}

void TfrmEMPRESASmanutencao::IniciarEmitente() {
    data::DataSet& lista = *qryDefault();
    // Returns without asking when the list is closed or empty; it also stops quietly on "no" and
    // when IniciarEmitente reports failure.
    if (!lista.active() || lista.isEmpty())
        return;
    if (!dialogos_.perguntar("Deseja inicar o Emitente selecionado ?\r\n\r\nEMITENTE: " +
                                 lista.field("RAZAOSOCIAL").asString(),
                             "Aviso!", true)) {
        return;
    }
    data::TEmitenteClass& emitente = dtm_.emitente();
    if (!data::IniciarEmitente(emitente, lista.field("ID_EMPRESA").asInteger(), dialogos_))
        return;
    dialogos_.mensagem("Emitente iniciado com sucesso !\r\n\r\nEMITENTE: " + emitente.RAZAO_SOCIAL,
                       "Aviso!", config::Icone::Informacao);
    // The screen is left only after the success message.
    Sair();
}

} // namespace varmet::screens
