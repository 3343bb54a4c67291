#pragma once

// The company list, hosted in the main window's work area: include, alter or delete companies
// in TfrmEMPRESAScadastro, and start the work with the chosen one ("Iniciar Emitente").

#include "ui/FrmDefaultConsulta.h"

namespace varmet::data {
class TdtmDefault;
}

namespace varmet::screens {

class TfrmEMPRESASmanutencao final : public ui::TfrmDefaultConsulta {
    Q_OBJECT
public:
    TfrmEMPRESASmanutencao(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                           QWidget* parent = nullptr);

    // "Iniciar Emitente", enabled exactly when the list has a row.
    QPushButton* btnIniciarEmitente;

    // Asks, loads the row's company into the current company, checks it and, when it is
    // complete, tells so and leaves the list ("  Sair"). Errors are thrown.
    void IniciarEmitente();

private:
    data::TdtmDefault& dtm_;
    config::Dialogos& dialogos_;
};

} // namespace varmet::screens
