/*
 * Builds the main window and ties the navigation bar to the program's functions. The constructor
 * creates the actions first and binds them to bar buttons. It then lays out the bar and the work
 * panel pnlMaster in a splitter, sizes the window from the configuration and starts a 10 ms timer.
 * Each tick redraws the clock and company name and enables or disables actions from the company's
 * ID; the bar's buttons follow through their actions. Actions open screens through the Telas
 * callbacks, passing pnlMaster to hosted list screens, and run inside protegido so a standard
 * exception becomes an error box.
 */
#include "app/FrmPrincipal.h"

#include "app/BarraNavegacao.h"
#include "config/ConfigINI.h"
#include "config/Dialogos.h"
#include "data/DtmDefault.h"
#include "data/EmitenteClass.h"
#include "ui/FrmDefaultConsulta.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace varmet::app {

QPixmap ImagemFundo() {
    // A fixed 1024x768 picture; the label stretches it to whatever size the work area has.
    QPixmap imagem(1024, 768);
    QPainter p(&imagem);
    QLinearGradient g(0, 0, 0, imagem.height());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(214, 231, 238));
    // The gradient covers every pixel, so the pixmap's uninitialised contents never show.
    p.fillRect(imagem.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f;
    f.setBold(true);
    f.setPixelSize(150);
    p.setFont(f);
    // Alpha 40 and 70 keep both texts faint. Trimming 80 pixels off the bottom raises the centre
    // of the first text by 40; trimming 200 off the top lowers the second by 100.
    p.setPen(QColor(0, 104, 144, 40));
    p.drawText(imagem.rect().adjusted(0, 0, 0, -80), Qt::AlignCenter, "MDF-e");
    f.setPixelSize(40);
    p.setFont(f);
    p.setPen(QColor(0, 68, 94, 70));
    p.drawText(imagem.rect().adjusted(0, 200, 0, 0), Qt::AlignCenter, "Varmet");
    return imagem;
}

TfrmPrincipal::TfrmPrincipal(config::TconfigINI& config, config::Dialogos& dialogos,
                             data::TEmitenteClass& emitente, data::TdtmDefault& dtmDefault,
                             Telas telas)
    : config_(config), dialogos_(dialogos), emitente_(emitente), dtmDefault_(dtmDefault),
      telas_(std::move(telas)) {
    // Child widgets, actions and the timer are owned by the window (Qt parents).
    setObjectName("frmPrincipal");
    setWindowTitle("MDF-e");
    setMinimumSize(220, 300);
    // A provisional size while the children are built; the configured size replaces it below.
    resize(1076, 701);

    // Actions come first because criarBarra binds the bar's buttons to them.
    criarAcoes();

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setOpaqueResize(true);

    JvOutlookBar1 = new BarraNavegacao(Splitter1);
    criarBarra();

    pnlMaster = new QFrame(Splitter1);
    pnlMaster->setObjectName("pnlMaster");
    pnlMaster->setFrameShape(QFrame::Box);
    pnlMaster->setFrameShadow(QFrame::Plain);
    auto* grade = new QGridLayout(pnlMaster);
    grade->setContentsMargins(1, 1, 1, 1);
    imgfundo = new QLabel(pnlMaster);
    imgfundo->setObjectName("imgfundo");
    imgfundo->setScaledContents(true);
    imgfundo->setPixmap(ImagemFundo());
    imgfundo->setMinimumSize(1, 1);
    imgfundo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    grade->addWidget(imgfundo, 0, 0);

    Splitter1->addWidget(JvOutlookBar1);
    Splitter1->addWidget(pnlMaster);
    // Only the work panel grows when the window is resized; the bar keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Starting widths: the bar's design width of 204, and the rest of the provisional 1076 less
    // the 5-pixel handle, i.e. 867.
    Splitter1->setSizes({204, 1076 - 204 - 5});
    setCentralWidget(Splitter1);

    statusBar()->setObjectName("statusBAR");
    painel0_ = new QLabel(this);
    painel0_->setObjectName("statusBAR_0");
    painel0_->setFixedWidth(150);
    painel0_->setAlignment(Qt::AlignCenter);
    painel1_ = new QLabel(this);
    painel1_->setObjectName("statusBAR_1");
    painel1_->setMinimumWidth(50);
    statusBar()->addWidget(painel0_);
    // Panel 0, the clock, has a fixed 150 pixels; panel 1, the company, takes the remaining
    // stretch.
    statusBar()->addWidget(painel1_, 1);

    // Size, state and position from the configuration.
    resize(config_.GetWindowWidth(), config_.GetWindowHeigth());
    if (QScreen* tela = QApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        // Centres the window on the primary screen's available area, using the configured size
        // applied just above.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Any configured state other than wsNormal opens maximized.
    setWindowState(config_.GetWindowState() == config::TWindowState::wsNormal ? Qt::WindowNoState
                                                                                : Qt::WindowMaximized);

    timer_principal = new QTimer(this);
    timer_principal->setObjectName("timer_principal");
    timer_principal->setInterval(10);
    connect(timer_principal, &QTimer::timeout, this, &TfrmPrincipal::timerTick);
    timer_principal->start();
    // One tick at once, so the panels and the action states are right before the first timeout.
    timerTick();
}

TfrmPrincipal::~TfrmPrincipal() = default;

void TfrmPrincipal::criarAcoes() {
    auto acao = [this](const char* nome, const char* titulo, std::function<void()> efeito) {
        auto* a = new QAction(QString::fromUtf8(titulo), this);
        a->setObjectName(nome);
        // Each effect runs through protegido, so a std::exception it throws is shown and the
        // window goes on. The window also holds each action.
        connect(a, &QAction::triggered, this, [this, efeito] { protegido(efeito); });
        addAction(a);
        return a;
    };
    actEmpresaManutencao = acao("actEmpresaManutencao", "Dados da Empresa Emitente", [this] {
        // Without its screen callback, the action only tells the operator the function is
        // unavailable.
        if (!telas_.empresas) return semTela();
        telas_.empresas(pnlMaster);
    });
    actFinalizarEmitente =
        acao("actFinalizarEmitente", "Finalizar Emitente", [this] { finalizarEmitente(); });
    actMDFEmanutencao = acao("actMDFEmanutencao", "MDF-e Manutenção", [this] {
        if (!telas_.mdfeManutencao) return semTela();
        telas_.mdfeManutencao(pnlMaster);
    });
    actCertificadoConfig = acao("actCertificadoConfig", "Certificado Digital", [this] {
        if (!telas_.certificado) return semTela();
        telas_.certificado();
    });
    actGerarXMLContabilidade =
        acao("actGerarXMLContabilidade", "Enviar XML´s Contabilidade", [this] {
            if (!telas_.xmlContabilidade) return semTela();
            telas_.xmlContabilidade();
        });
    actBackup = acao("actBackup", "Cópia de Segurança(Backup)", [this] {
        // Any list screen hosted in pnlMaster is released before the backup starts, even when no
        // backup screen exists.
        ui::TfrmDefaultConsulta::LiberarHospedada(pnlMaster);
        if (!telas_.backup) return semTela();
        telas_.backup();
    });
    // close goes through closeEvent, so the exit confirmation applies here too.
    actSairWindows = acao("actSairWindows", "Sair para Windows", [this] { close(); });
}

void TfrmPrincipal::criarBarra() {
    BarraNavegacao& bar = *JvOutlookBar1;
    const QStyle& s = *style();
    const int menu = bar.adicionarPagina("Menu Principal");
    bar.adicionarBotao(menu, "Empresas", actEmpresaManutencao, s.standardIcon(QStyle::SP_DirHomeIcon));
    bar.adicionarBotao(menu, "Finalizar Emitente", actFinalizarEmitente,
                       s.standardIcon(QStyle::SP_DialogCloseButton));
    bar.adicionarSeparador(menu);
    bar.adicionarBotao(menu, "MDF-e Manutenção", actMDFEmanutencao,
                       s.standardIcon(QStyle::SP_FileDialogDetailedView));
    const int ferramentas = bar.adicionarPagina("Ferramentas/Utilitários");
    bar.adicionarBotao(ferramentas, "Certificado Digital", actCertificadoConfig,
                       s.standardIcon(QStyle::SP_DialogApplyButton));
    bar.adicionarBotao(ferramentas, "Cópia de Segurança(Backup)", actBackup,
                       s.standardIcon(QStyle::SP_DriveHDIcon));
    bar.adicionarBotao(ferramentas, "Enviar XML´s Contabilidade", actGerarXMLContabilidade,
                       s.standardIcon(QStyle::SP_DialogSaveButton));
    bar.adicionarSeparador(ferramentas);
    bar.adicionarBotao(ferramentas, "Sair para Windows", actSairWindows,
                       s.standardIcon(QStyle::SP_TitleBarCloseButton));

    // The title bar reports button clicks and page changes; each handler ignores negative indices.
    connect(&bar, &BarraNavegacao::botaoClicado, this, [this](int indice) {
        if (indice < 0) return;
        const int pagina = JvOutlookBar1->paginaAtiva();
        setWindowTitle(QString("Você selecionou \"%1\" na página \"%2\"")
                           .arg(JvOutlookBar1->tituloBotao(pagina, indice),
                                JvOutlookBar1->tituloPagina(pagina)));
    });
    connect(&bar, &BarraNavegacao::paginaMudando, this, [this](int de, int para) {
        if (de < 0 || para < 0) return;
        setWindowTitle(QString("Pagina alterada de \"%1\" para \"%2\"")
                           .arg(JvOutlookBar1->tituloPagina(de), JvOutlookBar1->tituloPagina(para)));
    });
    connect(&bar, &BarraNavegacao::paginaMudou, this, [this](int indice) {
        if (indice < 0) return;
        setWindowTitle(QString("Pagina alterada para \"%1\"").arg(JvOutlookBar1->tituloPagina(indice)));
    });
}

QString TfrmPrincipal::painelStatus(int indice) const {
    // Any index other than 0 returns panel 1.
    return indice == 0 ? painel0_->text() : painel1_->text();
}

void TfrmPrincipal::timerTick() {
    painel0_->setText(QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss"));
    painel1_->setText("Empresa: " + QString::fromStdString(emitente_.RAZAO_SOCIAL));
    // ID > 0 means a company is started: the manifest, finish, certificate and XML actions are
    // enabled, and company maintenance is disabled. Company maintenance is enabled only for a
    // negative ID, so ID 0 disables both groups. Backup and exit are never gated. Example: ID 5
    // enables the four, ID -1 only Empresas.
    const bool iniciada = emitente_.ID > 0;
    actMDFEmanutencao->setEnabled(iniciada);
    actFinalizarEmitente->setEnabled(iniciada);
    actCertificadoConfig->setEnabled(iniciada);
    actGerarXMLContabilidade->setEnabled(iniciada);
    actEmpresaManutencao->setEnabled(emitente_.ID < 0);
}

void TfrmPrincipal::finalizarEmitente() {
    // Nothing changes unless the operator confirms.
    if (!dialogos_.perguntar("Confirma saida da empresa atual ?\r\n\r\nEmpresa: " +
                                 emitente_.RAZAO_SOCIAL,
                             "Confirmação", true)) {
        return;
    }
    // The hosted screen is released before the company data is cleared. The actions follow on the
    // next timer tick, from the ID the cleared object then holds.
    ui::TfrmDefaultConsulta::LiberarHospedada(pnlMaster);
    emitente_.Clear();
}

void TfrmPrincipal::semTela() {
    // Shown for an action whose screen callback is empty.
    dialogos_.mensagem("Esta função ainda não está disponível nesta versão do programa.", "Aviso!",
                       config::Icone::Informacao);
}

void TfrmPrincipal::protegido(const std::function<void()>& acao) {
    try {
        // Only std::exception is caught here; anything else leaves the handler.
        acao();
    } catch (const std::exception& e) {
        dialogos_.mensagem(e.what(), "Erro", config::Icone::Erro);
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* evento) {
    // Refusing ignores the event, and the window stays open.
    if (!dialogos_.perguntar("Deseja realmente encerrar o Aplicativo?", "Encerrar", false)) {
        evento->ignore();
        return;
    }
    evento->accept();
    // The timer stops so no tick runs during teardown; then the database connection is closed.
    timer_principal->stop();
    dtmDefault_.cnx_BD.close();
}

} // namespace varmet::app
