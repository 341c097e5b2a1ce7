/*
 * Keeps the record of the open picture and fills its EXIF list. Both metadata readers first clear
 * the previous result and then filter the input: by extension for a path, or by leading signature
 * bytes for a stream whose type comes from FileName. Bytes that pass go whole to ReadMetadata,
 * which parses them with Exiv2 and keeps only tags of the main table. HasMetadata only says that
 * EXIF was found, so it can be true while the list is empty.
 */
#include "imaging/core/uOptionsObject.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <exiv2/exiv2.hpp>

namespace lumivo::imaging {
namespace {

QString Extension(const QString& name)
{
    // Returns the part from the last dot on, dot included and upper-cased, so "a.b.jpg" gives
    // ".JPG"; a name without a dot gives an empty string.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

// The main table: the first directory and the EXIF directory it points to; thumbnails and maker notes stay out.
bool InMainTable(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    return group == "Image" || group == "Photo";
}

} // namespace

// The log level is a static setting of the library, so the muting stays in force for every later
// Exiv2 call in the process.
TPictureOptions::TPictureOptions()
{
    // The library's own warnings about odd files are not the user's business.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
}

TPictureOptions::~TPictureOptions() = default;

void TPictureOptions::SetFileName(const QString& name)
{
    FileName = name;
    if (OnFileNameChange)
        OnFileNameChange(name);
}

QString TPictureOptions::SizeText() const
{
    // The system's decimal separator, as in every other size the program writes.
    const double kb = FileSize / 1024.0;
    // For example, 1536 bytes gives "1.50 KB" and 2097152 bytes gives "2.00 MB"; exactly 1048576
    // bytes is not over 1024 kB and gives "1024.00 KB".
    QString text = kb / 1024.0 > 1.0 ? QString::asprintf("%.2f MB", kb / 1024.0) : QString::asprintf("%.2f KB", kb);
    // asprintf always writes '.', and this swaps it for the system's separator.
    return text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

int TPictureOptions::FileTypeOf(const QString& name)
{
    const QString ext = Extension(name);
    // ".JPE" counts as other here, although ReadMetadataFromFile accepts it.
    if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG"))
        return kFileTypeJpeg;
    if (ext == QLatin1String(".TIF") || ext == QLatin1String(".TIFF"))
        return kFileTypeTiff;
    return kFileTypeOther;
}

void TPictureOptions::ReadMetadataFromFile(const QString& path)
{
    // Cleared first so that every early return leaves no EXIF from the previous picture.
    m_hasMetadata = false;
    m_metadata.clear();
    const QString ext = Extension(path);
    // Any other extension returns before the file is opened, leaving the list empty.
    if (ext != ".JPG" && ext != ".JPEG" && ext != ".JPE" && ext != ".TIF" && ext != ".TIFF")
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    ReadMetadata(file.readAll());
}

void TPictureOptions::ReadMetadataFromStream(const QByteArray& bytes)
{
    m_hasMetadata = false;
    m_metadata.clear();
    // The type comes from FileName, not from the bytes, so the name must be set before the stream
    // is read.
    const int type = FileType();
    if (type == kFileTypeJpeg) {
        // A JPEG stream must open with the start-of-image marker FF D8.
        if (bytes.size() < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8)
            return;
    } else if (type == kFileTypeTiff) {
        // A TIFF stream must open with a byte-order mark, "II" or "MM".
        if (!bytes.startsWith("II") && !bytes.startsWith("MM"))
            return;
    } else {
        return;
    }
    ReadMetadata(bytes);
}

void TPictureOptions::ReadMetadata(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                               static_cast<long>(bytes.size()));
        if (!image.get())
            return;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty())
            return;
        // Set before filtering, so EXIF held only in thumbnail or maker-note directories still
        // reports metadata, with an empty list.
        m_hasMetadata = true;
        for (const Exiv2::Exifdatum& datum : exif) {
            if (!InMainTable(datum))
                continue;
            std::string label = datum.tagLabel();
            if (label.empty())
                label = datum.tagName();
            // print with the whole EXIF set gives the library's display form of the value, and
            // trimming drops its padding.
            m_metadata.push_back({QString::fromStdString(label), QString::fromStdString(datum.print(&exif)).trimmed()});
        }
    } catch (...) {
        // A damaged EXIF block reads as none; the picture itself is still usable.
        m_hasMetadata = false;
        m_metadata.clear();
    }
}

} // namespace lumivo::imaging
