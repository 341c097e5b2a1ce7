/*
 * Drives the main window's edit commands (mirror, flip, both rotations, crop, copy and paste,
 * resize and colour adjustment) on a picture loaded as a fresh download. After each command, and
 * again after undo, it checks the pixels, the edit count, the Modified flag, the last edit kind,
 * the undo action and the progress bar. Numbered pictures give each position its own blue and
 * green bytes, so At can show which source pixel landed where. The fixture links real resize and
 * adjust dialogs to the window before the first load, and the recording presenter catches every
 * message the window would show.
 */
#include "workspace/ui/uMain.h"

#include "imaging/ui/TUpDown.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"
#include "workspace/ui/WindowLinks.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

// Every pixel distinct: blue carries x, green y, red a mix.
QImage Numbered(int width, int height)
{
    // BGR888 stores three bytes per pixel in blue, green, red order, so p[0] is blue. The uchar
    // casts wrap at 256: in a 40 x 30 picture, pixel (39, 0) gets red 39 * 7 + 0 = 273, stored as
    // 17. Only the blue and green pair is unique, and that holds while both sides stay under 256.
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uchar* p = image.scanLine(y) + x * 3;
            p[0] = static_cast<uchar>(x);
            p[1] = static_cast<uchar>(y);
            p[2] = static_cast<uchar>(x * 7 + y);
        }
    return image;
}

std::array<int, 3> At(const QImage& image, int x, int y)
{
    // Reads the raw bytes in memory order, so a pixel filled with QColor(1, 2, 3) reads back as
    // {3, 2, 1}. The picture must be BGR888 or another three-byte format.
    const uchar* p = image.constScanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// Each test gets a fresh window and dialogs. The presenter is declared before the window, so
// messages go to rec from construction on.
class EditTest : public ::testing::Test {
protected:
    TRecordingPresenter rec;
    TScopedPresenter scope{&rec};
    TfrmTwain window{TStartRequest{.NoCamera = true}};
    imaging::TfrmResize resize;
    imaging::TfrmAdjust adjust;

    void SetUp() override
    {
        // The dialogs are linked before the first load so that btnResizeClick and btnAdjustBCClick
        // find them.
        window.LinkWindows({.frmAdjust = &adjust, .frmResize = &resize});
        Load(Numbered(40, 30));
    }
    // A picture as it comes in: unchanged, nothing to undo.
    void Load(const QImage& picture)
    {
        // The document is filled directly, so the window's undo action and picture actions are
        // brought in line by hand on the next two lines.
        ASSERT_TRUE(window.Document().TakeDownload(picture, {}, {}, true));
        window.UpdateUndoAction();
        window.EnablePictureActions(true);
    }
    // Selects a rectangle in picture pixels (the view shown at 100 %).
    void Select(int left, int top, int right, int bottom)
    {
        // With the view sized to the picture, SelectionRect coordinates are picture pixels, and
        // Crop and Copy read exactly the given rectangle.
        window.MainImage->resize(window.Document().Picture().size());
        window.SelectionRect = TRectI{left, top, right, bottom};
    }
};

TEST_F(EditTest, MirrorThenUndoLeavesThePictureUnchangedAgain)
{
    const QImage original = window.Document().Picture();
    window.btnMirrorClick();
    // Mirroring is left to right: the new top-left pixel is the old top-right one, (39, 0) in a
    // 40-pixel-wide picture.
    EXPECT_EQ(At(window.Document().Picture(), 0, 0), At(original, 39, 0));
    EXPECT_EQ(window.Document().EditCount(), 1);
    EXPECT_TRUE(window.Document().Options().Modified);
    EXPECT_TRUE(window.acEditUndo->isEnabled());
    EXPECT_EQ(window.Document().LastEdit(), ekMirror);
    // The progress bar is hidden again once the edit has finished.
    EXPECT_FALSE(window.pbAction->isVisible());

    // Undo gives back the exact picture, and the edit count falling to 0 clears Modified.
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), original);
    EXPECT_EQ(window.Document().EditCount(), 0);
    EXPECT_FALSE(window.Document().Options().Modified);
    EXPECT_FALSE(window.acEditUndo->isEnabled());
    EXPECT_EQ(window.Document().LastEdit(), ekNone);

    // flipped and flipped back by hand is unchanged too
    window.btnFlipClick();
    window.btnFlipClick();
    // Two flips restore every pixel, but the count is 2 and Modified stays set: the flag follows
    // the recorded edits, not a pixel comparison.
    EXPECT_EQ(window.Document().Picture(), original);
    EXPECT_EQ(window.Document().EditCount(), 2);
    EXPECT_TRUE(window.Document().Options().Modified);
}

TEST_F(EditTest, RotationsTurnTheDocumentAndUndoTurnsItBack)
{
    Load(Numbered(3, 2));
    const QImage original = window.Document().Picture();
    // Rotating left turns 3 x 2 into 2 x 3, and the new (0, 0) is the old top-right pixel (2, 0).
    window.btnRotateClick();
    ASSERT_EQ(window.Document().Picture().size(), QSize(2, 3));
    EXPECT_EQ(At(window.Document().Picture(), 0, 0), At(original, 2, 0));
    EXPECT_EQ(window.Document().LastEdit(), ekRotateLeft);
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), original);

    window.btnRotateClkClick();
    ASSERT_EQ(window.Document().Picture().size(), QSize(2, 3));
    // Rotating clockwise puts the old bottom-left pixel (0, 1) at the new (0, 0).
    EXPECT_EQ(At(window.Document().Picture(), 0, 0), At(original, 0, 1));
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), original);
    EXPECT_EQ(window.Document().EditCount(), 0);
}

TEST_F(EditTest, TwoEditsThenUndoUndoesOnlyTheSecond)
{
    window.btnFlipClick();
    const QImage flipped = window.Document().Picture();
    window.btnRotateClick();
    // Undo takes back only the rotation, leaving the flip with an edit count of 1.
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), flipped);
    EXPECT_EQ(window.Document().EditCount(), 1);
    EXPECT_TRUE(window.Document().Options().Modified);
    // The undo action is disabled even though the flip remains, because a single step of undo is
    // kept.
    EXPECT_FALSE(window.acEditUndo->isEnabled());
    // a second undo has nothing left
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), flipped);
}

TEST_F(EditTest, CropTakesTheSelectionAndUndoRestores)
{
    const QImage original = window.Document().Picture();
    // The reversed corners are ordered to 10..30 by 5..25. The right and bottom edges are
    // exclusive, which gives 20 x 20, and the last kept pixel is (29, 24).
    Select(30, 25, 10, 5); // corners in either order
    window.btnCropClick();
    ASSERT_EQ(window.Document().Picture().size(), QSize(20, 20));
    EXPECT_EQ(At(window.Document().Picture(), 0, 0), At(original, 10, 5));
    EXPECT_EQ(At(window.Document().Picture(), 19, 19), At(original, 29, 24));
    EXPECT_TRUE(window.SelectionRect.IsEmpty());
    // A crop records the whole picture for undo instead of an inverse operation, hence ekSnapshot.
    EXPECT_EQ(window.Document().LastEdit(), ekSnapshot);
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), original);
    EXPECT_EQ(window.Document().EditCount(), 0);

    // A zero-width selection leaves the picture alone and records no undo step.
    Select(10, 5, 10, 25); // no width: nothing happens, no undo record
    window.btnCropClick();
    EXPECT_EQ(window.Document().Picture(), original);
    EXPECT_EQ(window.Document().EditCount(), 0);
    EXPECT_FALSE(window.acEditUndo->isEnabled());
}

TEST_F(EditTest, CopyPutsTheSelectionOnTheClipboardAndPasteReplacesThePicture)
{
    const QImage original = window.Document().Picture();
    Select(2, 3, 12, 8);
    // Copy reads the selection without editing the document; 2..12 by 3..8 gives 10 x 5 on the
    // clipboard.
    window.acEditCopyExecute();
    // The clipboard may give back another pixel format, so it is converted before At reads
    // three-byte pixels.
    QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888);
    ASSERT_EQ(copied.size(), QSize(10, 5));
    EXPECT_EQ(At(copied, 0, 0), At(original, 2, 3));
    EXPECT_EQ(window.Document().EditCount(), 0);
    EXPECT_EQ(window.Document().Picture(), original);

    QImage other(100, 50, QImage::Format_RGB32);
    other.fill(QColor(1, 2, 3));
    QGuiApplication::clipboard()->setImage(other);
    window.acEditPasteExecute();
    ASSERT_EQ(window.Document().Picture().size(), QSize(100, 50));
    // Whatever format arrives on the clipboard, the pasted picture is converted to the document's
    // BGR888.
    EXPECT_EQ(window.Document().Picture().format(), QImage::Format_BGR888);
    // The fill was red 1, green 2, blue 3, so At reads {3, 2, 1}.
    EXPECT_EQ(At(window.Document().Picture(), 99, 49), (std::array<int, 3>{3, 2, 1}));
    // A pasted picture has no file, so it takes the window's untitled name.
    EXPECT_EQ(window.Document().Options().FileName, QStringLiteral("bez názvu"));
    // The paste is undoable like an edit and brings back the numbered picture.
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), original);

    QGuiApplication::clipboard()->clear();
    // An empty clipboard produces no edit and no undo record.
    window.acEditPasteExecute(); // nothing on the clipboard: nothing happens
    EXPECT_EQ(window.Document().Picture(), original);
    EXPECT_FALSE(window.acEditUndo->isEnabled());
}

TEST_F(EditTest, ResizeThroughTheDialogFollowsTheProgressAndUndoes)
{
    const QImage original = window.Document().Picture();
    window.btnResizeClick();
    EXPECT_TRUE(resize.isVisible());
    // The dialog opens with the current size: width 40 in Label7 and height 30 in UpDown4.
    EXPECT_EQ(resize.Label7->text(), "40");
    EXPECT_EQ(resize.UpDown4->Position(), 30);
    // With proportions kept, a width of 20 gives a height of 30 * 20 / 40 = 15.
    resize.UpDown3->SetPosition(20); // proportions kept: height 15
    resize.hide();
    // The dialog is hidden by hand and ApplyResize is called directly, as the dialog's OK would
    // call it.
    window.ApplyResize();
    ASSERT_EQ(window.Document().Picture().size(), QSize(20, 15));
    EXPECT_EQ(window.pbAction->value(), 0); // the finished message reset the bar
    EXPECT_FALSE(window.pbAction->isVisible());
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), original);

    // same size with Lanczos-3 gives the picture back
    window.btnResizeClick();
    // After the undo the dialog is reopened with the picture's own 40 x 30, so the resize changes
    // no pixel.
    window.ApplyResize();
    EXPECT_EQ(window.Document().Picture(), original);
}

TEST_F(EditTest, AFailedEditLeavesTheUndoRecordAsItWas)
{
    window.btnMirrorClick();
    const QImage mirrored = window.Document().Picture();
    // A width of 0 makes ApplyResize throw. The checks below show that the picture, the last edit,
    // the count, the undo action and the progress bar all stay as they were before the attempt.
    resize.UpDown3->SetPosition(0); // an emptied field that reached the window anyway
    try {
        window.ApplyResize();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Target bitmap too small");
    }
    EXPECT_EQ(window.Document().Picture(), mirrored);
    EXPECT_EQ(window.Document().LastEdit(), ekMirror);
    EXPECT_EQ(window.Document().EditCount(), 1);
    EXPECT_TRUE(window.acEditUndo->isEnabled());
    EXPECT_FALSE(window.pbAction->isVisible());
    // The mirror's undo record survived the failed resize, so undo still returns to an edit count
    // of 0.
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().EditCount(), 0);
    EXPECT_FALSE(window.Document().Options().Modified);
}

TEST_F(EditTest, AdjustmentAppliesOffsetsThenContrastAndAllZeroChangesNothing)
{
    QImage plain(20, 10, QImage::Format_BGR888);
    // QColor takes red, green, blue, while At reads blue, green, red; this pixel reads {10, 20,
    // 30}.
    plain.fill(QColor(30, 20, 10)); // red 30, green 20, blue 10
    Load(plain);
    window.btnAdjustBCClick();
    EXPECT_TRUE(adjust.isVisible());
    EXPECT_EQ(adjust.PageControl1->currentIndex(), 0);
    // The dialog's preview is prepared at 180 x 140 whatever the picture's size.
    EXPECT_EQ(adjust.OrigPicture.size(), QSize(180, 140));

    // With every slider at 0 the adjustment makes no edit, so nothing is recorded and undo stays
    // off.
    window.ApplyAdjustment(); // every value 0
    EXPECT_EQ(window.Document().Picture(), plain);
    EXPECT_EQ(window.Document().EditCount(), 0);
    EXPECT_FALSE(window.acEditUndo->isEnabled());

    window.btnAdjustRGBClick();
    // The RGB button opens the same dialog on its second page.
    EXPECT_EQ(adjust.PageControl1->currentIndex(), 1);
    adjust.tbBrightness->setValue(100);
    adjust.tbHue->setValue(200);
    window.ApplyAdjustment();
    // Brightness 100 lifts blue from 10 to 110 and green from 20 to 120. Red ends at 255, the top
    // of the byte range.
    EXPECT_EQ(At(window.Document().Picture(), 5, 5), (std::array<int, 3>{110, 120, 255}));
    EXPECT_EQ(window.Document().EditCount(), 1);

    adjust.tbBrightness->setValue(0);
    adjust.tbHue->setValue(0);
    adjust.tbContrast->setValue(-255); // contrast alone maps through the table: 110 -> 127, 255 -> 129
    window.ApplyAdjustment();
    EXPECT_EQ(At(window.Document().Picture(), 0, 0), (std::array<int, 3>{127, 127, 129}));
    window.acEditUndoExecute();
    // Undo returns to the previous adjustment's result, not to the plain fill, because each
    // adjustment is its own edit.
    EXPECT_EQ(At(window.Document().Picture(), 0, 0), (std::array<int, 3>{110, 120, 255}));
}

} // namespace
} // namespace lumivo::workspace
