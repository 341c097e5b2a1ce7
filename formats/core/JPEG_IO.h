#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lumivo::formats {

// The one failure of the JPEG file writer, whatever went wrong.
inline constexpr const char* kJpegWriteError = "Error writing JPEG to file";

class EJpegWriteError : public lumivo::Error {
public:
    EJpegWriteError() : lumivo::Error(kJpegWriteError) {}
};

// Writes an 8-bit grey (Format_Grayscale8) or 24-bit (Format_BGR888) picture to a JPEG file at the
// quality. The file is written whole or not at all (temporary file beside it, then renamed).
// Returns true; any failure (another pixel format, an empty picture, a write error) raises
// EJpegWriteError and leaves no file of ours behind.
bool WriteJpegFile(const QImage& bitmap, const QString& fileName, int quality);

// The fallback encoder of the quality dialog: converts the picture to 24 bits, writes it with
// WriteJpegFile to a uniquely named temporary file in the program folder, appends the file's bytes
// to stream and deletes the file. Raises EJpegWriteError; no temporary file is ever left behind.
void CompressThroughTempFile(QByteArray& stream, const QImage& picture, int quality);

// The quality dialog's size computation, shared with the command line: the in-memory encoder, and the
// temporary-file fallback when the encoder refuses the picture. Raises EJpegWriteError when both fail.
QByteArray CompressPicture(const QImage& picture, int quality);

// The quality dialog's size text for a compressed size in bytes: kB = bytes / 1024; above 1024 kB
// "%.2f MB" of kB / 1024, else "%.2f kB" of kB, with the given decimal separator. So 1,048,576 bytes
// read "1024.00 kB" and one byte more "1.00 MB".
QString CompressedSizeText(qint64 bytes, QChar decimalPoint);

} // namespace lumivo::formats
