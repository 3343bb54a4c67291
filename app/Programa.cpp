#include "app/Programa.h"

#include "config/Dialogos.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "report/MotorMDFeDAMDFeRL.h"

#include <QApplication>

namespace varmet::app {

Programa::Programa() = default;

Programa::~Programa() { Encerrar(); }

bool Programa::Iniciar(config::Dialogos& dialogos) {
    try {
        dtmDefault_ = std::make_unique<data::TdtmDefault>(config_, dialogos, emitente_);
        dtmMDFE_ = std::make_unique<data::TdtmMDFE>(*dtmDefault_, mdfeClass_, [] {
            return std::make_unique<report::TMotorMDFeDAMDFeRL>();
        });
    } catch (const std::exception& e) {
        dialogos.mensagem(e.what(), "Erro", config::Icone::Erro);
        Encerrar();
        return false;
    }
    frmPrincipal_ = std::make_unique<TfrmPrincipal>(config_, dialogos, emitente_, *dtmDefault_);
    return true;
}

int Programa::Executar(config::Dialogos& dialogos) {
    if (!Iniciar(dialogos)) return 1;
    frmPrincipal_->show();
    const int status = QApplication::exec();
    Encerrar();
    return status;
}

void Programa::Encerrar() {
    frmPrincipal_.reset();
    dtmMDFE_.reset();
    dtmDefault_.reset();
}

} // namespace varmet::app
