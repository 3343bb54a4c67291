/*
 * A row of five tool buttons that drive the dataset of a TDataSource. On each click the button
 * fetches the dataset at that moment and does nothing when there is none or it is inactive. An
 * exception from the action is shown in an error box and does not leave the slot. atualizar sets
 * which buttons are enabled, once at construction and again on each state, data or row signal of
 * the source.
 */
#include "ui/NavegadorDataSet.h"

#include "data/DataSet.h"
#include "ui/DataSource.h"
#include "ui/DialogosQt.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include <functional>

namespace varmet::ui {

NavegadorDataSet::NavegadorDataSet(TDataSource& fonte, QWidget* parent)
    : QWidget(parent), fonte_(fonte) {
    setObjectName("navDefault");
    auto* linha = new QHBoxLayout(this);  // owned by the navigator, as the buttons
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(1);
    // This helper captures the layout by reference and is used only inside the constructor. Each
    // slot keeps its own copy of acao.
    auto botao = [&](const char* nome, QStyle::StandardPixmap icone, const char* dica,
                     std::function<void(data::DataSet&)> acao) {
        auto* b = new QToolButton(this);
        b->setObjectName(nome);
        b->setIcon(style()->standardIcon(icone));
        b->setToolTip(QString::fromUtf8(dica));
        b->setAutoRaise(true);
        linha->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, acao] {
            // The dataset is looked up on each click, so a source that later gets a different
            // dataset is followed.
            data::DataSet* ds = fonte_.dataSet();
            if (!ds || !ds->active()) return;
            try {
                acao(*ds);
            } catch (const std::exception& e) {
                DialogosQt(window()).mensagem(e.what(), "Erro", config::Icone::Erro);
            }
        });
        return b;
    };
    btnPrimeiro = botao("btnPrimeiro", QStyle::SP_MediaSkipBackward, "Primeiro registro",
                        [](data::DataSet& ds) { ds.first(); });
    btnAnterior = botao("btnAnterior", QStyle::SP_MediaSeekBackward, "Registro anterior",
                        [](data::DataSet& ds) { ds.prior(); });
    btnProximo = botao("btnProximo", QStyle::SP_MediaSeekForward, "Próximo registro",
                       [](data::DataSet& ds) { ds.next(); });
    btnUltimo = botao("btnUltimo", QStyle::SP_MediaSkipForward, "Último registro",
                      [](data::DataSet& ds) { ds.last(); });
    btnAtualizar = botao("btnAtualizar", QStyle::SP_BrowserReload, "Atualizar dados",
                         [](data::DataSet& ds) { ds.refresh(); });
    linha->addStretch(1);
    connect(&fonte_, &TDataSource::estadoMudou, this, &NavegadorDataSet::atualizar);
    connect(&fonte_, &TDataSource::dadosMudaram, this, &NavegadorDataSet::atualizar);
    connect(&fonte_, &TDataSource::linhaMudou, this, &NavegadorDataSet::atualizar);
    atualizar();
}

void NavegadorDataSet::atualizar() {
    const data::DataSet* ds = fonte_.dataSet();
    const bool ativo = ds && ds->active();
    // The comparisons treat recNo as 1-based. At row 3 of 3, first and prior are enabled and next
    // and last are disabled. An empty dataset (0 of 0) disables all four, while refresh stays
    // enabled.
    const int linha = ativo ? ds->recNo() : 0;
    const int total = ativo ? ds->recordCount() : 0;
    btnPrimeiro->setEnabled(ativo && linha > 1);
    btnAnterior->setEnabled(ativo && linha > 1);
    btnProximo->setEnabled(ativo && linha < total);
    btnUltimo->setEnabled(ativo && linha < total);
    btnAtualizar->setEnabled(ativo);
}

} // namespace varmet::ui
