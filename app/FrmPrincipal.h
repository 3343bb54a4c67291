#pragma once

// The main window: the navigation bar with the program's functions, the work area where list
// screens are hosted, the status bar, and the gate that opens the manifest functions only while
// a company is started.

#include <QMainWindow>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QSplitter;
class QTimer;

namespace varmet::config {
class Dialogos;
class TconfigINI;
}
namespace varmet::data {
class TdtmDefault;
class TEmitenteClass;
}

namespace varmet::app {

class BarraNavegacao;

class TfrmPrincipal final : public QMainWindow {
    Q_OBJECT
public:
    // What the actions open. Screens fill these as they exist; an action without its screen
    // tells the operator so.
    struct Telas {
        std::function<void(QWidget* pnlMaster)> empresas;        // company list, hosted
        std::function<void(QWidget* pnlMaster)> mdfeManutencao;  // manifest list, hosted
        std::function<void()> certificado;                       // certificate settings (MDF-e)
        std::function<void()> xmlContabilidade;                  // accountant XML export
        std::function<void()> backup;                            // database backup dialog
    };

    TfrmPrincipal(config::TconfigINI& config, config::Dialogos& dialogos,
                  data::TEmitenteClass& emitente, data::TdtmDefault& dtmDefault, Telas telas = {});
    ~TfrmPrincipal() override;

    BarraNavegacao* JvOutlookBar1;
    QSplitter* Splitter1;
    QFrame* pnlMaster;
    QLabel* imgfundo;
    QTimer* timer_principal;

    QAction* actEmpresaManutencao;
    QAction* actFinalizarEmitente;
    QAction* actMDFEmanutencao;
    QAction* actCertificadoConfig;
    QAction* actGerarXMLContabilidade;
    QAction* actBackup;
    QAction* actSairWindows;

    // Text of a status-bar panel (0: date and time, 1: company).
    QString painelStatus(int indice) const;
    // One tick of the timer: clock, company, and the actions opened or closed by the company.
    void timerTick();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void criarAcoes();
    void criarBarra();
    void finalizarEmitente();
    void semTela();
    // Runs a handler; an error is shown in the error box and the window goes on.
    void protegido(const std::function<void()>& acao);

    config::TconfigINI& config_;
    config::Dialogos& dialogos_;
    data::TEmitenteClass& emitente_;
    data::TdtmDefault& dtmDefault_;
    Telas telas_;
    QLabel* painel0_;
    QLabel* painel1_;
};

// The stretched background picture of the work area (drawn, not loaded).
QPixmap ImagemFundo();

} // namespace varmet::app
