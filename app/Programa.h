#pragma once

// The program's start-up sequence, in its fixed order: the process-wide objects (configuration
// file, current company cleared, manifest number generator), then — with the application object
// titled "Varmet" — the master data module opening the database, the manifest data module, the
// main window and the event loop. Closing the main window closes the connection.
//
// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of a desktop session) leave every event loop
// and end the program the same way, with status 0: what was not committed is rolled back and
// the database detached.

#include "app/FrmPrincipal.h"
#include "config/ConfigINI.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "data/SinaisEncerramento.h"

#include <memory>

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

    // Steps 3 to 5 (the application object exists): TdtmDefault opens the database, then
    // TdtmMDFE, then the main window (not shown yet). When the database cannot be opened, the
    // error is shown, nothing else is created and the result is false.
    bool Iniciar(config::Dialogos& dialogos);
    // The whole run after step 2: Iniciar, then Rodar. Exit status 0, or 1 when the database
    // could not be opened.
    int Executar(config::Dialogos& dialogos);
    // After Iniciar: shows the main window and runs the event loop until it closes or a signal
    // asks the program to end, then frees the window and the data modules (in reverse order).
    int Rodar();
    // Frees the main window and the data modules, newest first.
    void Encerrar();

    config::TconfigINI& config() { return config_; }
    data::TEmitenteClass& emitente() { return emitente_; }
    data::TMDFEclass& mdfeClass() { return mdfeClass_; }
    data::TdtmDefault* dtmDefault() { return dtmDefault_.get(); }
    data::TdtmMDFE* dtmMDFE() { return dtmMDFE_.get(); }
    TfrmPrincipal* frmPrincipal() { return frmPrincipal_.get(); }

private:
    data::SinaisEncerramento sinais_;
    config::TconfigINI config_;
    data::TEmitenteClass emitente_;
    data::TMDFEclass mdfeClass_;
    std::unique_ptr<data::TdtmDefault> dtmDefault_;
    std::unique_ptr<data::TdtmMDFE> dtmMDFE_;
    std::unique_ptr<TfrmPrincipal> frmPrincipal_;
};

} // namespace varmet::app
