#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace varmet::ui {

// The wait message shown while a long step runs: stay-on-top, frameless, white, 507 × 60 at
// first, an icon and the text. It refuses every close request; only FecharMensagemEspera removes
// it. While it is shown the application's other top-level windows are disabled.
class TfrmMENSAGEMespera final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMENSAGEMespera(QWidget* dono);
    ~TfrmMENSAGEMespera() override;

    QString mensagem() const;
    void setMensagem(const QString& texto);
    QWidget* dono() const { return dono_; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    friend void MostrarMensagemEspera(QWidget*, const QString&, int);
    friend void FecharMensagemEspera();
    void desabilitarOutrasJanelas();
    void reabilitarJanelas();

    QPointer<QWidget> dono_;
    QLabel* imgIcone_;
    QLabel* lblMensagem_;
    QList<QPointer<QWidget>> desabilitadas_;
    bool liberando_ = false;
};

// Shows the wait message with the text (or updates the one shown), sizes it to
// 8 × (length of the trimmed text) + 110 pixels wide, centres it on the owner, lets it paint,
// then blocks the calling thread for segundos seconds (0: no delay).
void MostrarMensagemEspera(QWidget* dono, const QString& texto, int segundos);
// Shows (or updates) the wait message with the text, then waits milissegundos in a local event
// loop that leaves out user input: the screen repaints, nothing else can be started meanwhile.
void AguardarComMensagemEspera(QWidget* dono, const QString& texto, int milissegundos);
// Closes the wait message when one is shown, re-enabling the windows it disabled.
void FecharMensagemEspera();
// The wait message shown now, or nullptr.
TfrmMENSAGEMespera* MensagemEsperaAtual();

} // namespace varmet::ui
