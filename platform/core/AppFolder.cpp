#include "platform/core/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumivo::platform {

QString AppFolder()
{
    const QByteArray home = qgetenv("LUMIVO_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(home));
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString AppFile(const QString& name)
{
    return AppFolder() + QLatin1Char('/') + name;
}

} // namespace lumivo::platform

#include <QProcess>

namespace lumivo::platform {

bool StartSetupWizard(const QStringList& arguments)
{
    return QProcess::startDetached(AppFile(QStringLiteral("SetupWizard")), arguments, AppFolder());
}

} // namespace lumivo::platform
