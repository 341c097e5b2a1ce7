#include "formats/core/PictureFile.h"

#include "formats/core/JpegCodec.h"
#include "formats/core/gfx_tiff.h"
#include "platform/core/Error.h"

#include <QFileInfo>
#include <QImageReader>

namespace lumivo::formats {

QImage LoadPictureFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot).toLower() : QString();
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
        return DecodeJpegFile(path);
    if (extension == QLatin1String(".tif") || extension == QLatin1String(".tiff"))
        return ReadTiffFile(path);
    if (extension == QLatin1String(".bmp")) {
        QImageReader reader(path, "bmp");
        QImage picture = reader.read();
        if (picture.isNull())
            throw lumivo::Error("Bitmap image is not valid");
        return picture.convertToFormat(QImage::Format_BGR888);
    }
    throw lumivo::Error(QStringLiteral("Unknown picture file extension (%1)").arg(extension));
}

QImage DecodePictureBytes(const QByteArray& bytes)
{
    return LooksLikeTiff(bytes) ? ReadTiff(bytes) : DecodeJpeg(bytes);
}

} // namespace lumivo::formats
