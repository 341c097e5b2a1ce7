/*
 * Keeps one capture profile in memory and in config.xml under Lumivo, Config, Profiles and the
 * kind's own element. Construction checks the kind and loads, filling any missing attribute from
 * that kind's row of kLoadDefaults. A file that cannot be read leaves every built-in value and
 * marks the run's settings as not saved. Destruction saves unless the profile is read-only or that
 * mark is set, and it reports a failed save through ReportSettingsNotSaved instead of throwing.
 */
#include "config/core/uProfile.h"

#include "config/core/uOptions.h"
#include "config/core/uXMLConfig.h"
#include "platform/core/AppFolder.h"
#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"

#include <exception>

namespace lumivo::config {

namespace {

// Fields follow the column order of each kLoadDefaults row: the Microscope row gives Zoom 210,
// Flash 2 and Focus 240.
struct TProfileValues {
    int Zoom, ZoomK200, ZoomK210, Flash, Exposure, Mode, Resolution, Sensitivity, Correction, WB, Focus,
        ApertureSize, ShutterSpeed;
};

// Values a missing key takes, by kind (Makro, Microscope, Default, User).
constexpr TProfileValues kLoadDefaults[kProfileCount] = {
    {71, 57, 71, 0, 0, 1, 0, 0, 6, 0, 0, 56, 8000},
    {210, 195, 356, 2, 1, 0, 0, 0, 6, 0, 240, 56, 8000},
    {71, 57, 71, 0, 1, 0, 0, 0, 6, 0, 0, 56, 8000},
    {71, 57, 71, 0, 1, 0, 0, 0, 6, 0, 0, 56, 8000},
};

// The same file as TOptions::XmlFileName, so the profiles and the options share one document.
QString ConfigFile() { return platform::AppFile(QStringLiteral("config.xml")); }

void OpenProfileKey(TXMLConfigFile& xml, TProfileKind kind)
{
    xml.OpenKey(QStringLiteral("Lumivo"), true);
    xml.OpenKey(QStringLiteral("Config"), true);
    xml.OpenKey(QStringLiteral("Profiles"), true);
    xml.OpenKey(TProfile::ElementName(kind), true);
}

// The name shown for a fixed kind, which differs from its element name (element Microscope is
// shown as Mikroskop, Default as Standard); the User kind returns an empty string.
QString FixedName(TProfileKind kind)
{
    switch (kind) {
    case pkMakro: return QStringLiteral("Makro");
    case pkMicroscope: return QStringLiteral("Mikroskop");
    case pkDefault: return QStringLiteral("Standard");
    case pkUser: break;
    }
    return QString();
}

// Every setting of the profile from a table of built-in values; the name stays.
void TakeValues(TProfile& p, const TProfileValues& d)
{
    p.Zoom = d.Zoom;
    p.ZoomK200 = d.ZoomK200;
    p.ZoomK210 = d.ZoomK210;
    p.Flash = d.Flash;
    p.Exposure = d.Exposure;
    p.Mode = d.Mode;
    p.Resolution = d.Resolution;
    p.Sensitivity = d.Sensitivity;
    p.Correction = d.Correction;
    p.WB = d.WB;
    p.Focus = d.Focus;
    p.ApertureSize = d.ApertureSize;
    p.ShutterSpeed = d.ShutterSpeed;
}

} // namespace

QString TProfile::ElementName(TProfileKind kind)
{
    switch (kind) {
    case pkMakro: return QStringLiteral("Makro");
    case pkMicroscope: return QStringLiteral("Microscope");
    case pkDefault: return QStringLiteral("Default");
    case pkUser: return QStringLiteral("User");
    }
    return QString();
}

TProfile::TProfile(TProfileKind kind) : Kind(kind)
{
    // Checked before Load because Kind indexes kLoadDefaults; a throw here means no destructor
    // runs and nothing is saved.
    if (kind < pkMakro || kind > pkUser)
        throw Error(QStringLiteral("Neznámý druh profilu %1.").arg(int(kind)));
    Load();
}

TProfile::TProfile(TProfileKind kind, TReadOnly) : Kind(kind), m_readOnly(true)
{
    if (kind < pkMakro || kind > pkUser)
        throw Error(QStringLiteral("Neznámý druh profilu %1.").arg(int(kind)));
    Load();
}

TProfile::~TProfile()
{
    if (m_readOnly || SettingsNotSaved())
        return;
    // A failed save reaches the user through ReportSettingsNotSaved, which shows only the run's
    // first failure and stops later saves.
    try {
        Save();
    } catch (const Error& e) {
        ReportSettingsNotSaved(e.text());
    } catch (const std::exception& e) {
        ReportSettingsNotSaved(QString::fromUtf8(e.what()));
    }
}

void TProfile::Load()
{
    try {
        LoadFromFile();
    } catch (const Error& e) {
        // The defaults stand in for a file that cannot be read, which then stays as it is.
        Name = Kind == pkUser ? QStringLiteral("Vlastní") : FixedName(Kind);
        // Every setting is replaced, including any that LoadFromFile set before it threw.
        TakeValues(*this, kLoadDefaults[Kind]);
        // Setting the mark also keeps this profile's destructor and every later save in the run
        // from writing the file.
        ReportSettingsNotSaved(e.text());
    }
}

void TProfile::LoadFromFile()
{
    const TProfileValues& d = kLoadDefaults[Kind];
    TXMLConfigFile xml(ConfigFile(), QStringLiteral("XML"));
    // Reading never fails on a file that cannot be written: what loading adds is written once at the end.
    xml.AutoSave = false;
    OpenProfileKey(xml, Kind);
    Name = Kind == pkUser ? xml.ReadString(QStringLiteral("Name"), QStringLiteral("Vlastní")) : FixedName(Kind);
    Zoom = xml.ReadInteger(QStringLiteral("Zoom"), d.Zoom);
    ZoomK200 = xml.ReadInteger(QStringLiteral("ZoomK200"), d.ZoomK200);
    ZoomK210 = xml.ReadInteger(QStringLiteral("ZoomK210"), d.ZoomK210);
    Flash = xml.ReadInteger(QStringLiteral("Flash"), d.Flash);
    Exposure = xml.ReadInteger(QStringLiteral("Exposure"), d.Exposure);
    Mode = xml.ReadInteger(QStringLiteral("Mode"), d.Mode);
    Resolution = xml.ReadInteger(QStringLiteral("Resolution"), d.Resolution);
    Sensitivity = xml.ReadInteger(QStringLiteral("Sensitivity"), d.Sensitivity);
    Correction = xml.ReadInteger(QStringLiteral("Correction"), d.Correction);
    WB = xml.ReadInteger(QStringLiteral("WB"), d.WB);
    Focus = xml.ReadInteger(QStringLiteral("Focus"), d.Focus);
    ApertureSize = xml.ReadInteger(QStringLiteral("ApertureSize"), d.ApertureSize);
    ShutterSpeed = xml.ReadInteger(QStringLiteral("ShutterSpeed"), d.ShutterSpeed);
    // Any element created on the way is stored now.
    xml.CloseKey();
    // A read-only profile returns before the damage check and the save, so it neither writes nor
    // reports.
    if (m_readOnly)
        return;
    // What was read before the fault stays in use; the damaged file is not written over in this run.
    if (xml.Damaged())
        ReportSettingsNotSaved(xml.Damage());
    // A damaged file has just set the mark, so the save is skipped for it as well.
    if (SettingsNotSaved())
        return;
    // A failed save is reported, not thrown, so Load keeps the values just read instead of falling
    // back to the defaults.
    try {
        xml.Save();
    } catch (const Error& e) {
        ReportSettingsNotSaved(e.text());
    }
}

void TProfile::RestoreDefaults()
{
    if (Kind == pkUser)
        return;
    TakeValues(*this, kLoadDefaults[Kind]);
    // The built-in Microscope focus is 0, although a missing key loads as 240.
    if (Kind == pkMicroscope)
        Focus = 0;
}


void TProfile::Save()
{
    TXMLConfigFile xml(ConfigFile(), QStringLiteral("XML"));
    OpenProfileKey(xml, Kind);
    // Fixed kinds always store their fixed name, so a changed Name on a fixed kind is never
    // written.
    xml.WriteValue(QStringLiteral("Name"), Kind == pkUser ? Name : FixedName(Kind));
    xml.WriteValue(QStringLiteral("Zoom"), Zoom);
    xml.WriteValue(QStringLiteral("ZoomK200"), ZoomK200);
    xml.WriteValue(QStringLiteral("ZoomK210"), ZoomK210);
    xml.WriteValue(QStringLiteral("Flash"), Flash);
    xml.WriteValue(QStringLiteral("Exposure"), Exposure);
    xml.WriteValue(QStringLiteral("Mode"), Mode);
    xml.WriteValue(QStringLiteral("Resolution"), Resolution);
    xml.WriteValue(QStringLiteral("Sensitivity"), Sensitivity);
    xml.WriteValue(QStringLiteral("Correction"), Correction);
    xml.WriteValue(QStringLiteral("WB"), WB);
    xml.WriteValue(QStringLiteral("Focus"), Focus);
    xml.WriteValue(QStringLiteral("ApertureSize"), ApertureSize);
    xml.WriteValue(QStringLiteral("ShutterSpeed"), ShutterSpeed);
    xml.CloseKey();
    xml.CloseKey();
    xml.CloseKey();
    xml.Close();
}

} // namespace lumivo::config
