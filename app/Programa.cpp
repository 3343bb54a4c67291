#include "app/Programa.h"

#include "config/Dialogos.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "screens/FrmBACKUP.h"
#include "screens/FrmCERTIFICADOconfig.h"
#include "screens/FrmEMPRESASmanutencao.h"
#include "screens/mdfe/FrmMDFEmanutencao.h"
#include "screens/mdfe/FrmXMLgeracao.h"
#include "ui/FrmDefaultConsulta.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace varmet::app {

namespace {

// For the start-up benchmark (bench/comparar_processos.py): once the main window is on the
// screen and the event queue has run dry, the monotonic clock's reading in seconds goes to the
// file named by VARMET_MEDIR_PARTIDA.
void AnotarPartida(QWidget& janela) {
    const char* arquivo = std::getenv("VARMET_MEDIR_PARTIDA");
    if (!arquivo || !*arquivo) return;
    auto* vigia = new QTimer(&janela);  // owned by the window
    vigia->setInterval(0);  // runs when no other event waits
    QObject::connect(vigia, &QTimer::timeout, &janela, [&janela, vigia, destino = std::string(arquivo)] {
        if (!janela.windowHandle() || !janela.windowHandle()->isExposed()) return;
        vigia->stop();
        timespec agora{};
        clock_gettime(CLOCK_MONOTONIC, &agora);
        if (FILE* f = std::fopen(destino.c_str(), "w")) {
            std::fprintf(f, "%lld.%09ld\n", static_cast<long long>(agora.tv_sec), agora.tv_nsec);
            std::fclose(f);
        }
        vigia->deleteLater();
    });
    vigia->start();
}

} // namespace

Programa::Programa() = default;

Programa::~Programa() { Encerrar(); }

bool Programa::Iniciar(config::Dialogos& dialogos) {
    // From here on every event loop (the dialogs' too) reads the signals.
    if (!avisoSinal_) {
        avisoSinal_ = std::make_unique<QSocketNotifier>(sinais_.descritor(), QSocketNotifier::Read);
        QObject::connect(avisoSinal_.get(), &QSocketNotifier::activated, [this] { encerrando(); });
    }
    if (encerrando()) return false;
    try {
        dtmDefault_ = std::make_unique<data::TdtmDefault>(config_, dialogos, emitente_);
        dtmMDFE_ = std::make_unique<data::TdtmMDFE>(*dtmDefault_, mdfeClass_, [] {
            return std::make_unique<report::TMotorMDFeDAMDFeRL>();
        });
    } catch (const std::exception& e) {
        if (!encerrando()) dialogos.mensagem(e.what(), "Erro", config::Icone::Erro);
        Encerrar();
        return false;
    }
    TfrmPrincipal::Telas telas;
    telas.empresas = [this, &dialogos](QWidget* pnlMaster) {
        ui::TfrmDefaultConsulta::Manutencao(
            [this, &dialogos] {
                return std::make_unique<screens::TfrmEMPRESASmanutencao>(*dtmDefault_, dialogos);
            },
            pnlMaster);
    };
    telas.mdfeManutencao = [this, &dialogos](QWidget* pnlMaster) {
        ui::TfrmDefaultConsulta::Manutencao(
            [this, &dialogos] {
                return std::make_unique<screens::TfrmMDFEmanutencao>(*dtmDefault_, *dtmMDFE_,
                                                                     dialogos);
            },
            pnlMaster);
    };
    telas.certificado = [this, &dialogos] {
        screens::TfrmCERTIFICADOconfig::showConfig(*dtmDefault_, dialogos,
                                                   screens::TDocModelo::mMDFe);
    };
    telas.xmlContabilidade = [this] { screens::TfrmXMLgeracao::Gerar(*dtmMDFE_, std::string()); };
    telas.backup = [this, &dialogos] {
        ui::TfrmDefault::ShowForm(
            [this, &dialogos] { return std::make_unique<screens::TfrmBACKUP>(*dtmDefault_, dialogos); });
    };
    frmPrincipal_ =
        std::make_unique<TfrmPrincipal>(config_, dialogos, emitente_, *dtmDefault_, std::move(telas));
    return true;
}

int Programa::Executar(config::Dialogos& dialogos) {
    if (!Iniciar(dialogos)) return encerrando() ? 0 : 1;
    return Rodar();
}

int Programa::Rodar() {
    // QApplication::exec clears the request to leave the loops, so a signal taken before (in a
    // dialog of the start-up) is checked here: the main window is never shown then.
    int status = 0;
    if (!encerrando()) {
        frmPrincipal_->show();
        AnotarPartida(*frmPrincipal_);
        status = QApplication::exec();
    }
    // Leaving the loops lets every screen unwind; Encerrar then rolls back and detaches.
    Encerrar();
    return encerrando_ ? 0 : status;
}

bool Programa::encerrando() {
    // Always drains the pipe: the notifier fires again while a byte waits in it.
    if (sinais_.sinalRecebido() != 0 && !encerrando_) {
        encerrando_ = true;
        QCoreApplication::exit(0);
    }
    return encerrando_;
}

void Programa::Encerrar() {
    frmPrincipal_.reset();
    dtmMDFE_.reset();
    dtmDefault_.reset();
    avisoSinal_.reset();  // while the application object still exists (main builds it after this one)
}

} // namespace varmet::app
