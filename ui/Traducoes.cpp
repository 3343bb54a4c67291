#include "ui/Traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace varmet::ui {

bool CarregarTraducoesQt(QCoreApplication& aplicacao) {
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(ptBR);
    auto tradutor = std::make_unique<QTranslator>();
    if (!tradutor->load(ptBR, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    // Owned by the application from here on (Qt parent): installed while it lives.
    tradutor->setParent(&aplicacao);
    return QCoreApplication::installTranslator(tradutor.release());
}

} // namespace varmet::ui
