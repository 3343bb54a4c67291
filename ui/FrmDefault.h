#pragma once

#include "ui/MascarasEdit.h"
#ifndef Q_MOC_RUN  // moc cannot read the standard headers the core uses
#include "ui/TiposFormulario.h"
#endif

#include <QDialog>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;

namespace varmet::config {
class Dialogos;
}
namespace varmet::data {
class Field;
}

namespace varmet::ui {

// Base of every screen. It may be closed only once FFecharOK says so (record screens set it in
// their buttons); the Enter key without Ctrl moves to the next control as Tab does (buttons and
// multi-line editors keep their Enter); when first shown, every plain single-line edit that is
// not bound to a field, not a password and has no validator gets upper-case input. A window
// taller than 540 pixels on an 800 × 600 screen opens at the top-left corner; other windows are
// centred on their owner (on the screen without one).
//
// Errors of the screen's own buttons are shown in the error box ("Erro") through the Dialogos
// given, or a Qt message box when none was.
class TfrmDefault : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefault(QWidget* parent = nullptr, config::Dialogos* dialogos = nullptr);
    ~TfrmDefault() override;

    using Fabrica = std::function<std::unique_ptr<TfrmDefault>()>;
    // Creates the screen, shows it modally, frees it; returns what it found.
    static TRetornoConsulta ShowForm(const Fabrica& criar);

    TParametrosSelecao& ParamSelecao() { return FParamSelecao; }
    bool FecharOK() const { return FFecharOK; }
    const TRetornoConsulta& Retorno() const { return FRetorno; }
    // The selection conditions, each as "\r\nAND " + condition, in order.
    virtual std::string GetCondicaoSQL() const;

    // Field handlers every screen can attach (ui/MascarasEdit.h, data/ReabrirQuery.h).
    static void TEditMascaraCNPJ(QLineEdit& edit) { LigarMascara(edit, MascaraEdit::CNPJ); }
    static void TEditMascaraCPF(QLineEdit& edit) { LigarMascara(edit, MascaraEdit::CPF); }
    static void TEditMascaraCPFCNPJ(QLineEdit& edit) { LigarMascara(edit, MascaraEdit::CPFCNPJ); }
    static void TEditMascaraCEP(QLineEdit& edit) { LigarMascara(edit, MascaraEdit::CEP); }
    static void TEditMascaraTELEFONE(QLineEdit& edit) { LigarMascara(edit, MascaraEdit::TELEFONE); }
    static std::string TFieldGetFoneFormat(const data::Field& campo);
    static std::string TFieldGetCPFCNPJFormat(const data::Field& campo);

    config::Dialogos* dialogos() const { return dialogos_; }

public Q_SLOTS:
    // Refused until FFecharOK is true (Esc, the window's close button).
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

    // Shows the error in the error box.
    void MostrarErro(const std::exception& erro);
    // Runs a handler of the screen; an error is shown and the screen goes on.
    void Protegido(const std::function<void()>& acao);

    TParametrosSelecao FParamSelecao;
    bool FFecharOK = false;
    TRetornoConsulta FRetorno;

private:
    void prepararControles();
    void posicionar();

    config::Dialogos* dialogos_;
    bool preparada_ = false;
};

// Where a screen of `tamanho` opens: at the top-left corner of an 800 × 600 screen when at least
// 540 pixels high, otherwise centred on its owner's frame (on the screen when `dono` is empty).
QPoint PosicaoInicialJanela(const QRect& tela, const QRect& dono, const QSize& tamanho);

// Upper-case input for an edit (what the operator types is upper-cased as typed).
void EntradaMaiuscula(QLineEdit& edit);
// Keeps a plain edit out of the screen's upper-case rule (e-mail addresses, file names).
void EntradaLivre(QLineEdit& edit);

} // namespace varmet::ui
