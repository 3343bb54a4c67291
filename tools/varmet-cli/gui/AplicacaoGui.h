#pragma once

// Painting commands need the GUI library, not a display: the offscreen platform unless one is
// chosen, and an application object for the length of the command.

#include <QGuiApplication>

#include <memory>

namespace varmet::cli {

inline std::unique_ptr<QGuiApplication> AplicacaoParaPintar() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (QGuiApplication::instance() != nullptr) {
        return nullptr;
    }
    static int argc = 1;
    static char nome[] = "varmet-cli";
    static char* argv[] = {nome, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace varmet::cli
