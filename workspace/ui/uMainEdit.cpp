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

// The document as it was before a command's BeginEdit. When the command then fails, the picture is unchanged,
// so the document is put back whole: otherwise undo would turn or flip a picture that never was. The copy
// shares the pictures and copies no pixels.
class TEditRollback {
public:
    explicit TEditRollback(TfrmTwain& window) : m_window(window), m_before(window.Document()) {}
    ~TEditRollback()
    {
        if (m_done)
            return;
        m_window.Document() = std::move(m_before);
        m_window.UpdateUndoAction();
    }
    void Done() { m_done = true; }
    TEditRollback(const TEditRollback&) = delete;
    TEditRollback& operator=(const TEditRollback&) = delete;

private:
    TfrmTwain& m_window;
    PictureDocument m_before;
    bool m_done = false;
};


} // namespace

void TfrmTwain::BeginEdit(TEditKind kind)
{
    m_document.BeginEdit(kind); // refused before anything changes when there is no room for the undo copy
    ForgetMeasureLine();        // drawn on pixels that are about to move or change
    acEditUndo->setEnabled(true);
    acEditSelect->setChecked(true);
    acEditSelectExecute(); // toggles select mode off and clears the selection
    QCoreApplication::processEvents();
}

void TfrmTwain::acEditUndoExecute()
{
    if (!m_document.CanUndo())
        return;
    QCoreApplication::processEvents();
    UndoLastEdit();
    UpdateView();
}

void TfrmTwain::UndoLastEdit()
{
    if (!m_document.CanUndo())
        return;
    const bool snapshot = m_document.LastEdit() == ekSnapshot;
    m_document.Undo([this](TEditKind inverse) {
        switch (inverse) {
        case ekMirror:
            btnMirrorClick();
            break;
        case ekFlip:
            btnFlipClick();
            break;
        case ekRotateLeft:
            btnRotateClick();
            break;
        case ekRotateRight:
            btnRotateClkClick();
            break;
        case ekSnapshot:
        case ekNone:
            break;
        }
    });
    if (snapshot)
        UpdatePictureInfo();
    UpdateUndoAction();
}

void TfrmTwain::btnFlipClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekFlip);
    m_document.SetPicture(FlipReverse(true, false, m_document.Picture(), ProgressSink()));
    rollback.Done();
    UpdatePictureInfo();
    MainImage->repaint();
}

void TfrmTwain::btnMirrorClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekMirror);
    m_document.SetPicture(FlipReverse(false, true, m_document.Picture(), ProgressSink()));
    rollback.Done();
    UpdatePictureInfo();
    MainImage->repaint();
}

void TfrmTwain::btnRotateClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekRotateLeft);
    m_document.SetPicture(Rotate90(90, m_document.Picture(), ProgressSink()));
    m_document.SetPixelSize(m_document.PixelSize().Turned());
    m_document.ClearMeasurements();
    rollback.Done();
    UpdatePictureInfo();
    UpdateView(); // width and height have swapped
}

void TfrmTwain::btnRotateClkClick()
{
    TProgressShown progress(pbAction);
    TEditRollback rollback(*this);
    BeginEdit(ekRotateRight);
    m_document.SetPicture(Rotate90(270, m_document.Picture(), ProgressSink()));
    m_document.SetPixelSize(m_document.PixelSize().Turned());
    m_document.ClearMeasurements();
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
        QImage cropped = m_document.Picture().copy(PictureRect(rect));
        if (cropped.isNull())
            throw Error("Out of memory");
        m_document.SetPicture(std::move(cropped));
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
    QImage part = m_document.Picture().copy(PictureRect(rect));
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
    m_document.Paste(std::move(pasted), tr("bez názvu"));
    ForgetMeasureLine();
    UpdateUndoAction();
    sbStatus->clearMessage(); // a note about an opened file's damage describes another picture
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
    dialog->SetPictureSize(m_document.Picture().width(), m_document.Picture().height());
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
    QImage source = m_document.Picture(); // shared: the picture is 24-bit already, so nothing is converted
    imaging::ResampleBitmap(source, resized, lanczos.Filter, lanczos.Radius, ProgressSink());
    m_document.SetPixelSize(m_document.PixelSize().Resized(source.size(), resized.size()));
    m_document.ClearMeasurements();
    m_document.SetPicture(std::move(resized));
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
    dialog->SetSample(imaging::CenterCutOut(m_document.Picture()));
    dialog->show();
    dialog->raise();
}

void TfrmTwain::btnAdjustBCClick()
{
    imaging::TfrmAdjust* dialog = m_windows.frmAdjust;
    if (!dialog)
        return;
    dialog->PageControl1->setCurrentIndex(0);
    dialog->SetSample(imaging::CenterCutOut(m_document.Picture()));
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
    QImage adjusted = formats::AllocatePicture(m_document.Picture().width(), m_document.Picture().height());
    TEditRollback rollback(*this);
    BeginEdit(ekSnapshot);
    // Offsets then contrast, in one pass over the picture (the same bytes as the two operations in turn).
    imaging::ShiftAndContrast(imaging::PixelView(adjusted), imaging::ConstPixelView(m_document.Picture()), blue, green, red,
                              brightness, contrast);
    m_document.SetPicture(std::move(adjusted));
    rollback.Done();
    UpdatePictureInfo();
    MainImage->update();
}

} // namespace lumivo::workspace
