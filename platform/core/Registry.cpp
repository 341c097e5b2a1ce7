#include "platform/core/Registry.h"

#include "platform/core/FileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace lumivo::platform {

const char* const kSupportedCameras =
    "K-110,K-120,K-125,K-130,K-140/K-141,K-150,K-160,K-170,K-130,K-185/K-180,K-190Z,K-200Z,K-210Z";

QString RegistryFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Altavia/Zeph.ini");
}

namespace {

QStringList ReadLines()
{
    QFile file(RegistryFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

bool IsGroupLine(const QString& line) { return line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']')); }

} // namespace

bool WriteRegistryString(const QString& group, const QString& name, const QString& value)
{
    QStringList lines = ReadLines();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    const QString entry = name + QLatin1Char('=') + value;
    int groupAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == header) {
            groupAt = i;
            break;
        }
    }
    if (groupAt < 0) {
        lines << header << entry;
    } else {
        int end = groupAt + 1;
        bool replaced = false;
        for (; end < lines.size() && !IsGroupLine(lines[end]); ++end) {
            if (lines[end].section(QLatin1Char('='), 0, 0).trimmed() == name) {
                lines[end] = entry;
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(end, entry);
    }
    if (!QDir().mkpath(QFileInfo(RegistryFile()).path()))
        return false;
    try {
        WriteFileAtomically(RegistryFile(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const EFileWriteError&) {
        return false;
    }
    return true;
}

QString ReadRegistryString(const QString& group, const QString& name, const QString& defaultValue)
{
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    for (const QString& line : ReadLines()) {
        if (IsGroupLine(line))
            inGroup = line.trimmed() == header;
        else if (inGroup && line.section(QLatin1Char('='), 0, 0).trimmed() == name)
            return line.section(QLatin1Char('='), 1);
    }
    return defaultValue;
}

void RegisterSupportedCameras()
{
    WriteRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S"), QString::fromLatin1(kSupportedCameras));
}

} // namespace lumivo::platform
