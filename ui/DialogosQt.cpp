/*
 * Implements the core's dialog interface with Qt. Each box is built on the stack and centred on
 * dono(), which is the chosen window while it lives and otherwise the active window. The texts of
 * the question, message, password and wait calls pass through TextoTela first, so the core's line
 * breaks show as real breaks. The wait message itself lives in MensagemEspera, and pedirSenha
 * closes it before opening its own box.
 */
#include "ui/DialogosQt.h"

#include "ui/MensagemEspera.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace varmet::ui {

QString TextoTela(const std::string& texto) {
    QString s = QString::fromStdString(texto);
    // "\r\n" has to be replaced before the lone "\r". In the other order "a\r\nb" would become
    // "a\n\nb", which adds an empty line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A carriage return alone also breaks the line (the engine's wait messages use it); Qt would
    // draw it as a blank.
    s.replace(QChar(u'\r'), QChar(u'\n'));
    return s;
}

// janela_ is a QPointer, so a chosen window that was destroyed reads as null here and the box
// falls back to the active window. That window may be null too, and the box then has no owner.
QWidget* DialogosQt::dono() const {
    if (janela_) return janela_;
    return QApplication::activeWindow();
}

bool DialogosQt::perguntar(const std::string& texto, const std::string& titulo, bool padraoSim) {
    QMessageBox caixa(QMessageBox::Question, TextoTela(titulo), TextoTela(texto),
                      QMessageBox::Yes | QMessageBox::No, dono());
    // Escape answers No whatever the default button is, so dismissing the question never counts as
    // Yes.
    caixa.setDefaultButton(padraoSim ? QMessageBox::Yes : QMessageBox::No);
    caixa.setEscapeButton(QMessageBox::No);
    return caixa.exec() == QMessageBox::Yes;
}

void DialogosQt::mensagem(const std::string& texto, const std::string& titulo, config::Icone icone) {
    QMessageBox::Icon i = QMessageBox::Information;
    // An icon value outside these four cases keeps Information.
    switch (icone) {
    case config::Icone::Informacao: i = QMessageBox::Information; break;
    case config::Icone::Aviso: i = QMessageBox::Warning; break;
    case config::Icone::Erro: i = QMessageBox::Critical; break;
    case config::Icone::Pergunta: i = QMessageBox::Question; break;
    }
    QMessageBox caixa(i, TextoTela(titulo), TextoTela(texto), QMessageBox::Ok, dono());
    caixa.exec();
}

std::optional<std::string> DialogosQt::pedirSenha(const std::string& texto, const std::string& titulo) {
    FecharMensagemEspera();
    QInputDialog caixa(dono());
    caixa.setWindowTitle(TextoTela(titulo));
    caixa.setLabelText(TextoTela(texto));
    caixa.setTextEchoMode(QLineEdit::Password);
    caixa.setOkButtonText(QStringLiteral("OK"));
    caixa.setCancelButtonText(QStringLiteral("Cancelar"));
    if (caixa.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // After the std::string is built, the UTF-8 buffer is overwritten with zeros and the dialog's
    // text is cleared. The password is then held only by the returned string.
    QByteArray utf8 = caixa.textValue().toUtf8();
    std::string senha(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    utf8.fill('\0');
    caixa.setTextValue(QString());
    return senha;
}

void DialogosQt::mostrarEspera(const std::string& texto, int segundos) {
    MostrarMensagemEspera(dono(), TextoTela(texto), segundos);
}

void DialogosQt::fecharEspera() { FecharMensagemEspera(); }

void DialogosQt::aguardar(const std::string& texto, int milissegundos) {
    AguardarComMensagemEspera(dono(), TextoTela(texto), milissegundos);
}

// Runs pending events for at most 20 ms and skips keyboard and mouse input, so painting keeps up
// during long core work without the operator acting meanwhile.
void DialogosQt::atualizarTela() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20); }

} // namespace varmet::ui
