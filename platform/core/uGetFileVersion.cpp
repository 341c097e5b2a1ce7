/*
 * Reads a version stamp from the ELF note of a 64-bit little-endian executable. ReadFromFile loads
 * the whole file, checks the ELF identification, then ParseElf64 walks the section headers and
 * hands each note section to ParseNotes. ParseNotes looks for the note of the program's own name
 * and type and fills the four numbers and the product text. Every read goes through ReadAt, which
 * refuses any offset or length past the data, so a damaged file gives false instead of reading out
 * of bounds.
 */
#include "platform/core/uGetFileVersion.h"

#include <QFile>
#include <cstring>
#include <elf.h>

namespace lumivo::platform {
namespace {

template <typename T>
bool ReadAt(const QByteArray& data, quint64 offset, T& out)
{
    // Written as a subtraction so that offset + sizeof(T) cannot overflow.
    if (offset > quint64(data.size()) || quint64(data.size()) - offset < sizeof(T))
        return false;
    std::memcpy(&out, data.constData() + offset, sizeof(T));
    return true;
}

// Note name and descriptor lengths are padded to 4 bytes: 7 becomes 8, 8 stays 8.
quint64 Align4(quint64 v) { return (v + 3) & ~quint64(3); }

// Walks the notes of one section; fills the version from ours.
bool ParseNotes(const QByteArray& data, quint64 offset, quint64 size, TFileVersion& v)
{
    if (offset > quint64(data.size()) || size > quint64(data.size()) - offset)
        return false;
    const quint64 end = offset + size;
    quint64 at = offset;
    while (end - at >= 12) {
        // namesz, descsz and type, in that order.
        std::uint32_t header[3];
        if (!ReadAt(data, at, header))
            return false;
        const quint64 nameAt = at + 12;
        const quint64 descAt = nameAt + Align4(header[0]);
        const quint64 next = descAt + Align4(header[1]);
        // next <= at catches a size so large that the sum wrapped around, which would otherwise
        // loop or go backwards.
        if (descAt > end || next > end || next <= at)
            return false;
        // namesz 7 holds "Lumivo" and its terminating zero; descsz of at least 8 guarantees the
        // two 32-bit words read below lie inside the note.
        if (header[2] == kVersionNoteType && header[0] == 7 && header[1] >= 8 &&
            std::memcmp(data.constData() + nameAt, "Lumivo", 7) == 0) {
            std::uint32_t ms = 0, ls = 0;
            ReadAt(data, descAt, ms);
            ReadAt(data, descAt + 4, ls);
            // Each word holds two 16-bit parts, high half first: 0x00020005 gives 2 and 5.
            v.VersionMajor = std::uint16_t(ms >> 16);
            v.VersionMinor = std::uint16_t(ms & 0xFFFF);
            v.VersionRelease = std::uint16_t(ls >> 16);
            v.VersionBuild = std::uint16_t(ls & 0xFFFF);
            const QByteArray product = data.mid(qsizetype(descAt + 8), qsizetype(header[1] - 8));
            // The product text runs to the first zero byte, or to the descriptor's end when there
            // is none.
            v.ProductVersion = QString::fromLatin1(product.left(product.indexOf('\0') < 0 ? product.size() : product.indexOf('\0')));
            return true;
        }
        at = next;
    }
    return false;
}

bool ParseElf64(const QByteArray& data, TFileVersion& v)
{
    Elf64_Ehdr eh;
    // A section header size other than the 64-bit one means the table cannot be read as such.
    if (!ReadAt(data, 0, eh) || eh.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        // An unreadable section header ends the search with false, even if a later one might hold
        // the note.
        if (!ReadAt(data, eh.e_shoff + quint64(i) * sizeof(Elf64_Shdr), sh))
            return false;
        if (sh.sh_type == SHT_NOTE && ParseNotes(data, sh.sh_offset, sh.sh_size, v))
            return true;
    }
    return false;
}

} // namespace

void TFileVersion::ClearVersion()
{
    VersionText.clear();
    ProductVersion.clear();
    VersionMajor = VersionMinor = VersionRelease = VersionBuild = 0;
}

bool TFileVersion::ReadFromFile(const QString& fileName)
{
    // Cleared before and after a failed parse, so a false result always leaves every field empty
    // or zero.
    ClearVersion();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    const bool isElf64Le = data.size() >= EI_NIDENT && std::memcmp(data.constData(), ELFMAG, SELFMAG) == 0 &&
                           data[EI_CLASS] == ELFCLASS64 && data[EI_DATA] == ELFDATA2LSB;
    if (!isElf64Le || !ParseElf64(data, *this)) {
        ClearVersion();
        return false;
    }
    VersionText = QStringLiteral("%1.%2.%3.%4").arg(VersionMajor).arg(VersionMinor).arg(VersionRelease).arg(VersionBuild);
    return true;
}

} // namespace lumivo::platform
