#pragma once

#include <QString>
#include <cstdint>

namespace lumivo::platform {

// The executable's version lives in an ELF note, section ".note.lumivo.version": name "Lumivo", type
// kVersionNoteType, and a description of the file version (most significant 32 bits, then least significant)
// followed by the product version text.
constexpr std::uint32_t kVersionNoteType = 0x4c56;

struct TVersionNote {
    std::uint32_t NameSize;
    std::uint32_t DescSize;
    std::uint32_t Type;
    char Name[8];
    std::uint32_t VersionMS;
    std::uint32_t VersionLS;
    char Product[8];
};

// Puts the version note into the executable that expands it (once, at namespace scope).
#define LUMIVO_DEFINE_VERSION_NOTE(major, minor, release, build, product)                                       \
    extern "C" __attribute__((section(".note.lumivo.version"), used, aligned(4)))                                 \
    const ::lumivo::platform::TVersionNote lumivo_version_note = {                                               \
        7, 16, ::lumivo::platform::kVersionNoteType, "Lumivo",                                                   \
        (std::uint32_t(major) << 16) | std::uint32_t(minor), (std::uint32_t(release) << 16) | std::uint32_t(build), \
        product};

// Reads the version note of an executable file.
class TFileVersion {
public:
    TFileVersion() { ClearVersion(); }

    void ClearVersion();
    // True and the fields filled when the file carries the note; otherwise false and the fields cleared.
    bool ReadFromFile(const QString& fileName);

    QString VersionText;
    std::uint16_t VersionMajor = 0;
    std::uint16_t VersionMinor = 0;
    std::uint16_t VersionRelease = 0;
    std::uint16_t VersionBuild = 0;
    QString ProductVersion;
};

} // namespace lumivo::platform
