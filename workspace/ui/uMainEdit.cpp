// The main window's edit commands: flip, mirror, the quarter turns, crop, copy, paste, resize and the colour
// adjustments, each leaving one undo step.
#include "workspace/ui/uMain.h"

#include "formats/core/PictureBuffer.h"
#include "imaging/core/imageProcess.h"
#include "imaging/core/resample.h"
#include "imaging/ui/TUpDown.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "workspace/core/FlipReverseRotateLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>

namespace lumivo::workspace {

namespace {

QRect PictureRect(const TRectI& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Keeps the progress bar up for the length of a command, however it ends.
class TProgressShown {
public:
    explicit TProgressShown(QProgressBar* bar) : m_bar(bar) { m_bar->show(); }
    ~TProgressShown() { m_bar->hide(); }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;

private:
    QProgressBar* m_bar;
};

// The undo state as it was before a command's BeginEdit. When the command then fails, the picture is
// unchanged, so the record is put back: otherwise undo would turn or flip a picture that never was.
class TEditRollback {
public:
    explicit TEditRollback(TfrmTwain& window)
        : m_window(window), m_lastEdit(window.LastEdit), m_editCount(window.EditCount),
          m_saved(window.PictureSaved), m_modified(window.PictureOptions->Modified),
          m_undoEnabled(window.acEditUndo->isEnabled()), m_undoBitmap(window.UndoBitmap)
    {
    }
    ~TEditRollback()
    {
        if (m_done)
            return;
        m_window.LastEdit = m_lastEdit;
        m_window.EditCount = m_editCount;
        m_window.PictureSaved = m_saved;
        m_window.PictureOptions->Modified = m_modified;
        m_window.acEditUndo->setEnabled(m_undoEnabled);
        m_window.UndoBitmap = m_undoBitmap;
    }
    void Done() { m_done = true; }
    TEditRollback(const TEditRollback&) = delete;
    TEditRollback& operator=(const TEditRollback&) = delete;

private:
    TfrmTwain& m_window;
    TEditKind m_lastEdit;
    int m_editCount;
    bool m_saved;
    bool m_modified;
    bool m_undoEnabled;
    QImage m_undoBitmap;
    bool m_done = false;
};


} // namespace

void TfrmTwain::BeginEdit(TEditKind kind)
{
    // The copy for undo comes first: without it the edit is refused before anything has changed, so undo can
    // never bring back an empty picture.
    QImage undo;
    if (kind == ekSnapshot) {
        // A picture buffer kept for the next transform's result must not stand beside the copy as well.
        formats::ReleaseKeptPictureBuffer();
        undo = Picture.copy();
        if (!undo.isNull())
            imaging::MakeBgr888(undo);
        if (undo.isNull() && !Picture.isNull())
            throw Error(tr("Pro úpravu není dost paměti: obrázek nelze uložit pro vrácení zpět. Úprava nebyla "
                           "provedena."));
    }
    PictureOptions->Modified = true;
    ++EditCount;
    PictureSaved = false;
    acEditUndo->setEnabled(true);
    acEditSelect->setChecked(true);
    acEditSelectExecute(); // toggles select mode off and clears the selection
    QCoreApplication::processEvents();
    LastEdit = kind;
    if (kind == ekSnapshot)
        UndoBitmap = std::move(undo);
}

void TfrmTwain::acEditUndoExecute()
{
    if (LastEdit == ekNone)
        return;
    QCoreApplication::processEvents();
    UndoLastEdit();
    UpdateView();
}

void TfrmTwain::UndoLastEdit()
{
    if (LastEdit == ekNone)
        return;
    const int n = EditCount;
    EditCount = n - 2; // the inverse command counts itself again through its BeginEdit
    try {
        switch (LastEdit) {
        case ekMirror:
            btnMirrorClick();
            break;
        case ekFlip:
            btnFlipClick();
            break;
        case ekRotateLeft:
            btnRotateClkClick();
            break;
        case ekRotateRight:
            btnRotateClick();
            break;
        case ekSnapshot:
            EditCount = n - 1;
            Picture = UndoBitmap;
            imaging::MakeBgr888(Picture);
            UpdatePictureInfo();
            break;
        case ekNone:
            break;
        }
    } catch (...) {
        EditCount = n; // the inverse command left the picture and its undo record as they were
        throw;
    }
    acEditUndo->setEnabled(false);
    LastEdit = ekNone;
    if (EditCount == 0)
        PictureOptions->Modified = false; // the picture is again what came in
}

void TfrmTwain::btnFlipClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekFlip);
    Picture = FlipReverse(true, false, Picture, ProgressSink());
    rollback.Done();
    UpdatePictureInfo();
    MainImage->repaint();
}

void TfrmTwain::btnMirrorClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekMirror);
    Picture = FlipReverse(false, true, Picture, ProgressSink());
    rollback.Done();
    UpdatePictureInfo();
    MainImage->repaint();
}

void TfrmTwain::btnRotateClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekRotateLeft);
    Picture = Rotate90(90, Picture, ProgressSink());
    rollback.Done();
    UpdatePictureInfo();
    UpdateView(); // width and height have swapped
}

void TfrmTwain::btnRotateClkClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekRotateRight);
    Picture = Rotate90(270, Picture, ProgressSink());
    rollback.Done();
    UpdatePictureInfo();
    UpdateView();
}

void TfrmTwain::btnCropClick()
{
    const TRectI rect = SelectionInPicture();
    if (rect.Right - rect.Left == 0 || rect.Bottom - rect.Top == 0)
        return;
    {
        struct TClearSelection {
            TfrmTwain* window;
            ~TClearSelection() { window->SetSelection(TRectI{}); }
        } clearSelection{this};
        TEditRollback rollback(*this);
        BeginEdit(ekSnapshot);
        QImage cropped = Picture.copy(PictureRect(rect));
        if (cropped.isNull())
            throw Error("Out of memory");
        Picture = cropped;
        rollback.Done();
    }
    UpdatePictureInfo();
    UpdateView();
}

void TfrmTwain::acEditCopyExecute()
{
    const TRectI rect = SelectionInPicture();
    if (rect.Right - rect.Left == 0 || rect.Bottom - rect.Top == 0)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QImage part = Picture.copy(PictureRect(rect));
    if (part.isNull())
        throw Error("Out of memory");
    clipboard->setImage(part);
}

void TfrmTwain::acEditPasteExecute()
{
    if (CameraBusy)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    QImage pasted = QGuiApplication::clipboard()->image();
    if (pasted.isNull())
        return;
    if (!ConfirmReplacePicture())
        return;
    imaging::MakeBgr888(pasted);
    BeginEdit(ekSnapshot);
    Picture = pasted;
    SourceExif.clear(); // the camera's tags describe another picture
    sbStatus->clearMessage(); // and so does a note about an opened file's damage
    PictureOptions->SetFileName(tr("bez názvu"));
    acEditSelect->setChecked(true);
    acEditSelectExecute();
    UpdatePictureInfo();
    EnablePictureActions(true);
    UpdateView();
}

void TfrmTwain::btnResizeClick()
{
    imaging::TfrmResize* dialog = m_windows.frmResize;
    if (!dialog)
        return;
    dialog->SetPictureSize(Picture.width(), Picture.height());
    dialog->show();
    dialog->raise();
}

void TfrmTwain::ApplyResize()
{
    imaging::TfrmResize* dialog = m_windows.frmResize;
    if (!dialog)
        return;
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekSnapshot);
    const int width = dialog->UpDown3->Position();
    const int height = dialog->UpDown4->Position();
    QImage resized = width >= 1 && height >= 1 ? formats::AllocatePicture(width, height) : QImage();
    const imaging::TResampleFilter& lanczos = imaging::DefaultResampleFilter();
    imaging::ResampleBitmap(Picture, resized, lanczos.Filter, lanczos.Radius, ProgressSink());
    Picture = resized;
    rollback.Done();
    UpdatePictureInfo();
    UpdateView();
}

void TfrmTwain::btnAdjustRGBClick()
{
    imaging::TfrmAdjust* dialog = m_windows.frmAdjust;
    if (!dialog)
        return;
    dialog->PageControl1->setCurrentIndex(1);
    dialog->SetSample(imaging::CenterCutOut(Picture));
    dialog->show();
    dialog->raise();
}

void TfrmTwain::btnAdjustBCClick()
{
    imaging::TfrmAdjust* dialog = m_windows.frmAdjust;
    if (!dialog)
        return;
    dialog->PageControl1->setCurrentIndex(0);
    dialog->SetSample(imaging::CenterCutOut(Picture));
    dialog->show();
    dialog->raise();
}

void TfrmTwain::ApplyAdjustment()
{
    imaging::TfrmAdjust* dialog = m_windows.frmAdjust;
    if (!dialog)
        return;
    const int blue = dialog->Blue(), green = dialog->Green(), red = dialog->Red();
    const int brightness = dialog->Brightness(), contrast = dialog->Contrast();
    if (blue == 0 && green == 0 && red == 0 && brightness == 0 && contrast == 0)
        return; // nothing changes and no undo step is made
    QImage adjusted = formats::AllocatePicture(Picture.width(), Picture.height());
    TEditRollback rollback(*this);
    BeginEdit(ekSnapshot);
    // Offsets then contrast, in one pass over the picture (the same bytes as the two operations in turn).
    imaging::ShiftAndContrast(imaging::PixelView(adjusted), imaging::ConstPixelView(Picture), blue, green, red,
                              brightness, contrast);
    Picture = adjusted;
    rollback.Done();
    UpdatePictureInfo();
    MainImage->update();
}

} // namespace lumivo::workspace
