/*
 * Reads JPEG, TIFF and BMP files into 24-bit Format_BGR888 pictures, resamples a JPEG straight
 * from its file rows, optionally encoding each finished row at once, and writes BMP or PPM files.
 * The file kind comes from the upper-cased extension. Any allocation failure during a read becomes
 * one EOutOfMemory naming the file. TJpegFileBytes holds the file's bytes, mapped or copied, for
 * the whole of a resample, and ResampleJpeg feeds them through a row reader into the resampler.
 */
#include "workspace/io/PictureIO.h"

#include "formats/core/ExifCopy.h"
#include "formats/core/JpegCodec.h"
#include "formats/core/PictureBuffer.h"
#include "formats/core/PixelDensity.h"
#include "formats/core/gfx_bmp.h"
#include "formats/core/gfx_tiff.h"
#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <functional>

namespace lumivo::workspace {

namespace {

// Takes the text from the last dot of the name alone, so a dot in a folder name never counts:
// "/a.b/pic" gives an empty string, "x.jpg" gives ".JPG".
QString Extension(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString Shown(const QString& path) { return QFileInfo(path).fileName(); }

EOutOfMemory TooLargeFor(const QString& path)
{
    return EOutOfMemory(
        QCoreApplication::translate("lumivo::workspace", "Soubor %1: obrázek je příliš velký pro dostupnou paměť.")
            .arg(Shown(path)));
}

QImage DecodeBmp(const QByteArray& bytes, const QString& path)
{
    // Out-of-memory is rethrown as it is for the caller to word; any other reader error becomes
    // one that names the file, with the reader's text in brackets.
    try {
        return formats::ReadBmp(bytes);
    } catch (const EOutOfMemory&) {
        throw;
    } catch (const Error& e) {
        throw Error(QStringLiteral("Soubor %1 není platná bitmapa (%2).").arg(Shown(path), e.text()));
    }
}

} // namespace

TPictureKind PictureKindOf(const QString& fileName)
{
    const QString ext = Extension(fileName);
    if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG"))
        return TPictureKind::Jpeg;
    if (ext == QLatin1String(".TIF") || ext == QLatin1String(".TIFF"))
        return TPictureKind::Tiff;
    if (ext == QLatin1String(".BMP"))
        return TPictureKind::Bmp;
    return TPictureKind::Unknown;
}

TLoadedPicture LoadPictureFile(const QString& path)
{
    const TPictureKind kind = PictureKindOf(path);
    if (kind == TPictureKind::Unknown)
        throw Error(QStringLiteral("Soubor %1 nelze otevřít: obrázky tohoto typu program nečte.").arg(Shown(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(Shown(path), file.errorString()));
    // Every allocation that fails on the way, in a reader, in Qt or in the conversion, means the same to the user.
    const auto tooLarge = [&path] { return TooLargeFor(path); };
    TLoadedPicture loaded;
    try {
        // The file is opened only to prove it can be and to take its size, then closed before the
        // reader opens it by path.
        if (kind == TPictureKind::Tiff) {
            // The TIFF reader maps the file itself, which is much cheaper for large pictures than a copy in memory.
            loaded.FileSize = file.size();
            file.close();
            loaded.Picture = formats::ReadTiffFile(path);
            const formats::TPixelDensity density = formats::ReadPixelDensityFromFile(path);
            loaded.PixelSize = imaging::TPixelSize::FromPixelsPerCm(density.XPerCm, density.YPerCm);
        } else {
            QByteArray bytes = file.readAll();
            // A failed read can still return bytes, so the device's error decides whether they are
            // used.
            if (file.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(Shown(path), file.errorString()));
            file.close();
            loaded.FileSize = bytes.size();
            loaded.Picture =
                kind == TPictureKind::Jpeg ? formats::DecodeJpeg(bytes, &loaded.Damaged) : DecodeBmp(bytes, path);
            if (kind == TPictureKind::Jpeg) {
                const formats::TPixelDensity density = formats::ReadPixelDensity(bytes);
                loaded.PixelSize = imaging::TPixelSize::FromPixelsPerCm(density.XPerCm, density.YPerCm);
            }
            bytes = QByteArray(); // the file's copy goes before a conversion allocates a second picture
        }
        if (loaded.Picture.format() != QImage::Format_BGR888) {
            // A reader that gave nothing also converts to null, so decoded keeps an empty decode
            // out of the out-of-memory path; it reaches the no-picture error below instead.
            const bool decoded = !loaded.Picture.isNull();
            loaded.Picture = loaded.Picture.convertToFormat(QImage::Format_BGR888);
            if (decoded && loaded.Picture.isNull())
                throw tooLarge(); // Qt answers a conversion it has no memory for with a null picture
        }
    } catch (const EOutOfMemory&) {
        throw tooLarge();
    } catch (const std::bad_alloc&) {
        throw tooLarge();
    }
    if (loaded.Picture.isNull())
        throw Error(QStringLiteral("Soubor %1 neobsahuje žádný obrázek.").arg(Shown(path)));
    return loaded;
}

namespace {

// A JPEG file's bytes for the decoder, which reads them once, front to back: mapped where the system allows,
// else read whole.
class TJpegFileBytes {
public:
    // Maps the whole file; when it is empty or cannot be mapped, it is read into m_copy instead
    // and m_data points into that copy, which lives as long as this object.
    explicit TJpegFileBytes(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(Shown(path), m_file.errorString()));
        m_data = m_file.size() > 0 ? m_file.map(0, m_file.size()) : nullptr;
        m_length = std::size_t(m_file.size());
        if (!m_data) {
            m_copy = m_file.readAll();
            if (m_file.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(Shown(path), m_file.errorString()));
            m_data = reinterpret_cast<const std::uint8_t*>(m_copy.constData());
            m_length = std::size_t(m_copy.size());
        }
    }
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Length() const { return m_length; }
    // The bytes without a copy, valid while this lives.
    QByteArray View() const
    {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(m_data), qsizetype(m_length));
    }

private:
    QFile m_file;
    QByteArray m_copy;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_length = 0;
};

// Told of the result's rows [first, last) as soon as they are finished.
using TResultRowsDone = std::function<void(const QImage& result, int first, int last)>;

// Allocates the full-size target first, then lets the resampler pull source rows from the JPEG
// reader in batches of at most maxRows; each finished span of target rows is passed on with the
// target, so a caller can use it before the rest exist.
QImage ResampleJpeg(const QString& path, const TJpegFileBytes& bytes, QSize size,
                    const imaging::TResampleFilter& filter, const TResultRowsDone& rowsDone)
{
    try {
        formats::TJpegRowReader reader(bytes.Data(), bytes.Length());
        QImage target = formats::AllocatePicture(size.width(), size.height());
        imaging::TRowsDone done;
        // done stays empty without a callback; the lambda holds target by reference, which lives
        // until ResampleRows returns.
        if (rowsDone)
            done = [&](int first, int last) { rowsDone(target, first, last); };
        imaging::ResampleRows(
            reader.Width(), reader.Height(),
            [&reader](std::uint8_t* first, std::ptrdiff_t pitch, int maxRows) {
                return reader.ReadRows(first, pitch, maxRows);
            },
            imaging::PixelView(target), filter.Filter, filter.Radius, done);
        return target;
    } catch (const EOutOfMemory&) {
        throw TooLargeFor(path);
    } catch (const std::bad_alloc&) {
        throw TooLargeFor(path);
    }
}

} // namespace

QImage LoadJpegResized(const QString& path, QSize size, const imaging::TResampleFilter& filter)
{
    // The temporary file bytes last until ResampleJpeg returns, so the mapping stays valid for the
    // whole decode.
    return ResampleJpeg(path, TJpegFileBytes(path), size, filter, {});
}

QByteArray LoadJpegResizedAsJpeg(const QString& path, QSize size, const imaging::TResampleFilter& filter,
                                 int quality, QByteArray& exifBlock)
{
    TJpegFileBytes bytes(path);
    // the tags sit before the picture data, so this reads only the start of the file
    exifBlock = formats::ReadExifBlock(bytes.View());
    // The writer is sized for the output before any row arrives and takes each span as the
    // resampler reports it.
    formats::TJpegRowWriter writer(size.width(), size.height(), quality);
    ResampleJpeg(path, bytes, size, filter, [&writer](const QImage& result, int first, int last) {
        writer.WriteRows(result.constScanLine(first), result.bytesPerLine(), last - first);
    });
    return writer.Finish();
}

void WriteUncompressedPicture(const QImage& picture, const QString& path)
{
    const QString ext = Extension(path);
    QByteArray format;
    if (ext == QLatin1String(".BMP"))
        format = "bmp";
    else if (ext == QLatin1String(".PPM"))
        format = "ppm";
    else
        throw Error(QStringLiteral("Do souboru %1 nelze zapisovat: neznámý typ obrázku.").arg(Shown(path)));
    // The picture is encoded into memory first and written in one atomic step, so a failed encode
    // leaves any existing file untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Qt writes BMP at 24 bits for any picture without a palette and PPM as binary P6.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888)))
        throw Error(QStringLiteral("Soubor %1 nelze uložit: %2").arg(path, writer.errorString()));
    platform::WriteFileAtomically(path, bytes);
}

} // namespace lumivo::workspace
