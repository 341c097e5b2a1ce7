/*
 * Backs the set-up program: it lists camera names, reads and writes the chosen settings through
 * config::TOptions, signals a running program, and finds and starts the program executable.
 * Reading and writing both go through TOptions, so a read falls back to defaults and a write keeps
 * the file's other settings. ProgramPath builds on FindProgram's search, and StartProgram launches
 * what ProgramPath returns.
 */
#include "tools/core/uSetupWizardConfig.h"

#include "config/core/uOptions.h"
#include "platform/core/AppFolder.h"
#include "platform/core/Error.h"
#include "platform/core/Language.h"
#include "platform/core/Messages.h"
#include "platform/core/ProgramSettings.h"
#include "platform/core/WindowSocket.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lumivo::tools {

QStringList WizardCameraNames()
{
    QStringList names;
    for (int t = 0; t < config::kCameraModelCount; ++t)
        names << QStringLiteral("Velura ") + config::CameraModelNameOf(t);
    return names;
}

TWizardChoices ReadWizardChoices()
{
    TWizardChoices choices;
    // Set before the try, so this default folder stands if reading the configuration throws.
    choices.SaveFolder = config::TOptions::DefaultSaveFolder();
    try {
        // Building TOptions reads the configuration; an Error from it is caught below.
        const config::TOptions options;
        choices.CameraType = options.CameraType;
        choices.PicOnCard = options.PicOnCard;
        choices.SaveFolder = options.SaveFolder;
    } catch (const Error&) {
        // An unreadable configuration is replaced by what the user chooses now.
    }
    return choices;
}

void WriteWizardConfig(const TWizardChoices& choices)
{
    const QString folder = choices.SaveFolder.trimmed();
    if (folder.isEmpty())
        throw Error(QStringLiteral("Zadejte adresář pro ukládání obrázků."));
    // mkpath also returns true for a folder that already exists, so only a real failure to create
    // it throws.
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Adresář pro ukládání obrázků \"%1\" nelze vytvořit.").arg(folder));

    // A configuration that cannot be read is not overwritten on a guess.
    config::TOptions options;
    // CameraTypeInRange is applied again here, so a bad index never reaches the file.
    options.CameraType = config::CameraTypeInRange(choices.CameraType);
    options.PicOnCard = choices.PicOnCard;
    options.SaveFolder = folder;
    options.NoSave = false;
    options.SaveOnExit();
}

bool NotifyRunningProgram()
{
    return platform::PostWindowMessage(QStringLiteral("TfrmTwain"), WM_CONFIG_CHANGED);
}

namespace {
const QString kProgramName = QStringLiteral("lumivo");

bool IsProgramFile(const QString& path)
{
    const QFileInfo info(path);
    // Relative paths are refused, so nothing is resolved against the working folder.
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}
} // namespace

QString FindProgram(const QString& wizardFolder, const QString& recorded, const QStringList& searchPath)
{
    // The program file beside the set-up program is tried first.
    if (!wizardFolder.isEmpty() && QDir::isAbsolutePath(wizardFolder)) {
        const QString beside = QDir::cleanPath(QDir(wizardFolder).filePath(kProgramName));
        if (IsProgramFile(beside))
            return beside;
    }
    // recorded counts only when it is an absolute path to an executable; an empty or relative
    // value falls through to the search.
    if (IsProgramFile(recorded))
        return QDir::cleanPath(recorded);
    QStringList folders;
    for (const QString& folder : searchPath)
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
            folders << folder;
    // With no folders at all findExecutable would search $PATH itself, relative entries included.
    if (folders.isEmpty())
        return {};
    const QString found = QStandardPaths::findExecutable(kProgramName, folders);
    // findExecutable's result is checked again, so a non-empty return is always an absolute path
    // to an executable.
    return IsProgramFile(found) ? QDir::cleanPath(found) : QString();
}

QString ProgramPath()
{
    const QString found = FindProgram(platform::ProgramFolder(), platform::RecordedProgramPath(),
                                      qEnvironmentVariable("PATH").split(QLatin1Char(':')));
    // The fallback path may not exist; StartProgram checks it before launching.
    return found.isEmpty() ? platform::ProgramFolder() + QLatin1Char('/') + kProgramName : found;
}

bool StartProgram(const QStringList& arguments)
{
    const QString program = ProgramPath();
    if (!IsProgramFile(program))
        return false;
    const QString language = platform::LanguageOption();
    // The language option goes in front, for example --lang cs followed by the handed-over
    // arguments.
    const QStringList all = language.isEmpty() ? arguments : QStringList{QStringLiteral("--lang"), language} + arguments;
    // Detached, so the started program runs on after the set-up program exits; its working folder
    // is AppFolder().
    return QProcess::startDetached(program, all, platform::AppFolder());
}

} // namespace lumivo::tools
