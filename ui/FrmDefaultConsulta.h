#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace varmet::ui {

// Base of the list screens hosted in the main window's work area, one at a time. (Only the
// hosting lives here for now; the list itself — search, grid, command bar — comes with the
// form framework.)
class TfrmDefaultConsulta : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDefaultConsulta(QWidget* parent = nullptr);

    using Fabrica = std::function<std::unique_ptr<TfrmDefaultConsulta>()>;

    // Hosts a list screen in `pai`: the screen hosted there before, if any, is freed first;
    // then the new one is created, set to fill `pai` with no border, placed on it and shown.
    // `pai` owns the screen. Returns it.
    static TfrmDefaultConsulta* Manutencao(const Fabrica& criar, QWidget* pai);
    // The list screen hosted in `pai`, or nullptr.
    static TfrmDefaultConsulta* Hospedada(const QWidget* pai);
    // Frees the list screen hosted in `pai`, if any.
    static void LiberarHospedada(QWidget* pai);
};

} // namespace varmet::ui
