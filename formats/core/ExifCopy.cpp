#include "formats/core/ExifCopy.h"

#include "formats/core/Exiv2Bytes.h"
#include "platform/core/Error.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

namespace lumivo::formats {
namespace {

// Tags of the first directory that describe how the file stores its pixels; they belong to the file being
// written, never to the one the picture came from.
constexpr std::array<std::uint16_t, 27> kStructureTags = {
    0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010a, 0x0111, 0x0115, 0x0116,
    0x0117, 0x0118, 0x0119, 0x011c, 0x013d, 0x0140, 0x0142, 0x0143, 0x0144, 0x0145, 0x014a, 0x0152, 0x0153,
};
constexpr std::array<std::uint16_t, 4> kJpegStructureTags = {0x0201, 0x0202, 0x0211, 0x0212};

bool Kept(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    if (group == "Image") {
        const std::uint16_t tag = datum.tag();
        return std::find(kStructureTags.begin(), kStructureTags.end(), tag) == kStructureTags.end() &&
               std::find(kJpegStructureTags.begin(), kJpegStructureTags.end(), tag) == kJpegStructureTags.end();
    }
    return group == "Photo" || group == "GPSInfo" || group == "Iop" || Exiv2::ExifTags::isMakerGroup(group);
}

void MuteLibrary() { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); }

QByteArray Encode(const Exiv2::ExifData& source, Exiv2::ByteOrder order)
{
    Exiv2::ExifData kept;
    for (const Exiv2::Exifdatum& datum : source)
        if (Kept(datum))
            kept.add(datum);
    if (kept.empty())
        return {};
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, nullptr, 0, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, kept);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

} // namespace

QByteArray ReadAllBytes(Exiv2::BasicIo& io)
{
    io.open();
    QByteArray result(qsizetype(io.size()), '\0');
    io.seek(0, Exiv2::BasicIo::beg);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), long(result.size()));
    io.close();
    if (read != long(result.size()))
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    return result;
}

QByteArray ReadExifBlock(const QByteArray& fileBytes)
{
    if (fileBytes.isEmpty())
        return {};
    MuteLibrary();
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(fileBytes.constData()),
                                               long(fileBytes.size()));
        if (!image.get())
            return {};
        image->readMetadata();
        return Encode(image->exifData(), image->byteOrder());
    } catch (const std::exception&) {
        return {};
    }
}

QByteArray ReadExifBlockFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The tags sit near the start of a JPEG; a TIFF may keep them anywhere, so it is read whole.
    return ReadExifBlock(file.readAll());
}

QByteArray EmbedExif(const QByteArray& pictureFile, const QByteArray& exifBlock, int width, int height)
{
    if (exifBlock.isEmpty())
        return pictureFile;
    MuteLibrary();
    try {
        Exiv2::ExifData tags;
        Exiv2::ExifParser::decode(tags, reinterpret_cast<const Exiv2::byte*>(exifBlock.constData()),
                                  std::uint32_t(exifBlock.size()));
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(pictureFile.constData()),
                                               long(pictureFile.size()));
        if (!image.get())
            throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType);
        image->readMetadata();
        // The written file's own structure tags stay; every other tag comes from the block, the orientation
        // too: the program keeps the pixels as the file stored them, so a viewer turns the saved picture the
        // way it turned the source.
        Exiv2::ExifData merged;
        for (const Exiv2::Exifdatum& datum : image->exifData())
            if (!Kept(datum))
                merged.add(datum);
        for (const Exiv2::Exifdatum& datum : tags)
            if (Kept(datum))
                merged.add(datum);
        merged["Exif.Photo.PixelXDimension"] = std::uint32_t(width);
        merged["Exif.Photo.PixelYDimension"] = std::uint32_t(height);
        image->setExifData(merged);
        image->writeMetadata();
        return ReadAllBytes(image->io());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("EXIF: %1").arg(QString::fromStdString(e.what())));
    }
}

} // namespace lumivo::formats
