#pragma once

#include <QString>

class QWidget;

namespace lumivo::platform {

// The help: Czech HTML pages built into the program, contents page first ("qrc:/help/index.html").
QString HelpContentsUrl();

// Opens the help window at its table of contents (F1 everywhere, "Nápověda" in the main window).
void ShowHelpContents();
// The help window, when it was ever opened (tests read which page it shows).
QWidget* HelpWindow();
// Closes every help window (shutdown).
void CloseAllHelpWindows();

// Makes F1 inside the window open the help contents.
void InstallHelpKey(QWidget* window);

// Loads Qt's own Czech texts so standard buttons read "Ano", "Ne", "Zrušit".
void InstallCzechTranslation();

// Installs the program's own translation for a second language ("en"; the program's texts are Czech), replacing
// one installed before. False for a language the program does not carry. The program never calls it at start-up.
bool InstallTranslation(const QString& language);
// Removes the translation InstallTranslation installed: the windows created afterwards are Czech again.
void RemoveTranslation();

// The presenter that shows real message boxes: no owner, caption "Lumivo", the kind's icon, Czech buttons.
void InstallMessageBoxPresenter();

} // namespace lumivo::platform
