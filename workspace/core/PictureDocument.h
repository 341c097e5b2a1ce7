#pragma once

#include "imaging/core/Measure.h"
#include "imaging/core/uOptionsObject.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace lumivo::workspace {

// What the next undo reverses.
enum TEditKind { ekMirror = 0, ekFlip = 1, ekRotateLeft = 2, ekRotateRight = 3, ekSnapshot = 4, ekNone = 5 };

// The picture open in the editor and everything the editor knows about it: the one-step undo record, how many
// edits it carries, whether it was saved, where it came from (a file, or the camera with the camera's own bytes
// and name), the EXIF it carries into a save, and its record (file name, size, metadata).
//
// A copy shares the pictures and bytes and copies no pixels, so a command takes one before it starts and
// assigns it back when it fails: the picture, its undo record and its counts are then as they were.
class PictureDocument {
public:
    // The edit count of an opened picture. Every undo follows an edit, so it never falls to 0: an opened
    // picture never counts as what the camera delivered.
    static constexpr int kOpenedEditCount = 100;

    // The document picture, Format_BGR888; null before the first picture.
    const QImage& Picture() const { return m_picture; }
    bool IsEmpty() const { return m_picture.isNull() || m_picture.width() == 0 || m_picture.height() == 0; }
    // The copy the last snapshot edit kept for undo; null until one did.
    const QImage& UndoBitmap() const { return m_undoBitmap; }
    TEditKind LastEdit() const { return m_lastEdit; }
    bool CanUndo() const { return m_lastEdit != ekNone; }
    // Net edits since the picture came in: 0 is the picture as the camera delivered it.
    int EditCount() const { return m_editCount; }
    bool Saved() const { return m_saved; }
    // The EXIF block of the file or download the picture came from (empty when none, or after a paste).
    const QByteArray& SourceExif() const { return m_sourceExif; }
    // The camera's exact file of the last download, and the name it is to carry (".jpg" or ".tif").
    const QByteArray& CameraBytes() const { return m_cameraBytes; }
    const QString& CameraFileName() const { return m_cameraFileName; }
    bool FromCamera() const { return m_fromCamera; }
    // The camera's card keeps the last download.
    bool KeptOnCard() const { return m_keptOnCard; }
    const imaging::TPictureOptions& Options() const { return m_options; }
    imaging::TPictureOptions& Options() { return m_options; }

    // A picture read from the file at path (its full name), fileSize bytes long: it counts as edited, carries
    // the file's name, EXIF, metadata and scale (pixelSize), and nothing can be undone. The camera's bytes of an
    // earlier download stay, so a later paste over this picture and its undo behave as before.
    void TakeOpened(QImage picture, const QString& path, qint64 fileSize, imaging::TPixelSize pixelSize = {});
    // A download: the picture as the camera delivered it, with the camera's exact bytes, the name the picture
    // is to carry and the pixel size of the objective it was taken with. A null picture changes nothing and
    // gives false.
    bool TakeDownload(QImage picture, const QByteArray& cameraBytes, const QString& fileName, bool keptOnCard,
                      imaging::TPixelSize pixelSize = {});

    // The size of a pixel on the specimen (Options().PixelSize); none for an uncalibrated picture.
    imaging::TPixelSize PixelSize() const { return m_options.PixelSize; }
    // Calibrates the picture as it is (or takes the calibration away): not an edit, since no pixel changes; the
    // measurements made on it are then shown in the new unit.
    void SetPixelSize(imaging::TPixelSize pixelSize) { m_options.PixelSize = pixelSize; }

    // The measurements made on the picture, in the order made; a new picture starts without any, and so does
    // one whose pixels no longer lie where they were measured (resampled or turned).
    const std::vector<imaging::TMeasurement>& Measurements() const { return m_measurements; }
    void AddMeasurement(const imaging::TMeasurement& measurement) { m_measurements.push_back(measurement); }
    void ClearMeasurements() { m_measurements.clear(); }

    // Records an edit before it changes the picture: a snapshot first keeps a copy of the picture and its pixel
    // size for undo, and when that copy cannot be made the edit is refused (lumivo::Error) with nothing changed.
    void BeginEdit(TEditKind kind);
    // The result of the edit just begun replaces the picture (converted to Format_BGR888).
    void SetPicture(QImage picture);
    // A snapshot edit that replaces the picture by a pasted one; the tags, scale and measurements of the picture
    // it replaces go.
    void Paste(QImage picture, const QString& untitledName);
    // Undoes the last edit, if any: a snapshot puts its copy back; a transform is reversed by runEdit(kind), the
    // command that records kind, which counts itself through its own BeginEdit. When runEdit throws, the count
    // is as before and the error goes on. Back at the picture as it came in, it counts as unmodified.
    void Undo(const std::function<void(TEditKind)>& runEdit);
    // The transform that reverses kind; ekNone for a snapshot or ekNone.
    static TEditKind InverseOf(TEditKind kind);

    // The picture was written to the file named fileName (without its folder).
    void MarkSaved(const QString& fileName);
    // True when the picture holds work that exists nowhere else: edits not saved, or a download neither saved
    // nor kept on the card.
    bool WouldBeLost() const;

private:
    void ForgetUndo();

    QImage m_picture;
    QImage m_undoBitmap;
    imaging::TPixelSize m_undoPixelSize;
    std::vector<imaging::TMeasurement> m_measurements;
    TEditKind m_lastEdit = ekNone;
    int m_editCount = 0;
    bool m_saved = false;
    QByteArray m_sourceExif;
    QByteArray m_cameraBytes;
    QString m_cameraFileName;
    bool m_fromCamera = true;
    bool m_keptOnCard = true;
    imaging::TPictureOptions m_options;
};

} // namespace lumivo::workspace
