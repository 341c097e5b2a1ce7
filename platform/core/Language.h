#pragma once

#include <QString>
#include <QStringList>

namespace lumivo::platform {

// The languages the windows come in: Czech, the program's own, and English from the translation.
enum class TLanguage { Czech, English };

// A language code of the "--lang" option, checked: "cs" or "en". Raises lumivo::Error for any other.
QString CheckedLanguageCode(const QString& code);

// Takes "--lang cs|en" (also "--lang=en") out of args and returns its value, empty when not given; the last one
// given counts. Raises lumivo::Error for a missing or unknown value.
QString TakeLanguageOption(QStringList& args);

// The locale variables the choice reads.
struct TLocaleEnvironment {
    QString Language;   // LANGUAGE: a list of languages separated by colons, most wanted first
    QString LcAll;      // LC_ALL
    QString LcMessages; // LC_MESSAGES
    QString Lang;       // LANG
    static TLocaleEnvironment Current();
};

// The language of a run: the option when given; else the first entry of LANGUAGE that is Czech or English;
// else English when the first set of LC_ALL, LC_MESSAGES and LANG names English; else Czech (also for C and
// for languages the program does not carry).
TLanguage ChooseLanguage(const QString& option, const TLocaleEnvironment& environment);

// "cs" or "en".
QString LanguageCode(TLanguage language);

// The language the user asked for on the command line, handed on to the set-up program ("--lang" before its
// own arguments); empty when the run follows the environment.
void SetLanguageOption(const QString& option);
QString LanguageOption();

} // namespace lumivo::platform
