/*
 * Writes pictures as JPEG files and measures how large they compress. WriteJpegFile checks the
 * pixel format, encodes in memory with EncodeJpeg and hands the bytes to the atomic file writer,
 * turning any lumivo::Error into EJpegWriteError. CompressPicture tries EncodeJpeg first; only
 * when that raises EInvalidGraphic does it go through CompressThroughTempFile, which calls
 * WriteJpegFile on a reserved temporary path and reads the file back. CompressedSizeText formats
 * the resulting byte count for display.
 */
#include "formats/core/JPEG_IO.h"

#include "formats/core/JpegCodec.h"
#include "platform/core/AppFolder.h"
#include "platform/core/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace lumivo::formats {

bool WriteJpegFile(const QImage& bitmap, const QString& fileName, int quality)
{
    // 8-bit pictures are grey levels, 24-bit ones blue-green-red rows; both are written as colour JPEG.
    if (bitmap.isNull() || (bitmap.format() != QImage::Format_BGR888 && bitmap.format() != QImage::Format_Grayscale8))
        throw EJpegWriteError();
    QByteArray bytes;
    try {
        bytes = EncodeJpeg(bitmap, quality);
    } catch (const lumivo::Error&) {
        throw EJpegWriteError();
    }
    try {
        platform::WriteFileAtomically(fileName, bytes);
    } catch (const lumivo::Error&) {
        throw EJpegWriteError();
    }
    return true;
}

void CompressThroughTempFile(QByteArray& stream, const QImage& picture, int quality)
{
    const QImage bitmap =
        picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);

    // The open temporary file reserves a name nobody else uses; it is removed when it goes out of scope,
    // whatever happens in between.
    QTemporaryFile reserved(QDir(platform::AppFolder()).filePath(QStringLiteral("tmp-XXXXXX.jpg")));
    if (!reserved.open()) {
        // When the program folder gives no temporary file, the system temporary folder is tried
        // before giving up.
        reserved.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("lumivo-tmp-XXXXXX.jpg")));
        if (!reserved.open())
            throw EJpegWriteError();
    }
    const QString path = reserved.fileName();
    // Closed so the writer can replace the file, while the object still holds the name until it
    // goes out of scope.
    reserved.close();

    WriteJpegFile(bitmap, path, quality);

    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        throw EJpegWriteError();
    const QByteArray bytes = written.readAll();
    // readAll gives what it managed to read on failure, so the device error is checked separately.
    if (written.error() != QFileDevice::NoError)
        throw EJpegWriteError();
    written.close();
    stream.append(bytes);
}

QByteArray CompressPicture(const QImage& picture, int quality)
{
    try {
        return EncodeJpeg(picture, quality);
    } catch (const EInvalidGraphic&) {
        QByteArray stream;
        CompressThroughTempFile(stream, picture, quality);
        return stream;
    }
}

QString CompressedSizeText(qint64 bytes, QChar decimalPoint)
{
    const double kb = double(bytes) / 1024.0;
    // For example, 2,621,440 bytes give kb = 2560, and 2560 / 1024 = 2.5 > 1, so the text is "2.50
    // MB", or "2,50 MB" with ',' as the decimal point.
    QString text = kb / 1024.0 > 1.0 ? QString::asprintf("%.2f MB", kb / 1024.0) : QString::asprintf("%.2f kB", kb);
    text.replace(QLatin1Char('.'), decimalPoint);
    return text;
}

} // namespace lumivo::formats
