/*
 * Drives the JPEG quality dialog with Qt test clicks and key presses, and checks the slider, the
 * labels and the cached compressed bytes. The dialog keeps CompressedPicture and the
 * SizeCalculated flag side by side. btnSize fills both from the source picture at the slider's
 * quality, while moving the slider or showing the dialog again clears only the flag. OK hides the
 * dialog before OnOk runs; the handler here then calls EnsureCompressed, so the file gets exactly
 * the bytes the dialog holds. A failed encode is reported through the message presenter and leaves
 * the earlier result in place.
 */
#include "formats/core/JPEG_IO.h"
#include "formats/core/JpegCodec.h"
#include "formats/ui/uCompress.h"
#include "platform/core/ProgramMessage.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace lumivo::formats {
namespace {

// Builds the same BGR888 test picture on every call, with colour changing along both axes, so the
// expected bytes can always be made again with EncodeJpeg.
QImage Picture(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor((x * 13) % 256, (y * 7) % 256, (x * y) % 256));
    return picture;
}

// What the main window does on OK: compute when needed, write exactly those bytes.
void WriteOnOk(TfrmCompress& dialog, std::vector<bool>& visibleAtOk)
{
    // The lambda captures the dialog and the vector by reference, so both must outlive every OK
    // click. It records visibility at the moment of OK and writes through QSaveFile, so the file
    // appears only when commit succeeds.
    dialog.OnOk = [&dialog, &visibleAtOk](QObject* sender) {
        EXPECT_EQ(sender, &dialog);
        visibleAtOk.push_back(dialog.isVisible());
        // As the tests below expect, this returns the cached bytes when they are current and
        // computes them first when they are not.
        const QByteArray& bytes = dialog.EnsureCompressed();
        QSaveFile file(dialog.TargetFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    };
}

// Checks the untouched dialog: quality 95, slider 10..100 in steps of 10, Label4 mirroring the
// slider and the size marked as not computed.
TEST(TfrmCompress, StartsAt95NotCalculated)
{
    TfrmCompress dialog;
    EXPECT_EQ(dialog.windowTitle(), "Kvalita obrázku");
    EXPECT_EQ(dialog.tbCompress->minimum(), 10);
    EXPECT_EQ(dialog.tbCompress->maximum(), 100);
    EXPECT_EQ(dialog.tbCompress->value(), 95);
    EXPECT_EQ(dialog.tbCompress->singleStep(), 10);
    EXPECT_EQ(dialog.Label4->text(), "95");
    EXPECT_EQ(dialog.lbSize->text(), "není spočítána");
    EXPECT_FALSE(dialog.SizeCalculated);
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_EQ(dialog.btnSize->text(), "S&počítat");

    // The slider holds to 10..100.
    dialog.tbCompress->setValue(3);
    // QSlider clamps out-of-range values to its range, so 3 becomes 10, and Label4 shows the
    // clamped value rather than the requested one.
    EXPECT_EQ(dialog.tbCompress->value(), 10);
    EXPECT_EQ(dialog.Label4->text(), "10");
    dialog.tbCompress->setValue(120);
    EXPECT_EQ(dialog.Label4->text(), "100");
}

// For each quality, the slider move must clear SizeCalculated before btnSize sets it again, and
// the cached bytes must equal a fresh encoding at that quality.
TEST(TfrmCompress, ComputingKeepsTheBytesAndMovingTheSliderForgetsThem)
{
    TfrmCompress dialog;
    // The picture goes in as RGB32 but is compared with an encoding of the BGR888 original, so the
    // result must not depend on the input format.
    dialog.AssignPicture(Picture(40, 30).convertToFormat(QImage::Format_RGB32));
    dialog.show();
    for (int quality : {10, 100, 57}) {
        SCOPED_TRACE(quality);
        dialog.tbCompress->setValue(quality);
        EXPECT_FALSE(dialog.SizeCalculated);
        QTest::mouseClick(dialog.btnSize, Qt::LeftButton);
        ASSERT_TRUE(dialog.SizeCalculated);
        EXPECT_EQ(dialog.CompressedPicture, EncodeJpeg(Picture(40, 30), quality));
        // The expected text uses the system locale's decimal point, the same character the dialog
        // has to pass to CompressedSizeText.
        EXPECT_EQ(dialog.lbSize->text(), CompressedSizeText(dialog.CompressedPicture.size(), QLocale::system().decimalPoint().at(0)));
    }
    const QByteArray kept = dialog.CompressedPicture;
    dialog.tbCompress->setValue(60);
    EXPECT_FALSE(dialog.SizeCalculated);
    EXPECT_EQ(dialog.lbSize->text(), "není spočítána");
    // The slider move clears only the flag and the label; the previous bytes stay in
    // CompressedPicture.
    EXPECT_EQ(dialog.CompressedPicture, kept);

    // Showing again forgets the computation too.
    QTest::mouseClick(dialog.btnSize, Qt::LeftButton);
    dialog.hide();
    dialog.show();
    EXPECT_FALSE(dialog.SizeCalculated);
}

// Runs three rounds on one dialog inside a temporary home directory: OK with nothing computed, OK
// after computing and then moving the slider, and Cancel.
TEST(TfrmCompress, OkWithoutComputingComputesThenWritesThoseBytes)
{
    test::TTempHome home;
    TfrmCompress dialog;
    std::vector<bool> visibleAtOk;
    WriteOnOk(dialog, visibleAtOk);
    const QImage picture = Picture(33, 17);

    dialog.AssignPicture(picture);
    dialog.TargetFileName = home.file("first.jpg");
    dialog.show();
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    // OK hides the dialog; visibleAtOk later confirms that it was already hidden when OnOk ran.
    EXPECT_FALSE(dialog.isVisible());
    // The file must match both a fresh encoding at the default 95 and the bytes the dialog keeps,
    // so OK computed once and wrote that result.
    EXPECT_EQ(home.read("first.jpg"), EncodeJpeg(picture, 95));
    EXPECT_EQ(home.read("first.jpg"), dialog.CompressedPicture);
    EXPECT_TRUE(dialog.SizeCalculated);

    // Computed, then moved: OK recomputes at the new quality.
    dialog.TargetFileName = home.file("second.jpg");
    dialog.show();
    QTest::mouseClick(dialog.btnSize, Qt::LeftButton);
    dialog.tbCompress->setValue(30);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    // Quality 30 ends up on disk, not the value computed earlier, because the slider move cleared
    // the flag.
    EXPECT_EQ(home.read("second.jpg"), EncodeJpeg(picture, 30));
    EXPECT_EQ(visibleAtOk, (std::vector<bool>{false, false}));

    // Cancel closes and writes nothing.
    dialog.TargetFileName = home.file("third.jpg");
    dialog.show();
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(home.file("third.jpg")));
    // Cancel hides the dialog without calling OnOk, so no third entry is recorded.
    EXPECT_EQ(visibleAtOk.size(), 2u);
}

// Routes program messages into a recorder for the test's lifetime, then checks that a failed
// encode reports one error and keeps the last good bytes and label.
TEST(TfrmCompress, AFailedComputationChangesNothingAndReportsTheWriterError)
{
    test::TTempHome home;
    TRecordingPresenter recorder;
    TScopedPresenter scope(&recorder);
    TfrmCompress dialog;
    dialog.show();

    // Without a picture nothing happens.
    QTest::mouseClick(dialog.btnSize, Qt::LeftButton);
    EXPECT_FALSE(dialog.SizeCalculated);
    EXPECT_TRUE(dialog.CompressedPicture.isEmpty());

    dialog.AssignPicture(Picture(8, 8));
    QTest::mouseClick(dialog.btnSize, Qt::LeftButton);
    const QByteArray good = dialog.CompressedPicture;
    const QString goodText = dialog.lbSize->text();

    // A picture wider than JPEG allows: the encoder refuses, the fallback fails with its text.
    QImage tooWide(65501, 1, QImage::Format_BGR888);
    tooWide.fill(Qt::white);
    // SourcePicture is set directly, and the 8 x 8 result from the click before stays as the
    // reference for what must survive the failure.
    dialog.SourcePicture = tooWide;
    QTest::mouseClick(dialog.btnSize, Qt::LeftButton);
    // Exactly one message is expected: an error carrying the writer's English text.
    ASSERT_EQ(recorder.Messages.size(), 1u);
    EXPECT_EQ(recorder.Messages[0].Text, "Error writing JPEG to file");
    EXPECT_EQ(recorder.Messages[0].Kind, mkError);
    EXPECT_EQ(dialog.CompressedPicture, good);
    EXPECT_EQ(dialog.lbSize->text(), goodText);
    // The failed attempt must leave no file, hidden or not, in the temporary home.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// F1 must call OnHelp once and leave the dialog open.
TEST(TfrmCompress, F1OpensTheHelp)
{
    TfrmCompress dialog;
    int opened = 0;
    dialog.OnHelp = [&opened] { ++opened; };
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dialog.isVisible());
}

// The switch to MB comes only above 1048576 bytes. 1536 / 1024 = 1,50 kB; 1048575 / 1024 =
// 1023.999 rounds to 1024,00 kB; exactly 1048576 is still 1024,00 kB; one byte more gives 1,00 MB.
TEST(CompressedSizeText, KilobytesUpToExactlyOneMegabyte)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0,00 kB"},          {1536, "1,50 kB"},           {1048575, "1024,00 kB"},
        {1048576, "1024,00 kB"}, {1048577, "1,00 MB"},        {5 * 1048576 + 524288, "5,50 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompressedSizeText(c.bytes, QLatin1Char(',')), c.text) << c.bytes;
    // The separator comes only from the argument, not from the locale.
    EXPECT_EQ(CompressedSizeText(1536, QLatin1Char('.')), "1.50 kB");
}

} // namespace
} // namespace lumivo::formats
