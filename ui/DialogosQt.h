#pragma once

#include "config/Dialogos.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

namespace varmet::ui {

// Text of the core (UTF-8, "\r\n" or a lone "\r" as line breaks) as a person sees it in Qt.
QString TextoTela(const std::string& texto);

// Dialogos of the desktop program: Qt message boxes with the titles, buttons, default button and
// icons the core asks for, and the wait message (MensagemEspera.h). Boxes and the wait message
// are centred on the chosen window, or on the active window when none is chosen.
class DialogosQt final : public config::Dialogos {
public:
    explicit DialogosQt(QWidget* janela = nullptr) : janela_(janela) {}
    void setJanela(QWidget* janela) { janela_ = janela; }

    bool perguntar(const std::string& texto, const std::string& titulo, bool padraoSim) override;
    void mensagem(const std::string& texto, const std::string& titulo, config::Icone icone) override;
    // A masked line (QInputDialog); the wait message is closed first so that it cannot cover it.
    std::optional<std::string> pedirSenha(const std::string& texto, const std::string& titulo) override;
    void mostrarEspera(const std::string& texto, int segundos) override;
    void fecharEspera() override;
    void aguardar(const std::string& texto, int milissegundos) override;
    // Paints and answers the window system; the user's input waits (the wait message has the
    // other windows disabled anyway).
    void atualizarTela() override;

private:
    QWidget* dono() const;
    QPointer<QWidget> janela_;
};

} // namespace varmet::ui
