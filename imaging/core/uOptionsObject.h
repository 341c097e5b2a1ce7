#pragma once

#include "imaging/core/Calibration.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace lumivo::imaging {

// File types of a picture name: 0 JPEG, 1 TIFF; any other extension gives -1 (callers compare with 0 and 1 only).
constexpr int kFileTypeJpeg = 0;
constexpr int kFileTypeTiff = 1;
constexpr int kFileTypeOther = -1;

// One row of the metadata list: the tag's description and its display value.
struct TMetadataEntry {
    QString Description;
    QString Value;
};

// The record of the picture open in the main window: its file name, file size, pixel size when it came in,
// whether the camera's bytes still describe it, and its EXIF metadata.
class TPictureOptions {
public:
    TPictureOptions();
    ~TPictureOptions();

    QString FileName;
    qint32 FileSize = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    bool Modified = false;
    // The size of a pixel on the specimen, when the picture is calibrated.
    TPixelSize PixelSize;
    std::function<void(const QString&)> OnFileNameChange;

    // Stores the name and tells OnFileNameChange, also when the name is the same as before.
    void SetFileName(const QString& name);

    // "%.2f KB" of FileSize/1024, or "%.2f MB" when that exceeds 1024 kB.
    QString SizeText() const;

    int FileType() const { return FileTypeOf(FileName); }
    static int FileTypeOf(const QString& name);

    // EXIF of the main table. A file or stream without EXIF leaves HasMetadata false; reading never throws.
    void ReadMetadataFromFile(const QString& path);
    void ReadMetadataFromStream(const QByteArray& bytes);
    bool HasMetadata() const { return m_hasMetadata; }
    const std::vector<TMetadataEntry>& Metadata() const { return m_metadata; }

private:
    void ReadMetadata(const QByteArray& bytes);

    bool m_hasMetadata = false;
    std::vector<TMetadataEntry> m_metadata;
};

} // namespace lumivo::imaging
