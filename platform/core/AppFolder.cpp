#include "platform/core/AppFolder.h"

#include "platform/core/Language.h"
#include "platform/core/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lumivo::platform {

TFolderEnvironment TFolderEnvironment::Current()
{
    TFolderEnvironment environment;
    environment.LumivoHome = qEnvironmentVariable("LUMIVO_HOME");
    environment.XdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    environment.Home = qEnvironmentVariable("HOME");
    if (environment.Home.isEmpty())
        environment.Home = QDir::homePath();
    return environment;
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool IsInstalledProgramFolder(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    return QFileInfo(folder).fileName() == QLatin1String("bin") &&
           QFileInfo(folder + QStringLiteral("/../share/lumivo")).isDir();
}

QString SettingsFolderFor(const QString& programFolder, const TFolderEnvironment& environment)
{
    if (!environment.LumivoHome.isEmpty())
        return QDir::cleanPath(environment.LumivoHome);
    if (!IsInstalledProgramFolder(programFolder))
        return QDir::cleanPath(programFolder);
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const QString config = QDir::isAbsolutePath(environment.XdgConfigHome)
                               ? environment.XdgConfigHome
                               : environment.Home + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/lumivo"));
}

QString AppFolder()
{
    const TFolderEnvironment environment = TFolderEnvironment::Current();
    const QString programFolder = ProgramFolder();
    const QString folder = SettingsFolderFor(programFolder, environment);
    if (environment.LumivoHome.isEmpty() && IsInstalledProgramFolder(programFolder) && !QFileInfo(folder).isDir()) {
        // The settings folder of an installed program: private to the user, like the rest of ~/.config.
        if (QDir().mkpath(folder))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

QString AppFile(const QString& name)
{
    return AppFolder() + QLatin1Char('/') + name;
}

QString DefaultPicturesFolder()
{
    // Pictures are the user's whichever way the program runs: never beside the executable, never in the settings
    // folder that LUMIVO_HOME names.
    const TFolderEnvironment environment = TFolderEnvironment::Current();
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = environment.Home;
    return QDir::cleanPath(pictures + QStringLiteral("/Lumivo"));
}

QString SetupWizardPath()
{
    const QString name = QStringLiteral("SetupWizard");
    const QString home = qEnvironmentVariable("LUMIVO_HOME");
    if (!home.isEmpty() && QFileInfo(QDir(home).filePath(name)).isFile())
        return QDir::cleanPath(QDir(home).filePath(name));
    return ProgramFolder() + QLatin1Char('/') + name;
}

bool StartSetupWizard(const QStringList& arguments)
{
    // A language asked for on the command line holds for the set-up program too.
    const QString language = LanguageOption();
    const QStringList all = language.isEmpty() ? arguments : QStringList{QStringLiteral("--lang"), language} + arguments;
    // A missing program is found out here rather than by a process forked to fail, which would hold the
    // instance lock for a moment after this run has ended.
    const QString program = SetupWizardPath();
    if (!QFileInfo(program).isExecutable())
        return false;
    // A set-up program that does not lie beside this one finds it again through the record.
    RecordProgramPath(QCoreApplication::applicationFilePath());
    return QProcess::startDetached(program, all, AppFolder());
}

} // namespace lumivo::platform
