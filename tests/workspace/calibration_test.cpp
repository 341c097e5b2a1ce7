// The picture's scale in the main window: it follows the edits and undo, comes from and goes into files, the
// measuring tool and its list, the calibration dialog and the scale bar over the view and in the picture.
#include "formats/core/JpegCodec.h"
#include "formats/core/PixelDensity.h"
#include "formats/core/TiffWriter.h"
#include "formats/ui/uCompress.h"
#include "imaging/core/Calibration.h"
#include "imaging/ui/TUpDown.h"
#include "imaging/ui/uCalibrate.h"
#include "imaging/ui/uResize.h"
#include "platform/core/ProgramMessage.h"
#include "tests/support/TempHome.h"
#include "workspace/ui/uMain.h"
#include "workspace/ui/uMeasure.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace lumivo::workspace {
namespace {

using imaging::TPixelSize;

// A solid picture in BGR888, dark grey by default, so a white scale bar stands out in WhiteBox's
// brightness test.
QImage Plain(int width, int height, QColor color = QColor(40, 40, 40))
{
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(color);
    return picture;
}

QString Decimal(const char* text)
{
    // Every '.' becomes the system locale's decimal point, so expected status texts match however
    // the locale writes numbers.
    return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

void ExpectPixelSize(TPixelSize actual, TPixelSize expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-9);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-9);
}

// Members are built in declaration order: the recorder exists before the scope installs it, and
// the scope exists before the window, so everything the window reports is recorded for the whole
// test.
class CalibrationTest : public ::testing::Test {
protected:
    test::TTempHome home;
    TRecordingPresenter messages;
    TScopedPresenter scope{&messages};
    TfrmTwain window{TStartRequest{.NoCamera = true}};
    imaging::TfrmResize resize;

    void SetUp() override
    {
        // Linking the resize dialog lets the window's resize action work on it; every test starts
        // from a 40 × 30 picture at 1 by 2 per pixel.
        window.LinkWindows({.frmResize = &resize});
        Load(Plain(40, 30), TPixelSize{1.0, 2.0});
    }
    // A download as it comes in, with the scale of the panel's objective; shown at 100 %.
    void Load(const QImage& picture, TPixelSize pixelSize, const QByteArray& bytes = {})
    {
        camera::TDownloadedPicture downloaded;
        downloaded.Picture = picture;
        downloaded.CameraBytes = bytes;
        downloaded.FileName = QStringLiteral("P1.jpg");
        downloaded.PixelSize = pixelSize; // the panel's objective for this width
        window.TakeDownloadedPicture(downloaded);
        ExpectPixelSize(window.Document().PixelSize(), pixelSize); // the window hands the scale to the document
        // Sizing the view widgets to the picture makes view coordinates equal picture pixels,
        // which Drag relies on.
        window.MainImage->resize(picture.size());
        window.PaintBox1->resize(picture.size());
    }
    // Presses, makes one move and releases at the end point; with equal points this is a plain
    // click.
    void Drag(QPoint from, QPoint to)
    {
        window.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, {}, from);
        window.PaintBox1MouseMove(Qt::LeftButton, {}, to);
        window.PaintBox1MouseUp(Qt::LeftButton, Qt::NoButton, {}, to);
    }
    // The scale held in the document's options, which the edits and undo change.
    TPixelSize Scale() const { return window.Document().Options().PixelSize; }
};

// ---------------------------------------------------------------------------------------------------------------
// The scale follows the edits

TEST_F(CalibrationTest, PixelSizeFollowsEachEditAndComesBackWithUndo)
{
    struct TCase {
        const char* Name;
        std::function<void(TfrmTwain&, imaging::TfrmResize&)> Edit;
        TPixelSize After;
    };
    // Rotating either way swaps the axes, so {1, 2} becomes {2, 1}; halving the size makes each
    // pixel cover twice as much, giving {2, 4}; mirror, crop and burning the bar keep the scale.
    const std::vector<TCase> cases = {
        {"rotate left", [](TfrmTwain& w, [[maybe_unused]] imaging::TfrmResize& r) { w.btnRotateClick(); }, {2.0, 1.0}},
        {"rotate right", [](TfrmTwain& w, [[maybe_unused]] imaging::TfrmResize& r) { w.btnRotateClkClick(); }, {2.0, 1.0}},
        {"mirror", [](TfrmTwain& w, [[maybe_unused]] imaging::TfrmResize& r) { w.btnMirrorClick(); }, {1.0, 2.0}},
        {"resize to half",
         [](TfrmTwain& w, [[maybe_unused]] imaging::TfrmResize& r) {
             w.btnResizeClick();
             // The new width is 200 of the 400, which is half size.
             r.UpDown3->SetPosition(200); // proportions kept: height 150
             w.ApplyResize();
         },
         {2.0, 4.0}},
        {"crop",
         [](TfrmTwain& w, [[maybe_unused]] imaging::TfrmResize& r) {
             w.SelectionRect = TRectI{5, 5, 25, 20};
             w.btnCropClick();
         },
         {1.0, 2.0}},
        {"burn the scale bar", [](TfrmTwain& w, [[maybe_unused]] imaging::TfrmResize& r) { w.acEditBurnScaleBarExecute(); }, {1.0, 2.0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(Plain(400, 300), TPixelSize{1.0, 2.0});
        c.Edit(window, resize);
        // Checked first so that the undo below has an edit to take back.
        ASSERT_TRUE(window.Document().CanUndo());
        ExpectPixelSize(Scale(), c.After);
        window.acEditUndoExecute();
        // One undo restores both the scale and the 400 × 300 size.
        ExpectPixelSize(Scale(), TPixelSize{1.0, 2.0});
        EXPECT_EQ(window.Document().Picture().size(), QSize(400, 300));
    }
}

TEST_F(CalibrationTest, PastedPictureHasNoScaleAndUndoBringsItBack)
{
    // A pasted picture carries no scale, so the scale bar action stays off until undo brings the
    // old picture back.
    QApplication::clipboard()->setImage(Plain(10, 10));
    window.acEditPasteExecute();
    ASSERT_EQ(window.Document().Picture().size(), QSize(10, 10));
    EXPECT_FALSE(Scale().Calibrated());
    EXPECT_FALSE(window.acShowScaleBar->isEnabled());
    window.acEditUndoExecute();
    ExpectPixelSize(Scale(), TPixelSize{1.0, 2.0});
    EXPECT_TRUE(window.acShowScaleBar->isEnabled());
}

// ---------------------------------------------------------------------------------------------------------------
// Files carry the scale

TEST_F(CalibrationTest, OpenedFileIsCalibratedAndSavesKeepTheScale)
{
    // At 20000 pixels per centimetre, 10000 µm / 20000 = 0.5 µm per pixel on each axis.
    const QByteArray tiff = formats::WritePixelDensity(formats::EncodeTiff(Plain(40, 30)), {20000.0, 20000.0});
    window.OpenPicture(home.write("scaled.tif", tiff));
    ExpectPixelSize(Scale(), TPixelSize{0.5, 0.5});
    EXPECT_TRUE(window.acShowScaleBar->isEnabled());
    EXPECT_TRUE(window.acEditBurnScaleBar->isEnabled());

    window.btnRotateClick(); // any edit: the save encodes
    window.SaveTiff(home.file("out.tif"));
    formats::TPixelDensity written = formats::ReadPixelDensityFromFile(home.file("out.tif"));
    // The density is saved back unchanged, 20000 per centimetre.
    EXPECT_NEAR(written.XPerCm, 20000.0, 1e-6);
    EXPECT_NEAR(written.YPerCm, 20000.0, 1e-6);

    // JPEG through the quality dialog, with a scale that differs per axis so the axes cannot be swapped.
    window.Document().Options().PixelSize = TPixelSize{1.0, 2.0};
    window.StartJpegSave(home.file("out.jpg"));
    ASSERT_NE(window.LinkedWindows().frmCompress, nullptr);
    // Confirming the quality dialog writes the file and leaves the document saved.
    window.LinkedWindows().frmCompress->Button1Click();
    written = formats::ReadPixelDensityFromFile(home.file("out.jpg"));
    EXPECT_NEAR(written.XPerCm, 10000.0, 0.5);
    EXPECT_NEAR(written.YPerCm, 5000.0, 0.5);
    EXPECT_TRUE(window.Document().Saved());
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(CalibrationTest, UnchangedCameraCopyIsWrittenByteForByte)
{
    const QByteArray jpeg = formats::EncodeJpeg(Plain(40, 30), 90);
    // The camera's own bytes go in with the decoded picture, and with no edit the save writes them
    // out unchanged.
    Load(formats::DecodeJpeg(jpeg), TPixelSize{0.5, 0.5}, jpeg);
    window.SaveUnchanged(home.file("copy.jpg"));
    EXPECT_EQ(home.read("copy.jpg"), jpeg);
}

TEST_F(CalibrationTest, PrintJobCarriesTheScaleAndTheBarChoice)
{
    // Off by default; settings written with Printed set turn it on with their corner and colour,
    // and the job takes the document's scale.
    EXPECT_FALSE(window.PrintJobOfPicture().ScaleBar);
    imaging::TScaleBarSettings bar;
    bar.Printed = true;
    bar.Corner = imaging::TScaleBarCorner::TopRight;
    bar.Black = true;
    ASSERT_TRUE(imaging::WriteScaleBarSettings(bar));
    const printing::TPrintJob job = window.PrintJobOfPicture();
    EXPECT_TRUE(job.ScaleBar);
    EXPECT_EQ(job.ScaleBarCorner, imaging::TScaleBarCorner::TopRight);
    EXPECT_TRUE(job.ScaleBarBlack);
    ExpectPixelSize(job.PixelSize, TPixelSize{1.0, 2.0});
}

// ---------------------------------------------------------------------------------------------------------------
// Measuring

TEST_F(CalibrationTest, MeasuredLineShowsLengthAndAngleAndJoinsTheList)
{
    Load(Plain(400, 300), TPixelSize::Square(0.5));
    window.acEditMeasureExecute();
    ASSERT_TRUE(window.acEditMeasure->isChecked());
    // 50 pixels at 0.5 µm make 25 µm, and the angle is atan(40 / 30) = 53.13°, counted positive
    // for upward lines.
    Drag(QPoint(10, 50), QPoint(40, 10)); // 30 right, 40 up: 50 pixels
    EXPECT_EQ(window.sbStatus->currentMessage(), Decimal("Délka 25.000 µm, úhel 53.13°"));
    ASSERT_TRUE(window.MeasureLine.has_value());
    ASSERT_EQ(window.Document().Measurements().size(), 1u);
    EXPECT_TRUE(window.acEditMeasure->isChecked()) << "the tool stays on for the next line";

    // A click without a drag adds nothing.
    Drag(QPoint(5, 5), QPoint(5, 5));
    EXPECT_EQ(window.Document().Measurements().size(), 1u);

    // Uncalibrated, lengths are in pixels.
    window.Document().Options().PixelSize = {};
    // A line straight to the right reads 0°.
    Drag(QPoint(0, 0), QPoint(30, 0));
    EXPECT_EQ(window.sbStatus->currentMessage(), Decimal("Délka 30.000 px, úhel 0.00°"));

    window.acShowMeasurementsExecute();
    TfrmMeasure* list = window.MeasureWindow();
    ASSERT_NE(list, nullptr);
    // There are two rows, because the click without a drag was not listed.
    EXPECT_EQ(list->lvMeasure->rowCount(), 2);
    list->btnCopyClick();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    // There are three lines for two measurements, and column 2 of the first measurement's line
    // holds its length.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].split('\t').value(2), Decimal("50.000")) << "in the pixels of the picture now";

    // A new picture starts a new list.
    Load(Plain(40, 30), TPixelSize::Square(0.5));
    EXPECT_TRUE(window.Document().Measurements().empty());
    EXPECT_EQ(list->lvMeasure->rowCount(), 0);
    EXPECT_FALSE(window.MeasureLine.has_value());
}

TEST_F(CalibrationTest, MeasuredLineFollowsTheZoomAndSelectionShowsItsSize)
{
    Load(Plain(400, 300), TPixelSize::Square(2.0));
    // At half size one view pixel covers two picture pixels.
    window.MainImage->resize(200, 150); // shown at half size
    window.PaintBox1->resize(200, 150);
    window.acEditMeasureExecute();
    Drag(QPoint(0, 0), QPoint(0, 25)); // 50 picture pixels down
    // 50 picture pixels at 2 µm make 100 µm, and straight down reads -90°.
    EXPECT_EQ(window.sbStatus->currentMessage(), Decimal("Délka 100.000 µm, úhel -90.00°"));

    // Choosing the selection tool ends measuring; the selection's size shows in micrometres.
    window.acEditSelectExecute();
    EXPECT_FALSE(window.acEditMeasure->isChecked());
    window.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, {}, QPoint(10, 10));
    // From (10, 10) to (20, 30) is 10 × 20 view pixels, which is 20 × 40 picture pixels, or 40 ×
    // 80 µm at 2 µm each.
    window.PaintBox1MouseMove(Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(window.sbStatus->currentMessage(), Decimal("Šířka 40.000 µm, výška 80.000 µm"));
}

// ---------------------------------------------------------------------------------------------------------------
// Calibration dialog

TEST_F(CalibrationTest, CalibrationFromTheMeasuredLineStoresTheObjective)
{
    Load(Plain(400, 300), {});
    EXPECT_FALSE(window.acShowScaleBar->isEnabled());
    window.acEditMeasureExecute();
    // A 100-pixel line, which the calibration dialog should offer as its source.
    Drag(QPoint(0, 10), QPoint(100, 10));
    // The dialog is open while acEditCalibrateExecute waits, so these steps are queued to run from
    // its event loop; rejecting a dialog that is still open keeps the test from hanging.
    QTimer::singleShot(0, [this] {
        imaging::TfrmCalibrate* dialog = window.CalibrateDialog();
        EXPECT_TRUE(dialog->rbLine->isChecked());
        // 0.05 mm is 50 µm over the 100-pixel line, which gives 0.5 µm per pixel.
        dialog->edLength->setValue(0.05);
        dialog->cbUnit->setCurrentIndex(1); // mm
        dialog->cbObjective->setCurrentText(QStringLiteral("10x"));
        dialog->btnOkClick();
        if (dialog->isVisible())
            dialog->reject();
    });
    window.acEditCalibrateExecute();
    EXPECT_TRUE(messages.Messages.empty());
    ExpectPixelSize(Scale(), TPixelSize::Square(0.5));
    EXPECT_TRUE(window.acShowScaleBar->isEnabled());
    EXPECT_TRUE(window.acEditBurnScaleBar->isEnabled());
    const imaging::TObjective stored = imaging::FindObjective(imaging::ReadObjectives(), QStringLiteral("10x"));
    EXPECT_NEAR(stored.PixelSizeUm, 0.5, 1e-9);
    // The objective is stored with the width of the picture it was measured on, 400.
    EXPECT_EQ(stored.ReferenceWidth, 400);
}

TEST_F(CalibrationTest, CalibrationDialogRefusesWhatCannotBeUsed)
{
    struct TCase {
        const char* Name;
        std::optional<QLineF> Line;
        double Length;
        double Typed;
        const char* Objective;
    };
    // The 6 by 7.9 line is about 9.96 pixels long; the other cases set the length to zero, set the
    // typed size to zero with no line, or leave the objective unnamed.
    const std::vector<TCase> cases = {
        {"line too short", QLineF(0, 0, 6, 7.9), 100, 1, "10x"},
        {"length zero", QLineF(0, 0, 100, 0), 0, 1, "10x"},
        {"typed size zero", std::nullopt, 100, 0, "10x"},
        {"no objective name", std::nullopt, 100, 1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.Messages.clear();
        imaging::TfrmCalibrate dialog;
        // With no line, the line choice is disabled; 400 is the picture width passed along.
        dialog.SetMeasuredLine(c.Line, 400);
        EXPECT_EQ(dialog.rbLine->isEnabled(), c.Line.has_value());
        dialog.edLength->setValue(c.Length);
        dialog.edPixelSize->setValue(c.Typed);
        dialog.cbObjective->setCurrentText(QString::fromUtf8(c.Objective));
        dialog.btnOkClick();
        // Each refusal gives exactly one warning and no calibration, and it leaves the dialog with
        // result 0.
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, mkWarning);
        EXPECT_FALSE(dialog.Result().Calibrated());
        EXPECT_EQ(dialog.result(), 0);
    }
    EXPECT_EQ(imaging::ReadObjectives().size(), 1u) << "nothing stored";
}

// ---------------------------------------------------------------------------------------------------------------
// Scale bar

TEST_F(CalibrationTest, BurnedScaleBarIsOneEditThatOneUndoTakesAway)
{
    Load(Plain(800, 600), TPixelSize::Square(1.0));
    // A deep copy, so that after undo the picture is compared with how it was.
    const QImage before = window.Document().Picture().copy();
    window.acEditBurnScaleBarExecute();
    EXPECT_NE(window.Document().Picture(), before);
    // The burn is one edit, and undo clears the modified flag it set.
    EXPECT_EQ(window.Document().EditCount(), 1);
    EXPECT_TRUE(window.Document().Options().Modified);
    window.acEditUndoExecute();
    EXPECT_EQ(window.Document().Picture(), before);
    EXPECT_FALSE(window.Document().Options().Modified);

    // Too small for a bar: told, and nothing changes.
    Load(Plain(8, 6), TPixelSize::Square(1.0));
    window.acEditBurnScaleBarExecute();
    EXPECT_EQ(window.Document().EditCount(), 0);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, mkWarning);

    // Uncalibrated: off, and does nothing when run anyway.
    Load(Plain(800, 600), {});
    EXPECT_FALSE(window.acEditBurnScaleBar->isEnabled());
    window.acEditBurnScaleBarExecute();
    EXPECT_EQ(window.Document().EditCount(), 0);
}

// The bar's white pixels over a dark picture: their bounding box in the view.
QRect WhiteBox(const QImage& shot)
{
    // QRect's union ignores an empty rectangle, so the first bright pixel starts the box; with
    // none, the box stays empty.
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(CalibrationTest, ScaleBarOverTheViewKeepsItsScreenSizeWhateverTheZoom)
{
    // The window is shown and sized so the viewport has real pixels to grab, and processEvents
    // lets painting finish before each grab.
    window.resize(900, 700);
    window.show();
    Load(Plain(1600, 1200), TPixelSize::Square(1.0));
    // A quarter of 1600 × 1200 is 400 × 300 in the view, and the dark picture gives no bright
    // pixels without the bar.
    window.SetZoom(0.25);
    QCoreApplication::processEvents();
    const QImage without = window.ScrollBox1->viewport()->grab().toImage();
    EXPECT_TRUE(WhiteBox(without).isEmpty());

    window.acShowScaleBarExecute();
    ASSERT_TRUE(window.acShowScaleBar->isChecked());
    EXPECT_TRUE(imaging::ReadScaleBarSettings().Shown) << "kept for the next run";
    QCoreApplication::processEvents();
    const QRect quarter = WhiteBox(window.ScrollBox1->viewport()->grab().toImage());
    ASSERT_FALSE(quarter.isEmpty());

    window.SetZoom(2.0);
    QCoreApplication::processEvents();
    const QRect twice = WhiteBox(window.ScrollBox1->viewport()->grab().toImage());
    ASSERT_FALSE(twice.isEmpty());
    // At 2.0 the picture is eight times as large as at 0.25, yet the bar keeps the same height on
    // screen.
    EXPECT_EQ(twice.height(), quarter.height()) << "label and bar as tall on screen at any zoom";
    // Bottom right of the visible part of the view.
    const QSize view = window.ScrollBox1->viewport()->size();
    EXPECT_GT(twice.right(), view.width() * 3 / 4);
    EXPECT_GT(twice.bottom(), view.height() * 3 / 4);
}

} // namespace
} // namespace lumivo::workspace
