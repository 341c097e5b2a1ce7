#pragma once

#include <QString>
#include <array>

namespace lumivo::config {

// Which profile a TProfile is (the order of the stored kinds, not of the slots).
enum TProfileKind : int { pkMakro = 0, pkMicroscope = 1, pkDefault = 2, pkUser = 3 };

// Slots of the camera panel's profiles: the number the profile buttons carry and Options->Profile stores.
inline constexpr int kProfileCount = 4;
inline constexpr int kSlotStandard = 0;   // "Standard", kind pkDefault
inline constexpr int kSlotMicroscope = 1; // "Mikroskop", kind pkMicroscope
inline constexpr int kSlotMakro = 2;      // "Makro", kind pkMakro
inline constexpr int kSlotUser = 3;       // "Vlastní", kind pkUser
// The kind held in each slot, in the order the panel creates them.
inline constexpr std::array<TProfileKind, kProfileCount> kSlotKinds{pkDefault, pkMicroscope, pkMakro, pkUser};

// One capture profile and its storage under XML / Lumivo / Config / Profiles / <element> of config.xml.
// Loaded at construction (creating any missing element on the way, which writes the file), saved at
// destruction with all fourteen attributes.
class TProfile {
public:
    // Loads the profile from AppFile("config.xml"). Raises lumivo::Error when the file cannot be read or
    // the created elements cannot be written.
    explicit TProfile(TProfileKind kind);
    // Only reads: neither loading nor freeing writes config.xml (the command line, beside a running program).
    struct TReadOnly {};
    TProfile(TProfileKind kind, TReadOnly);
    // Saves; a failure is shown through ShowProgramMessage since a destructor cannot raise it.
    ~TProfile();
    TProfile(const TProfile&) = delete;
    TProfile& operator=(const TProfile&) = delete;

    // Puts the built-in values back in memory for kinds Makro, Microscope and Default (Microscope Focus
    // becomes 0); the name is kept; the User profile is left alone.
    void RestoreDefaults();
    // Writes the profile to config.xml now; raises lumivo::Error on failure.
    void Save();

    // The element name of a kind: "Makro", "Microscope", "Default", "User".
    static QString ElementName(TProfileKind kind);

    const TProfileKind Kind;
    QString Name;          // "Makro", "Mikroskop", "Standard"; the User profile's is stored (default "Vlastní")
    int Zoom = 0;          // zoom slider position for every model but K-200W and K-210W
    int ZoomK200 = 0;      // camera type 6
    int ZoomK210 = 0;      // camera type 7
    int Flash = 0;         // index in the flash list
    int Exposure = 0;      // index in the camera mode list
    int Mode = 0;          // index in the metering list
    int Resolution = 0;    // index in the picture quality list
    int Sensitivity = 0;   // index in the sensitivity list
    int Correction = 0;    // index of 13 exposure correction steps; 6 is none
    int WB = 0;            // index in the model's white balance list
    int Focus = 0;         // manual focus slider position
    int ApertureSize = 0;  // f-number x 10
    int ShutterSpeed = 0;  // exposure time in microseconds

private:
    // Loads from config.xml; a file that cannot be read leaves the defaults and the file untouched.
    void Load();
    void LoadFromFile();
    bool m_readOnly = false;
};

} // namespace lumivo::config
