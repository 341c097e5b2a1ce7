#pragma once

#include <QByteArray>
#include <QString>

namespace lumivo::formats {

// A picture's EXIF tags, kept as one encoded block (a small TIFF structure) so they can follow the picture
// through edits and into the file it is saved as. Reading never fails: a file without EXIF, or one that is
// not a picture, gives an empty block. The picture's own structure (size, strips, compression, thumbnail)
// is not kept; the camera's, the exposure's, the lens's and the date's tags are.
QByteArray ReadExifBlock(const QByteArray& fileBytes);
QByteArray ReadExifBlockFromFile(const QString& path);

// The JPEG or TIFF file with the block's tags written into it and the pixel dimensions set to width x height.
// The orientation tag is carried as it is: the program shows and edits the pixels as the file stores them,
// unturned, so the saved picture keeps the tag that tells a viewer how to turn them. An empty block gives the
// file unchanged. A file that the metadata library cannot take raises lumivo::Error.
QByteArray EmbedExif(const QByteArray& pictureFile, const QByteArray& exifBlock, int width, int height);

} // namespace lumivo::formats
