#pragma once

#include "platform/core/Language.h"

#include <QString>
#include <QStringList>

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

// Loads Qt's own Czech texts so standard buttons read "Ano", "Ne", "Zrušit" (InstallLanguage(TLanguage::Czech)).
void InstallCzechTranslation();

// Switches the windows created from now on, Qt's standard buttons and the default locale to the language: Czech
// with Qt's own Czech texts and without the program's translation, or English with the program's translation and
// without Qt's Czech texts. Installing again replaces what an earlier call installed.
void InstallLanguage(TLanguage language);

// Takes "--lang cs|en" out of the arguments, remembers it for the set-up program and installs the language
// ChooseLanguage picks from it and the environment. False (the error on stderr) for a bad option.
bool InstallLanguageFromArguments(QStringList& arguments);

// Installs the program's own translation for a second language ("en"; the program's texts are Czech), replacing
// one installed before. False for a language the program does not carry.
bool InstallTranslation(const QString& language);
// Removes the translation InstallTranslation installed: the windows created afterwards are Czech again.
void RemoveTranslation();

// The program's icon on every window and the launcher's name (cz.lumivo.Lumivo), so the desktop shows the
// installed launcher's icon and name for the running program.
void InstallProgramIdentity();

// The presenter that shows real message boxes: no owner, caption "Lumivo", the kind's icon, Czech buttons.
void InstallMessageBoxPresenter();

} // namespace lumivo::platform
