/*
 * Loads the run's settings into one global TOptions, from config.ini when that file exists and
 * otherwise from config.xml, and at the end of the run writes them to config.xml and deletes
 * config.ini. The INI path goes through a small profile-file reader (TIniSection with IniInteger)
 * and the XML path through TXMLConfigFile. Both read every field with a default, then decode the
 * print option bits and pull CameraType and Profile back into range. A file-scoped folder name
 * marks a run that must leave the settings files alone: Reload and ReportSettingsNotSaved set it,
 * and ClearReadOnly, SaveOnExit and TProfile check it through SettingsNotSaved. CreateOptions must
 * come before any use of Options, and FreeOptions saves and ends it.
 */
#include "config/core/uOptions.h"

#include "config/core/uXMLConfig.h"
#include "platform/core/AppFolder.h"
#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <exception>
#include <optional>
#include <vector>

namespace lumivo::config {

// Owned here: CreateOptions allocates it, and FreeOptions deletes it and sets it back to null.
TOptions* Options = nullptr;

namespace {
// The settings folder whose files this run leaves alone; empty while saving goes on.
QString untouchedFolder;
}

// Compared with AppFolder() on each call, so a mark made for one settings folder stops applying
// once AppFolder() reports another; an empty mark never matches.
bool SettingsNotSaved() { return !untouchedFolder.isEmpty() && untouchedFolder == platform::AppFolder(); }

void ResetSettingsNotSaved() { untouchedFolder.clear(); }

void KeepSettingsFilesUntouched() { untouchedFolder = platform::AppFolder(); }

// Only the first failure of a run shows a message: once the mark is set for the current folder,
// the call returns at once and later failures stay silent.
void ReportSettingsNotSaved(const QString& reason)
{
    if (SettingsNotSaved())
        return;
    KeepSettingsFilesUntouched();
    ShowProgramMessage(QStringLiteral("%1\nNastavení se v tomto běhu programu neuloží; program pracuje s nastavením "
                                      "v paměti.")
                           .arg(reason),
                       mkError);
}

namespace {

const QString kSection = QStringLiteral("Lumivo");
constexpr qsizetype kIniValueMax = 2047; // longest text a profile-file read returns

// A file copied from read-only media is made writable by its owner before the options touch it.
void ClearReadOnly(const QString& fileName)
{
    // A run that leaves the settings files alone (the command line) leaves their permissions alone too.
    if (SettingsNotSaved())
        return;
    QFile file(fileName);
    if (!file.exists())
        return;
    // Only the owner's write bit is added; the other bits stay as they were, and a file its owner
    // can already write is left untouched.
    const QFileDevice::Permissions p = file.permissions();
    if (!(p & QFileDevice::WriteOwner))
        file.setPermissions(p | QFileDevice::WriteOwner);
}

// Integer text as profile files read it: optional sign, decimal digits or hexadecimal after "0x" or "$".
std::optional<int> IniInteger(const QString& text)
{
    const QByteArray s = text.toLatin1();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the sign and prefix: "", "-", "$" and "0x" all give no value, and the
    // caller keeps its default.
    if (i >= s.size())
        return std::nullopt;
    unsigned long long value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * unsigned(base) + unsigned(digit);
        // Checked after every digit, so value is at most 0xFFFFFFFF before the next multiply and
        // the 64-bit arithmetic never wraps; "4294967296" is rejected here.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 10) {
        // Decimal keeps to the int range, with one more on the negative side: "-2147483648" gives
        // INT_MIN, "2147483648" is rejected.
        if (value > (negative ? 2147483648ull : 2147483647ull))
            return std::nullopt;
        return negative ? int(-(long long)value) : int(value);
    }
    // Hexadecimal fills all 32 bits: $FFFFFFFF is -1.
    const int bits = int(static_cast<unsigned>(value));
    // A sign negates the 32-bit pattern modulo 2^32: "-0x10" gives -16 and "-$FFFFFFFF" gives 1.
    return negative ? int(0u - static_cast<unsigned>(bits)) : bits;
}

// Section Lumivo of a profile file: names compare without letter case, the first section and the first key
// of a name win, values are trimmed and lose one pair of enclosing quotes, lines without "=" are skipped.
class TIniSection {
public:
    explicit TIniSection(const QByteArray& data)
    {
        bool inSection = false;
        bool sectionSeen = false;
        for (const QByteArray& raw : data.split('\n')) {
            const QByteArray line = raw.trimmed();
            // Every header ends the current section. The name runs from '[' to the first ']', or
            // to the line's end when there is no ']'. "[lumivo]" opens the section, but a later
            // second [Lumivo] does not, because sectionSeen stays set.
            if (line.startsWith('[')) {
                const qsizetype close = line.indexOf(']');
                const QString name = Text(line.mid(1, close < 0 ? -1 : close - 1)).trimmed();
                inSection = !sectionSeen && name.compare(kSection, Qt::CaseInsensitive) == 0;
                sectionSeen = sectionSeen || inSection;
                continue;
            }
            if (!inSection)
                continue;
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0)
                continue;
            const QString key = Text(line.left(eq)).trimmed();
            QByteArray value = line.mid(eq + 1).trimmed();
            // Only a matching pair is removed: 'x' becomes x, while a value opening with one kind
            // of quote and closing with the other keeps both.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            // A repeated key, in any letter case, is ignored, so the first line for a name keeps
            // its value; the value is cut to kIniValueMax characters after the quotes are removed.
            if (!key.isEmpty() && !m_index.contains(key.toCaseFolded())) {
                m_index.insert(key.toCaseFolded(), m_entries.size());
                m_entries.push_back({key, Text(value).left(kIniValueMax)});
            }
        }
    }

    QString ReadString(const QString& key, const QString& defaultValue) const
    {
        const QString* v = Find(key);
        return v ? *v : defaultValue;
    }

    int ReadInteger(const QString& key, int defaultValue) const
    {
        const QString* v = Find(key);
        if (!v)
            return defaultValue;
        // Text that IniInteger rejects, such as "12a" or "true", falls back to the default just
        // like a missing key.
        return IniInteger(*v).value_or(defaultValue);
    }

    // Any non-zero integer is true; "yes" is not an integer and so gives the default.
    bool ReadBool(const QString& key, bool defaultValue) const { return ReadInteger(key, defaultValue ? 1 : 0) != 0; }

private:
    // The file has no declaration: what is not UTF-8 was written in ISO-8859-1, and every byte stays readable.
    static QString Text(const QByteArray& bytes) { return DecodeSettingsText(bytes, QByteArrayLiteral("ISO-8859-1")); }

    struct TEntry {
        QString Key;
        QString Value;
    };

    const QString* Find(const QString& key) const
    {
        const auto at = m_index.constFind(key.toCaseFolded());
        // Points into m_entries, which only the constructor fills, so the pointer stays valid as
        // long as the section does.
        return at == m_index.constEnd() ? nullptr : &m_entries[*at].Value;
    }

    std::vector<TEntry> m_entries;
    QHash<QString, size_t> m_index; // case-folded key to its entry: each line costs the same however many came before
};

} // namespace

int EncodePrintOptions(TPrintOptions options)
{
    int value = 0;
    for (int k = 0; k <= 5; ++k) {
        if (options.Contains(TPrintOption(k)))
            value += 1;
        // Add, then double, for each k from 0 to 5, so element k lands on bit 6-k and bit 0 stays
        // clear: {FitToPage, ImageName} goes 2, 4, 8, 18, 36, 72 = 64 + 8.
        value *= 2;
    }
    return value;
}

TPrintOptions DecodePrintOptions(int value)
{
    TPrintOptions options;
    unsigned bits = static_cast<unsigned>(value);
    // Shifting before each test skips bit 0 and reads bit 6-k for element k. Decoding 72 gives
    // ImageName from bit 3 and FitToPage from bit 6. The stored default 1 gives the empty set, and
    // bits above 6 are ignored.
    for (int k = 5; k >= 0; --k) {
        bits >>= 1;
        if (bits & 1u)
            options.Include(TPrintOption(k));
    }
    return options;
}

QString CameraModelNameOf(int cameraType)
{
    static const char* const kNames[kCameraModelCount] = {"K-120", "K-170", "K-130", "K-110",
                                                          "K-181", "K-190", "K-200W", "K-210W"};
    if (cameraType < 0 || cameraType >= kCameraModelCount)
        return QString();
    return QString::fromLatin1(kNames[cameraType]);
}

int CameraTypeInRange(int cameraType)
{
    return (cameraType < 0 || cameraType >= kCameraModelCount) ? 0 : cameraType;
}

int ProfileInRange(int profile)
{
    // A slot the program does not have would leave no profile button to press: take the default one.
    return (profile < 0 || profile > 3) ? 1 : profile;
}

QString TOptions::XmlFileName() { return platform::AppFile(QStringLiteral("config.xml")); }
QString TOptions::IniFileName() { return platform::AppFile(QStringLiteral("config.ini")); }
QString TOptions::DefaultSaveFolder() { return platform::DefaultPicturesFolder(); }

TOptions::TOptions(TNoLoad) : SaveFolder(DefaultSaveFolder()) {}

TOptions::TOptions() : TOptions(TNoLoad{}) { Reload(); }

void TOptions::Reload()
{
    // Neither loader touches LiveImage, so Reload always leaves it as a zero record; Profile and
    // PicOnCard get their defaults before a load that may throw.
    Profile = 1;
    PicOnCard = false;
    LiveImage = TLiveImageProp{};
    try {
        // A link to a config.ini that is gone is a file that cannot be read, not a missing one.
        if (platform::SettingsFileExists(IniFileName()))
            LoadFromIni();
        else
            LoadFromXml();
    } catch (...) {
        // The caller reports the failure; what could not be read is never written over at the end of the run.
        KeepSettingsFilesUntouched();
        // The mark is set before the error goes on, so SaveOnExit and every TProfile save in this
        // run are skipped.
        throw;
    }
}

void TOptions::LoadFromIni()
{
    const QString fileName = IniFileName();
    ClearReadOnly(fileName);
    // When the platform reader returns nothing, parsing an empty array gives an empty section, and
    // every field takes its default.
    const TIniSection ini(platform::ReadSettingsFile(fileName).value_or(QByteArray()));
    Profile = ini.ReadInteger(QStringLiteral("Profile"), 1);
    CameraType = ini.ReadInteger(QStringLiteral("CameraType"), 0);
    PicOnCard = ini.ReadBool(QStringLiteral("PicOnCard"), false);
    CapSource = ini.ReadString(QStringLiteral("CapSource"), QString());
    SaveFolder = ini.ReadString(QStringLiteral("SaveFolder"), DefaultSaveFolder());
    VideoFormat = ini.ReadInteger(QStringLiteral("VideoFormat"), 32);
    const int printOptions = ini.ReadInteger(QStringLiteral("PrintOptions"), 1);
    Margins.Bottom = ini.ReadInteger(QStringLiteral("MarginBottom"), 0);
    Margins.Right = ini.ReadInteger(QStringLiteral("MarginRight"), 0);
    Margins.Top = ini.ReadInteger(QStringLiteral("MarginTop"), 0);
    Margins.Left = ini.ReadInteger(QStringLiteral("MarginLeft"), 0);
    PrintHeight = ini.ReadInteger(QStringLiteral("PrintHeight"), 0);
    PrintWidth = ini.ReadInteger(QStringLiteral("PrintWidth"), 0);
    Aspect = ini.ReadBool(QStringLiteral("Aspect"), false);
    // Decoding and range checks follow all the reads: a stored CameraType of 9 becomes 0 and a
    // Profile of 7 becomes 1.
    PrintOptions = DecodePrintOptions(printOptions);
    CameraType = CameraTypeInRange(CameraType);
    Profile = ProfileInRange(Profile);
}

void TOptions::LoadFromXml()
{
    const QString fileName = XmlFileName();
    ClearReadOnly(fileName);
    TXMLConfigFile xml(fileName, QStringLiteral("XML"));
    // Switched off so that loading does not write config.xml.
    xml.AutoSave = false;
    xml.OpenKey(QStringLiteral("Lumivo"), true);
    xml.OpenKey(QStringLiteral("General"), true);
    Profile = xml.ReadInteger(QStringLiteral("Profile"), 1);
    CameraType = xml.ReadInteger(QStringLiteral("CameraType"), 0);
    PicOnCard = xml.ReadBool(QStringLiteral("PicOnCard"), false);
    CapSource = xml.ReadString(QStringLiteral("CapSource"), QString());
    VideoFormat = xml.ReadInteger(QStringLiteral("VideoFormat"), 32);
    xml.CloseKey();
    xml.OpenKey(QStringLiteral("Folders"), true);
    SaveFolder = xml.ReadString(QStringLiteral("SaveFolder"), DefaultSaveFolder());
    xml.CloseKey();
    xml.OpenKey(QStringLiteral("Print"), true);
    const int printOptions = xml.ReadInteger(QStringLiteral("PrintOptions"), 1);
    Margins.Bottom = xml.ReadInteger(QStringLiteral("MarginBottom"), 0);
    Margins.Right = xml.ReadInteger(QStringLiteral("MarginRight"), 0);
    Margins.Top = xml.ReadInteger(QStringLiteral("MarginTop"), 0);
    Margins.Left = xml.ReadInteger(QStringLiteral("MarginLeft"), 0);
    PrintHeight = xml.ReadInteger(QStringLiteral("PrintHeight"), 0);
    PrintWidth = xml.ReadInteger(QStringLiteral("PrintWidth"), 0);
    Aspect = xml.ReadBool(QStringLiteral("Aspect"), false);
    PrintOptions = DecodePrintOptions(printOptions);
    xml.CloseKey();
    xml.CloseKey();
    // Clamped before the damage check below, so even a damaged file leaves CameraType and Profile
    // in range when the error is raised.
    CameraType = CameraTypeInRange(CameraType);
    Profile = ProfileInRange(Profile);
    // The run goes on with what was read before the fault, and the file is kept as it is for the user to mend.
    if (xml.Damaged())
        throw Error(xml.Damage() + QStringLiteral("\nSoubor zůstane beze změny; co z něj nelze přečíst, má výchozí "
                                                  "hodnoty."));
}

void TOptions::SaveToXml()
{
    const QString fileName = XmlFileName();
    ClearReadOnly(fileName);
    TXMLConfigFile xml(fileName, QStringLiteral("XML"));
    xml.OpenKey(QStringLiteral("Lumivo"), true);
    xml.OpenKey(QStringLiteral("General"), true);
    xml.WriteValue(QStringLiteral("Profile"), Profile);
    xml.WriteValue(QStringLiteral("PicOnCard"), PicOnCard);
    xml.WriteValue(QStringLiteral("CapSource"), CapSource);
    xml.WriteValue(QStringLiteral("VideoFormat"), VideoFormat);
    xml.WriteValue(QStringLiteral("CameraType"), CameraType);
    xml.CloseKey();
    xml.OpenKey(QStringLiteral("Folders"), true);
    xml.WriteValue(QStringLiteral("SaveFolder"), SaveFolder);
    xml.CloseKey();
    xml.OpenKey(QStringLiteral("Print"), true);
    // Stored encoded, so DecodePrintOptions on the next load gives back the same set.
    xml.WriteValue(QStringLiteral("PrintOptions"), EncodePrintOptions(PrintOptions));
    xml.WriteValue(QStringLiteral("MarginLeft"), Margins.Left);
    xml.WriteValue(QStringLiteral("MarginTop"), Margins.Top);
    xml.WriteValue(QStringLiteral("MarginRight"), Margins.Right);
    xml.WriteValue(QStringLiteral("MarginBottom"), Margins.Bottom);
    xml.WriteValue(QStringLiteral("PrintWidth"), PrintWidth);
    xml.WriteValue(QStringLiteral("PrintHeight"), PrintHeight);
    xml.WriteValue(QStringLiteral("Aspect"), Aspect);
    xml.CloseKey();
    xml.CloseKey();
    xml.Close();
}

void TOptions::SaveOnExit()
{
    if (NoSave || SettingsNotSaved())
        return;
    // config.xml is written first: if that throws, the function leaves before the removal, and
    // config.ini still holds the values for the next load.
    SaveToXml();
    const QString ini = IniFileName();
    // A config.ini that is already gone is fine. One that stays would win over the fresh
    // config.xml on the next load, hence the error.
    if (QFileInfo::exists(ini) && !QFile::remove(ini))
        throw Error(QStringLiteral("Starý konfigurační soubor \"%1\" nelze smazat.").arg(ini));
}

void CreateOptions(bool anotherInstanceRunning)
{
    if (anotherInstanceRunning)
        return;
    delete Options;
    ResetSettingsNotSaved(); // a new run tries its files afresh
    // Assigned before Reload runs, so a throwing load still leaves a valid Options to save and
    // free; a throwing constructor here would leave Options pointing at the object just deleted.
    Options = new TOptions(TOptions::TNoLoad{});
    Options->Reload();
}

void FreeOptions()
{
    if (!Options)
        return;
    // The save's exception is held until Options is deleted and nulled, so a failed save still
    // ends with Options null before the error reaches the caller.
    std::exception_ptr failure;
    try {
        Options->SaveOnExit();
    } catch (...) {
        failure = std::current_exception();
    }
    delete Options;
    Options = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace lumivo::config
