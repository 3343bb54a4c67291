/*
 * Gives every screen its base behaviour. Closing is gated on FFecharOK in reject and closeEvent.
 * On first show an event filter is installed on the dialog and all its child widgets; it makes
 * Enter move focus as Tab does, and plain edits get upper-case input. Top-level screens are placed
 * on each show. ShowForm owns a screen for one modal run and returns a copy of FRetorno. Protegido
 * wraps handlers so that a std::exception becomes an error box, through the given Dialogos or else
 * a local DialogosQt.
 */
#include "ui/FrmDefault.h"

#include "config/Dialogos.h"
#include "data/ReabrirQuery.h"
#include "ui/DialogosQt.h"
#include "ui/LigacaoCampo.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QValidator>

namespace varmet::ui {

namespace {

// Upper-cases the whole text on every change and accepts anything, so it changes letter case
// without limiting what can be typed.
class ValidadorMaiusculas final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& entrada, int&) const override {
        entrada = entrada.toUpper();
        return Acceptable;
    }
};

// A dynamic property that EntradaLivre sets and prepararControles reads to leave an edit alone.
const char* const kEntradaLivre = "varmetEntradaLivre";

} // namespace

// The validator is parented to the edit, so it is deleted together with it.
void EntradaMaiuscula(QLineEdit& edit) { edit.setValidator(new ValidadorMaiusculas(&edit)); }

void EntradaLivre(QLineEdit& edit) { edit.setProperty(kEntradaLivre, true); }

TfrmDefault::TfrmDefault(QWidget* parent, config::Dialogos* dialogos)
    : QDialog(parent), dialogos_(dialogos) {
    // Caption with the system menu only: no help, minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
}

TfrmDefault::~TfrmDefault() = default;

TRetornoConsulta TfrmDefault::ShowForm(const Fabrica& criar) {
    std::unique_ptr<TfrmDefault> tela = criar();
    // FRetorno is copied into the return value before the unique_ptr frees the screen at the end
    // of the call.
    tela->exec();
    return tela->FRetorno;
}

std::string TfrmDefault::GetCondicaoSQL() const {
    std::string sql;
    // Example: conditions "A=1" and "B=2" give "\r\nAND A=1\r\nAND B=2". With no conditions the
    // result is an empty string.
    for (int i = 0; i < FParamSelecao.Count(); ++i) sql += "\r\nAND " + FParamSelecao[i];
    return sql;
}

std::string TfrmDefault::TFieldGetFoneFormat(const data::Field& campo) {
    return data::TFieldGetFoneFormat(campo);
}

std::string TfrmDefault::TFieldGetCPFCNPJFormat(const data::Field& campo) {
    return data::TFieldGetCPFCNPJFormat(campo);
}

void TfrmDefault::reject() {
    // Escape and the close button arrive here. While FFecharOK is false the call is dropped and
    // the dialog stays open.
    if (FFecharOK) QDialog::reject();
}

void TfrmDefault::closeEvent(QCloseEvent* evento) {
    if (!FFecharOK) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

void TfrmDefault::showEvent(QShowEvent* evento) {
    // The control pass runs once, at first show, when subclass constructors have already created
    // their widgets. Placement runs on every show, but only while the screen is a top-level
    // window, so hosted screens are not moved.
    if (!preparada_) {
        preparada_ = true;
        prepararControles();
    }
    if (isWindow()) posicionar();
    QDialog::showEvent(evento);
}

void TfrmDefault::prepararControles() {
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) {
        w->installEventFilter(this);
        auto* edit = qobject_cast<QLineEdit*>(w);
        // Only exact QLineEdit objects qualify; subclasses of QLineEdit keep their own input
        // handling.
        if (!edit || edit->metaObject() != &QLineEdit::staticMetaObject) continue;
        QWidget* pai = edit->parentWidget();
        // The line edits inside spin boxes and combo boxes belong to those controls and are
        // skipped.
        if (qobject_cast<QAbstractSpinBox*>(pai) || qobject_cast<QComboBox*>(pai)) continue;
        if (edit->property(LigacaoCampo::kPropriedade).isValid()) continue;
        if (edit->property(kEntradaLivre).toBool()) continue;
        // Edits in password or no-echo mode, or with a validator such as a mask, keep their own
        // input rules.
        if (edit->echoMode() != QLineEdit::Normal || edit->validator()) continue;
        EntradaMaiuscula(*edit);
    }
}

QPoint PosicaoInicialJanela(const QRect& tela, const QRect& dono, const QSize& tamanho) {
    // Example: on an 800×600 screen a 780×560 window opens at (0,0). A 600×400 window whose owner
    // frame is (100,50) with size 1000×700 opens at (100+200, 50+150) = (300,200).
    if (tela.size() == QSize(800, 600) && tamanho.height() >= 540) return tela.topLeft();
    const QRect base = dono.isValid() ? dono : tela;
    return {base.x() + (base.width() - tamanho.width()) / 2,
            base.y() + (base.height() - tamanho.height()) / 2};
}

void TfrmDefault::posicionar() {
    // Before the window has a screen, the primary screen is used; if there is no screen at all,
    // the window is not moved.
    QScreen* tela = screen() ? screen() : QApplication::primaryScreen();
    if (!tela) return;
    QRect dono;
    // The owner counts only while its top-level window is visible. Otherwise dono stays an invalid
    // QRect and the screen becomes the base.
    if (QWidget* w = parentWidget() ? parentWidget()->window() : nullptr; w && w->isVisible()) {
        dono = w->frameGeometry();
    }
    move(PosicaoInicialJanela(tela->geometry(), dono, size()));
}

bool TfrmDefault::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        // Ctrl+Enter passes through unchanged. Buttons keep Enter to click, and multi-line editors
        // keep it to break lines.
        if (enter && !(tecla->modifiers() & Qt::ControlModifier) &&
            !qobject_cast<QAbstractButton*>(objeto) && !qobject_cast<QPlainTextEdit*>(objeto) &&
            !qobject_cast<QTextEdit*>(objeto)) {
            focusNextPrevChild(true);
            // Returning true consumes the key, so it never reaches the focused control.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmDefault::MostrarErro(const std::exception& erro) {
    if (dialogos_) {
        dialogos_->mensagem(erro.what(), "Erro", config::Icone::Erro);
    } else {
        DialogosQt(this).mensagem(erro.what(), "Erro", config::Icone::Erro);
    }
}

// Only std::exception is caught; exceptions of any other type propagate to the caller.
void TfrmDefault::Protegido(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const std::exception& e) {
        MostrarErro(e);
    }
}

} // namespace varmet::ui
