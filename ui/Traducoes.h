#pragma once

// Qt's own texts in Portuguese: the standard buttons of message boxes ("Sim", "Não",
// "Cancelar"), the file, print and print-preview dialogs, the calendar and the context menus of
// edits. The program's own texts are written in Portuguese already; these come from Qt's
// translations installed on the system (qtbase_pt_BR, Debian package qt6-translations-l10n).

class QCoreApplication;

namespace varmet::ui {

// Installs qtbase_pt_BR from the system's Qt translations into the application and makes
// Brazilian Portuguese the default locale of the widgets (month and day names, the calendar).
// False when the translation file could not be loaded: Qt's texts then stay in English.
bool CarregarTraducoesQt(QCoreApplication& aplicacao);

} // namespace varmet::ui
