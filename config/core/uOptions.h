#pragma once

#include <QString>
#include <initializer_list>

namespace lumivo::config {

// Live-image device settings. A fresh record holds zeros; the live-image code fills it from config.xml
// (defaults on load: Width 352, Height 288, TVFormat 16, Brightness/Contrast/Saturation/Hue -1, Input 2,
// BorderZoom -1; see kLiveImageDefaults).
struct TLiveImageProp {
    int Width = 0;
    int Height = 0;
    int TVFormat = 0;   // USB 2.0 class devices: 0 PAL, 1 NTSC; others: the analog video standard bit
    int Brightness = 0; // the four picture controls; -1 means no value recorded
    int Contrast = 0;
    int Saturation = 0;
    int Hue = 0;
    int Input = 0;      // 2 composite, 3 S-Video
    int BorderZoom = 0; // border-zoom slider position, -1 for none

    bool operator==(const TLiveImageProp&) const = default;
};

// The values the live-image settings take when a key is missing from config.xml.
inline constexpr TLiveImageProp kLiveImageDefaults{352, 288, 16, -1, -1, -1, -1, 2, -1};

// Elements of the print option set. Elements 2 and 5 are carried through the file but not used.
enum TPrintOption : int {
    PrintFitToPage = 0,
    PrintCustomSize = 1,
    PrintReserved2 = 2,
    PrintImageName = 3,
    PrintDateTime = 4,
    PrintReserved5 = 5,
};

// A set of TPrintOption (elements 0 to 5).
class TPrintOptions {
public:
    TPrintOptions() = default;
    TPrintOptions(std::initializer_list<TPrintOption> elements)
    {
        for (TPrintOption e : elements)
            Include(e);
    }
    bool Contains(TPrintOption e) const { return (m_bits >> int(e)) & 1u; }
    void Include(TPrintOption e) { m_bits |= 1u << int(e); }
    void Exclude(TPrintOption e) { m_bits &= ~(1u << int(e)); }
    bool Empty() const { return m_bits == 0; }
    bool operator==(const TPrintOptions&) const = default;

private:
    unsigned m_bits = 0;
};

// The stored integer carries element k as 2^(6-k); the value 1 carries nothing.
int EncodePrintOptions(TPrintOptions options);
TPrintOptions DecodePrintOptions(int value);

// Page margins in millimetres.
struct TMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TMargins&) const = default;
};

// Number of camera models; CameraType runs from 0 to kCameraModelCount - 1.
inline constexpr int kCameraModelCount = 8;
// The model name of a camera type ("K-120", "K-170", "K-130", "K-110", "K-181", "K-190", "K-200W", "K-210W");
// empty outside 0..7.
QString CameraModelNameOf(int cameraType);
// A type outside 0..7 becomes 0.
int CameraTypeInRange(int cameraType);
// The capture profile slot brought into 0..3; anything else is 1.
int ProfileInRange(int profile);

// The application's settings for the whole run. config.xml and config.ini live in AppFolder(); when config.ini
// exists it takes precedence, and at the end of the run its values move into config.xml and it is deleted.
class TOptions {
public:
    // Sets the defaults and loads: config.ini when it exists (a link to nothing counts), else config.xml. A
    // configuration file that exists but cannot be read raises lumivo::Error after the defaults are in place; a
    // damaged config.xml raises it after the values read before the damage are in place.
    TOptions();
    // Frees the options only. Saving at the end of the run is SaveOnExit (FreeOptions calls it).
    ~TOptions() = default;
    TOptions(const TOptions&) = delete;
    TOptions& operator=(const TOptions&) = delete;

    int Profile = 1;            // capture profile applied last: 0 Standard, 1 Mikroskop, 2 Makro, 3 Vlastní
    bool PicOnCard = false;     // keep the captured picture on the camera's card
    QString CapSource;          // video capture device name
    int VideoFormat = 32;       // TV standard bit for a freshly set-up device (32 PAL-D)
    int CameraType = 0;         // 0..7, index into the camera model table
    bool NoSave = false;        // when true the end of the run neither writes config.xml nor deletes config.ini
    QString SaveFolder;         // where pictures are saved; default platform::DefaultPicturesFolder()
    TPrintOptions PrintOptions;
    TMargins Margins;
    int PrintWidth = 0;         // custom print size, millimetres
    int PrintHeight = 0;
    bool Aspect = false;        // keep the aspect ratio at custom size
    TLiveImageProp LiveImage;   // replaced by a fresh record on Reload

    // Resets Profile, PicOnCard and LiveImage and loads again by the same rule as construction.
    // Fields the load does not touch (NoSave) keep their values.
    void Reload();
    // Reads section Lumivo of config.ini (profile-file rules). Raises lumivo::Error when the file exists
    // but cannot be read.
    void LoadFromIni();
    // Reads config.xml without ever writing it; raises lumivo::Error for a damaged file once what it could read
    // is in place.
    void LoadFromXml();
    // Writes the options' own elements of config.xml (General, Folders, Print under Lumivo); everything else
    // in the file stays. Raises lumivo::Error when the file cannot be written; the old file is then intact.
    void SaveToXml();
    // End of the run: unless NoSave, saves to config.xml and then deletes config.ini. config.ini is deleted
    // only after its values are safely in config.xml.
    void SaveOnExit();

    QString CameraModelName() const { return CameraModelNameOf(CameraType); }

    static QString XmlFileName(); // AppFile("config.xml")
    static QString IniFileName(); // AppFile("config.ini")
    static QString DefaultSaveFolder(); // platform::DefaultPicturesFolder()

private:
    struct TNoLoad {};
    explicit TOptions(TNoLoad); // defaults only
    friend void CreateOptions(bool anotherInstanceRunning);
};

// A settings file that cannot be written (another owner, a read-only folder or mount) or read does not stop the
// run: the first failure tells the user once that settings will not be saved, and every later save of the
// settings files in the run is skipped, so the program goes on with the settings in memory and never
// overwrites or deletes what it could not read.
bool SettingsNotSaved();
void ReportSettingsNotSaved(const QString& reason);
// The same without a message, for a failure the user has been told of already.
void KeepSettingsFilesUntouched();
// Forgets an earlier failure (a new run in the same process).
void ResetSettingsNotSaved();

// The one options object of the run; null before CreateOptions, after FreeOptions, and when another
// instance of the program runs.
extern TOptions* Options;

// Start-up: creates and loads Options unless another instance runs (then Options stays null and nothing is
// read or written). Options exists afterwards even when loading failed; the load's lumivo::Error is then
// raised so the caller can show it.
void CreateOptions(bool anotherInstanceRunning);
// End of the run: Options->SaveOnExit() (nothing unless NoSave is false), then frees Options and sets it to
// null. Options is freed even when the save fails; the save's lumivo::Error is raised afterwards.
void FreeOptions();

} // namespace lumivo::config
