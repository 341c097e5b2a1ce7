#include "workspace/core/PictureDocument.h"

#include "formats/core/ExifCopy.h"
#include "formats/core/PictureBuffer.h"
#include "imaging/core/PixelView.h"
#include "platform/core/Error.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <utility>

namespace lumivo::workspace {
namespace {

qint32 ClampedSize(qint64 size) { return qint32(std::min<qint64>(size, std::numeric_limits<qint32>::max())); }

} // namespace

void PictureDocument::TakeOpened(QImage picture, const QString& path, qint64 fileSize, imaging::TPixelSize pixelSize)
{
    imaging::MakeBgr888(picture);
    m_options.Modified = true;
    m_editCount = kOpenedEditCount;
    m_fromCamera = false;
    m_picture = std::move(picture);
    m_options.SetFileName(QFileInfo(path).fileName());
    m_options.Width = m_picture.width();
    m_options.Height = m_picture.height();
    m_options.FileSize = ClampedSize(fileSize);
    m_options.ReadMetadataFromFile(path);
    m_sourceExif = formats::ReadExifBlockFromFile(path);
    m_options.PixelSize = pixelSize;
    m_measurements.clear();
    m_saved = false;
    ForgetUndo();
}

bool PictureDocument::TakeDownload(QImage picture, const QByteArray& cameraBytes, const QString& fileName,
                                   bool keptOnCard, imaging::TPixelSize pixelSize)
{
    if (picture.isNull())
        return false;
    imaging::MakeBgr888(picture);
    m_options.Modified = false;
    m_editCount = 0;
    m_fromCamera = true;
    m_keptOnCard = keptOnCard;
    m_picture = std::move(picture);
    m_cameraBytes = cameraBytes;
    m_cameraFileName = fileName;
    m_saved = false;
    m_options.SetFileName(fileName);
    m_options.FileSize = ClampedSize(cameraBytes.size());
    m_options.ReadMetadataFromStream(cameraBytes);
    m_sourceExif = formats::ReadExifBlock(cameraBytes);
    m_options.Width = m_picture.width();
    m_options.Height = m_picture.height();
    m_options.PixelSize = pixelSize;
    m_measurements.clear();
    ForgetUndo();
    return true;
}

void PictureDocument::BeginEdit(TEditKind kind)
{
    // The copy for undo comes first: without it the edit is refused before anything has changed, so undo can
    // never bring back an empty picture.
    QImage undo;
    if (kind == ekSnapshot) {
        // A picture buffer kept for the next transform's result must not stand beside the copy as well.
        formats::ReleaseKeptPictureBuffer();
        undo = m_picture.copy();
        imaging::MakeBgr888(undo);
        if (undo.isNull() && !m_picture.isNull())
            throw Error(QCoreApplication::translate(
                "lumivo::workspace::TfrmTwain",
                "Pro úpravu není dost paměti: obrázek nelze uložit pro vrácení zpět. Úprava nebyla provedena."));
    }
    m_options.Modified = true;
    ++m_editCount;
    m_saved = false;
    m_lastEdit = kind;
    if (kind == ekSnapshot) {
        m_undoBitmap = std::move(undo);
        m_undoPixelSize = m_options.PixelSize;
    }
}

void PictureDocument::SetPicture(QImage picture)
{
    imaging::MakeBgr888(picture);
    m_picture = std::move(picture);
}

void PictureDocument::Paste(QImage picture, const QString& untitledName)
{
    imaging::MakeBgr888(picture);
    BeginEdit(ekSnapshot);
    m_picture = std::move(picture);
    m_sourceExif.clear(); // the tags, the scale and the measurements describe the picture it replaced
    m_options.PixelSize = {};
    m_measurements.clear();
    m_options.SetFileName(untitledName);
}

TEditKind PictureDocument::InverseOf(TEditKind kind)
{
    switch (kind) {
    case ekMirror:
    case ekFlip:
        return kind;
    case ekRotateLeft:
        return ekRotateRight;
    case ekRotateRight:
        return ekRotateLeft;
    case ekSnapshot:
    case ekNone:
        break;
    }
    return ekNone;
}

void PictureDocument::Undo(const std::function<void(TEditKind)>& runEdit)
{
    if (m_lastEdit == ekNone)
        return;
    const int n = m_editCount;
    if (m_lastEdit == ekSnapshot) {
        m_editCount = n - 1;
        m_picture = m_undoBitmap;
        imaging::MakeBgr888(m_picture);
        m_options.PixelSize = m_undoPixelSize;
    } else {
        m_editCount = n - 2; // the inverse counts itself again through its BeginEdit
        try {
            runEdit(InverseOf(m_lastEdit));
        } catch (...) {
            m_editCount = n; // the inverse left the picture and its undo record as they were
            throw;
        }
    }
    m_lastEdit = ekNone;
    if (m_editCount == 0)
        m_options.Modified = false; // the picture is again what came in
}

void PictureDocument::MarkSaved(const QString& fileName)
{
    m_saved = true;
    m_options.SetFileName(fileName);
}

bool PictureDocument::WouldBeLost() const
{
    if (IsEmpty() || m_saved)
        return false;
    // An opened picture is its file until edited; a download is the camera's file until edited, and that file
    // survives only on a card that keeps it.
    if (m_fromCamera)
        return m_editCount != 0 || !m_keptOnCard;
    return m_editCount != kOpenedEditCount;
}

void PictureDocument::ForgetUndo()
{
    m_undoBitmap = QImage();
    m_undoPixelSize = {};
    m_lastEdit = ekNone;
}

} // namespace lumivo::workspace
