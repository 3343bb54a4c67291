#pragma once

// The program's start-up sequence, in its fixed order: the process-wide objects (configuration
// file, current company cleared, manifest number generator), then — with the application object
// titled "Varmet" — the master data module opening the database, the manifest data module, the
// main window and the event loop. Closing the main window closes the connection.
//
// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of a desktop session) leave every event loop
// and end the program the same way, with status 0: what was not committed is rolled back and
// the database detached. They are watched from the start of Iniciar, so they also end the
// dialogs shown before the main window (an error opening the database, any question); after one
// the start-up shows no error box and no main window.

#include "app/FrmPrincipal.h"
#include "config/ConfigINI.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "data/SinaisEncerramento.h"

#include <memory>

class QSocketNotifier;

namespace varmet::config {
class Dialogos;
}
namespace varmet::data {
class TdtmDefault;
class TdtmMDFE;
}

namespace varmet::app {

class Programa {
public:
    // Step 1: the process-wide objects.
    Programa();
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    // Steps 3 to 5 (the application object exists): starts watching the signals, then
    // TdtmDefault opens the database, then TdtmMDFE, then the main window (not shown yet). When
    // the database cannot be opened, the error is shown, nothing else is created and the result
    // is false; so it is when a signal came first (nothing shown then).
    bool Iniciar(config::Dialogos& dialogos);
    // The whole run after step 2: Iniciar, then Rodar. Exit status 0, or 1 when the database
    // could not be opened (0 when a signal ended the program meanwhile).
    int Executar(config::Dialogos& dialogos);
    // After Iniciar: shows the main window and runs the event loop until it closes or a signal
    // asks the program to end, then frees the window and the data modules (in reverse order).
    // After a signal taken before, it shows nothing and only frees them.
    int Rodar();
    // Frees the main window and the data modules, newest first, and stops watching the signals
    // (a later one waits in the pipe, where encerrando() still finds it).
    void Encerrar();

    config::TconfigINI& config() { return config_; }
    data::TEmitenteClass& emitente() { return emitente_; }
    data::TMDFEclass& mdfeClass() { return mdfeClass_; }
    data::TdtmDefault* dtmDefault() { return dtmDefault_.get(); }
    data::TdtmMDFE* dtmMDFE() { return dtmMDFE_.get(); }
    TfrmPrincipal* frmPrincipal() { return frmPrincipal_.get(); }

private:
    // Whether a signal asked the program to end. Takes a pending one from the pipe: every event
    // loop is left, the running ones and any started later until Rodar's (they return at once).
    bool encerrando();

    data::SinaisEncerramento sinais_;
    std::unique_ptr<QSocketNotifier> avisoSinal_;
    bool encerrando_ = false;
    config::TconfigINI config_;
    data::TEmitenteClass emitente_;
    data::TMDFEclass mdfeClass_;
    std::unique_ptr<data::TdtmDefault> dtmDefault_;
    std::unique_ptr<data::TdtmMDFE> dtmMDFE_;
    std::unique_ptr<TfrmPrincipal> frmPrincipal_;
};

} // namespace varmet::app
