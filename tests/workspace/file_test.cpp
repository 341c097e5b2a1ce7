// The main window's file flow: opening, dropping, a camera download and saving, with the real window, the real
// file dialogs (answered by a timer) and the real quality dialog.
#include "camera/core/VirtualCamera.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "camera/core/VirtualPictureFiles.h"
#include "formats/core/JpegCodec.h"
#include "formats/core/gfx_tiff.h"
#include "formats/ui/uCompress.h"
#include "platform/core/ProgramMessage.h"
#include "platform/ui/uAuxUtils.h"
#include "tests/formats/BmpBuilder.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Orientation.h"
#include "tests/support/TempHome.h"
#include "workspace/ui/WindowLinks.h"
#include "workspace/ui/uMain.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

// Red runs from 0 to 255 across and green from 0 to 255 down, with blue fixed at 90. For width 64,
// x = 32 gives 32 * 255 / 63 = 129. std::max keeps a width or height of 1 from dividing by zero.
QImage Gradient(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor((x * 255) / std::max(1, width - 1), (y * 255) / std::max(1, height - 1), 90));
    return picture;
}

// An uncompressed little-endian RGB TIFF of the picture, one strip.
QByteArray TiffBytes(const QImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    // The TIFF header: "II" marks little-endian and 42 is the format's magic number, followed by
    // the offset of the first IFD.
    QByteArray out("II*\0", 4);
    // Writes low byte first, as "II" requires; put32 builds on it the same way.
    auto put16 = [&out](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    const quint32 entries = 9;
    const quint32 ifd = 8;
    // The IFD holds a 2-byte count, 9 entries of 12 bytes and a 4-byte next-IFD offset: 8 + 2 +
    // 108 + 4 = 122. BitsPerSample's three 16-bit values come there, so the strip starts at 128.
    const quint32 bitsAt = ifd + 2 + entries * 12 + 4;
    const quint32 stripAt = bitsAt + 6;
    put32(ifd);
    put16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(tag);
        put16(type);
        put32(count);
        // A single SHORT sits left-justified in the 4-byte value field, padded with zero.
        if (type == 3 && count == 1) {
            put16(quint16(value));
            put16(0);
        } else {
            put32(value);
        }
    };
    // Tags in ascending order, as TIFF requires: width, height, BitsPerSample (three values, so
    // stored at bitsAt), no compression, RGB photometric, strip offset, 3 samples per pixel, all
    // rows in one strip, and the strip's byte count.
    entry(256, 3, 1, quint32(w));
    entry(257, 3, 1, quint32(h));
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, stripAt);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, quint32(h));
    entry(279, 4, 1, quint32(w * h * 3));
    // A next-IFD offset of 0 ends the chain after one IFD.
    put32(0);
    put16(8);
    put16(8);
    put16(8);
    // Pixels are written row by row in red, green, blue order. A 40 x 30 picture gives 3600 strip
    // bytes and a 3728-byte file.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = picture.pixelColor(x, y);
            out.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
        }
    return out;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first activation is marked as done, so showing the window here does not run it.
        w.FirstActivation = false;
        // Counting closes lets tests see whether a save after the exit question really ended the
        // window.
        w.OnClosed = [this] { ++closed; };
        w.resize(800, 600);
        w.show();
        QCoreApplication::processEvents();
    }

    // The camera's side of a download: the file's bytes, the decoded picture and the name, as one value.
    void Download(const QByteArray& bytes, const QString& name)
    {
        camera::TDownloadedPicture downloaded;
        downloaded.CameraBytes = bytes;
        downloaded.FileName = name;
        // TIFF bytes are paired with a 40 x 30 Gradient, the size the tests build their TIFFs
        // from; any other bytes are decoded as JPEG.
        downloaded.Picture = formats::LooksLikeTiff(bytes) ? Gradient(40, 30) : formats::DecodeJpeg(bytes);
        w.TakeDownloadedPicture(downloaded);
    }

    // Answers the next file dialog with a file name (empty: cancels it); inspect runs first.
    void AnswerDialog(QFileDialog* dialog, const QString& path, std::function<void()> inspect = {})
    {
        // The timer fires only once the dialog's modal loop is running events, so the answer
        // arrives while the dialog is open. With the dialog as context, the call is dropped if the
        // dialog goes away.
        QTimer::singleShot(0, dialog, [dialog, path, inspect] {
            if (inspect)
                inspect();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path); // as typed by the user
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept, as its button runs it
        });
    }

    // Null until the window first needs the quality dialog.
    formats::TfrmCompress* Compress() const { return w.LinkedWindows().frmCompress; }

    void SaveThroughDialog(const QString& path)
    {
        AnswerDialog(w.dlgSave, path);
        w.btnSaveClick();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) { return home.write(name, bytes); }

    test::TTempHome home;
    TRecordingPresenter messages;
    TScopedPresenter scoped{&messages};
    int closed = 0;
    TfrmTwain w;
    // A 64 x 48 JPEG at quality 80, shared by most tests as the camera's bytes.
    const QByteArray jpeg = formats::EncodeJpeg(Gradient(64, 48), 80);
};

TEST_F(FileTest, UnchangedDownloadedJpegSavesAsExactCopyUnderAnyJpegName)
{
    Download(jpeg, QStringLiteral("P1010001.jpg"));
    EXPECT_EQ(w.Document().EditCount(), 0);
    EXPECT_FALSE(w.Document().Options().Modified);
    // FileSize is the byte count of the camera file, not of the decoded picture.
    EXPECT_EQ(w.Document().Options().FileSize, jpeg.size());
    EXPECT_EQ(w.Document().Picture().format(), QImage::Format_BGR888);

    SaveThroughDialog(home.file("x.jpg"));
    EXPECT_EQ(home.read("x.jpg"), jpeg);
    EXPECT_TRUE(w.Document().Saved());
    EXPECT_EQ(w.Document().Options().FileName, "x.jpg");
    EXPECT_TRUE(w.windowTitle().endsWith(" - x.jpg"));

    // The .jpeg extension counts as JPEG too, so the unchanged download is copied again.
    SaveThroughDialog(home.file("y.jpeg"));
    EXPECT_EQ(home.read("y.jpeg"), jpeg);
    EXPECT_FALSE(Compress() && Compress()->isVisible()) << "no quality dialog for a copy";

    // Over an existing, longer file: replaced whole, and nothing else is left in the folder.
    WriteFile("old.jpg", QByteArray(jpeg.size() * 2, 'x'));
    w.SaveUnchanged(home.file("old.jpg"));
    EXPECT_EQ(home.read("old.jpg"), jpeg);
    QStringList left = QDir(home.path()).entryList(QDir::Files);
    left.removeOne("lumivo.ini"); // the program's settings, which keep the save dialog's folder
    EXPECT_EQ(left, (QStringList{"old.jpg", "x.jpg", "y.jpeg"}));
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(FileTest, UnchangedDownloadedTiffOffersBothFiltersAndCopiesOrEncodes)
{
    const QByteArray tiff = TiffBytes(Gradient(40, 30));
    Download(tiff, QStringLiteral("P1010002.tif"));

    QStringList filters;
    QString selected;
    QString suffix;
    AnswerDialog(w.dlgSave, home.file("x.tif"), [&] {
        filters = w.dlgSave->nameFilters();
        selected = w.dlgSave->selectedNameFilter();
        suffix = w.dlgSave->defaultSuffix();
    });
    // The inspect lambda reads the dialog's filters while it is open, because the download's .tif
    // name shapes them.
    w.btnSaveClick();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("Soubor JPEG (*.jpg, *.jpeg)"));
    EXPECT_TRUE(filters[1].startsWith("Soubor TIFF (*.tif)"));
    EXPECT_TRUE(selected.startsWith("Soubor TIFF")) << selected.toStdString();
    EXPECT_EQ(suffix, "tif");
    EXPECT_EQ(home.read("x.tif"), tiff);
    EXPECT_TRUE(w.Document().Saved());

    // The same picture under a JPEG name goes through the quality dialog; nothing is written before OK.
    Download(tiff, QStringLiteral("P1010002.tif")); // unsaved again
    w.SaveUnchanged(home.file("x.jpg"));
    ASSERT_NE(Compress(), nullptr);
    EXPECT_TRUE(Compress()->isVisible());
    EXPECT_EQ(Compress()->TargetFileName, home.file("x.jpg"));
    // Nothing is written before OK, and the document stays unsaved.
    EXPECT_FALSE(QFile::exists(home.file("x.jpg")));
    EXPECT_FALSE(w.Document().Saved());
    // Button1Click is the dialog's OK; the file written is exactly what the dialog encoded.
    Compress()->Button1Click();
    const QByteArray written = home.read("x.jpg");
    EXPECT_EQ(written, Compress()->CompressedPicture);
    EXPECT_EQ(formats::DecodeJpeg(written).size(), QSize(40, 30));
    EXPECT_TRUE(w.Document().Saved());
    EXPECT_EQ(w.Document().Options().FileName, "x.jpg");

    // Still unchanged, now named x.jpg: the TIFF bytes must not be copied under a JPEG name.
    w.SaveUnchanged(home.file("y.jpg"));
    EXPECT_TRUE(Compress()->isVisible());
    EXPECT_EQ(Compress()->TargetFileName, home.file("y.jpg"));
    // Button2Click cancels, and no file appears.
    Compress()->Button2Click();
    EXPECT_FALSE(QFile::exists(home.file("y.jpg")));
    // Under a TIFF name the camera's bytes are still what the picture is.
    w.SaveUnchanged(home.file("z.tif"));
    EXPECT_EQ(home.read("z.tif"), tiff);
}

TEST_F(FileTest, OpenedJpegIsAlwaysReencodedThroughTheQualityDialog)
{
    const QString path = WriteFile("P1010001.JPG", jpeg);
    w.OpenPicture(path);
    // An opened file starts with edits counted and Modified set, so it is never saved as an
    // unchanged copy.
    EXPECT_EQ(w.Document().EditCount(), 100);
    EXPECT_TRUE(w.Document().Options().Modified);
    EXPECT_FALSE(w.Document().Saved());

    QStringList filters;
    QString proposed;
    AnswerDialog(w.dlgSave, home.file("out.jpg"), [&] {
        filters = w.dlgSave->nameFilters();
        proposed = w.dlgSave->findChild<QLineEdit*>("fileNameEdit")->text();
    });
    w.btnSaveClick();
    // The name proposed is the opened file's name without its extension.
    EXPECT_EQ(proposed, "P1010001");
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("Soubor JPEG (*.jpg, *.jpeg)"));
    EXPECT_TRUE(filters[1].startsWith("Soubor TIFF (*.tif)"));
    ASSERT_NE(Compress(), nullptr);
    ASSERT_TRUE(Compress()->isVisible());
    Compress()->tbCompress->setValue(50);
    Compress()->Button1Click(); // OK without computing first: the size is computed then
    const QByteArray written = home.read("out.jpg");
    EXPECT_FALSE(written.isEmpty());
    EXPECT_NE(written, jpeg);
    EXPECT_EQ(written, Compress()->CompressedPicture);
    EXPECT_TRUE(w.Document().Saved());
    EXPECT_EQ(w.Document().Options().FileName, "out.jpg");
}

TEST_F(FileTest, OpenReadsEachTypeIntoThe24BitDocument)
{
    const QImage picture = Gradient(9, 7);
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        // A BMP written by Qt from the same gradient, for a lossless round trip.
        picture.save(&buffer, "BMP");
    }
    struct Case {
        QString name;
        QByteArray bytes;
    };
    // Mixed-case extensions (.jpeg, .TIFF, .bmp, .Jpg) must all be recognized.
    for (const Case& c : {Case{"a.jpeg", formats::EncodeJpeg(picture, 90)}, Case{"b.TIFF", TiffBytes(picture)},
                          Case{"c.bmp", bmp}, Case{"d.Jpg", formats::EncodeJpeg(picture, 90)}}) {
        SCOPED_TRACE(c.name.toStdString());
        w.OpenPicture(WriteFile(c.name, c.bytes));
        EXPECT_EQ(w.Document().Picture().format(), QImage::Format_BGR888);
        EXPECT_EQ(w.Document().Picture().size(), QSize(9, 7));
        EXPECT_EQ(w.Document().Options().FileName, c.name);
        EXPECT_EQ(w.Document().Options().FileSize, c.bytes.size());
        EXPECT_EQ(w.Document().Options().Width, 9);
        EXPECT_EQ(w.Document().Options().Height, 7);
        EXPECT_TRUE(w.acFileSave->isEnabled());
        // Each opened picture starts zoomed to fit the window.
        EXPECT_TRUE(w.acShowZoomAll->isChecked());
        EXPECT_TRUE(w.FitToWindow);
        EXPECT_EQ(w.Document().LastEdit(), ekNone);
        EXPECT_FALSE(w.acEditUndo->isEnabled());
    }
    // Lossless readers give the pixels back exactly.
    w.OpenPicture(home.file("c.bmp"));
    EXPECT_EQ(w.Document().Picture(), picture);
    w.OpenPicture(home.file("b.TIFF"));
    EXPECT_EQ(w.Document().Picture(), picture);
}

TEST_F(FileTest, RefusedFilesLeaveTheDocumentAsItWas)
{
    w.OpenPicture(WriteFile("good.jpg", jpeg));
    const QImage before = w.Document().Picture();
    struct Case {
        QString name;
        QByteArray bytes;
        QString expected; // part of the error text
    };
    // Each case gives part of the expected error text. a.png has valid JPEG bytes but is refused
    // for its extension, so the type comes from the name.
    for (const Case& c : {Case{"cut.jpg", jpeg.left(jpeg.size() / 3), ": JPEG"}, Case{"not.jpg", "hello", ": JPEG"},
                          Case{"not.tif", "MM\0*\0\0\0\0", ": "}, Case{"not.bmp", "BMxx", "bitmapa"},
                          Case{"a.png", jpeg, "nečte"}}) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = WriteFile(c.name, c.bytes);
        // A refused open makes RunGuarded return false and adds one message to the presenter.
        EXPECT_FALSE(RunGuarded([&] { w.OpenPicture(path); }));
        ASSERT_FALSE(messages.Messages.empty());
        EXPECT_FALSE(messages.Messages.back().Text.isEmpty());
        EXPECT_TRUE(messages.Messages.back().Text.contains(c.expected)) << messages.Messages.back().Text.toStdString();
        // Each message begins with the file's name.
        EXPECT_TRUE(messages.Messages.back().Text.startsWith("Soubor " + c.name)) << "the file is named";
        EXPECT_EQ(w.Document().Picture(), before);
        EXPECT_EQ(w.Document().Options().FileName, "good.jpg");
    }
    // A file that does not exist is refused the same way.
    EXPECT_FALSE(RunGuarded([&] { w.OpenPicture(home.file("missing.jpg")); }));
}

TEST_F(FileTest, ADamagedJpegOpensWithANoteInTheStatusBarAndOneCutShortIsRefused)
{
    // The last picture data lost, the end marker kept: the picture opens and the status bar says it is damaged,
    // in Czech or in the English translation, until the next picture comes in.
    const QByteArray damaged = jpeg.left(jpeg.size() - 42) + QByteArray("\xFF\xD9", 2);
    w.OpenPicture(WriteFile("damaged.jpg", damaged));
    EXPECT_EQ(w.Document().Options().FileName, "damaged.jpg");
    EXPECT_EQ(w.Document().Picture().size(), QSize(64, 48));
    EXPECT_EQ(w.sbStatus->currentMessage(), "Soubor damaged.jpg je poškozený: část obrázku chybí.");
    w.OpenPicture(WriteFile("good.jpg", jpeg));
    // The next good picture clears the note.
    EXPECT_TRUE(w.sbStatus->currentMessage().isEmpty());
    ASSERT_TRUE(platform::InstallTranslation(QStringLiteral("en")));
    w.OpenPicture(home.file("damaged.jpg"));
    EXPECT_EQ(w.sbStatus->currentMessage(), "The file damaged.jpg is damaged: part of the picture is missing.");
    platform::RemoveTranslation();
    // Damage goes to the status bar, not to a message box.
    EXPECT_TRUE(messages.Messages.empty());

    // The same bytes without the end marker are a file cut short: refused as ever, the document kept.
    EXPECT_FALSE(RunGuarded([&] { w.OpenPicture(WriteFile("cut.jpg", damaged.left(damaged.size() - 2))); }));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages.back().Text, "Soubor cut.jpg: JPEG: Corrupt JPEG data: premature end of data segment");
    EXPECT_EQ(w.Document().Options().FileName, "damaged.jpg");
}

TEST_F(FileTest, SixteenBitBitmapsShowTheirBrightestValueAsWhite)
{
    // 5-5-5: 31 in every channel is white, 16 is 132; a kind the reader does not take is refused by name.
    formats::test::TBmpLayout bmp;
    bmp.Width = 2;
    bmp.Bits = 16;
    // Little-endian 0x7FFF has 31 in each 5-bit field, giving white. 0x4210 is binary 0 10000
    // 10000 10000, 16 in each field, and 16 * 255 / 31 = 131.6 rounds to 132.
    bmp.Rows = QByteArray("\xFF\x7F\x10\x42", 4);
    w.OpenPicture(WriteFile("16.bmp", formats::test::BuildBmp(bmp)));
    EXPECT_EQ(w.Document().Picture().pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(w.Document().Picture().pixelColor(1, 0), QColor(132, 132, 132));
    // A nonzero compression value is refused, and the message names the file.
    bmp.Compression = 1;
    EXPECT_FALSE(RunGuarded([&] { w.OpenPicture(WriteFile("rle.bmp", formats::test::BuildBmp(bmp))); }));
    ASSERT_FALSE(messages.Messages.empty());
    EXPECT_EQ(messages.Messages.back().Text, "Soubor rle.bmp není platná bitmapa (BMP: Unsupported compression).");
}

TEST_F(FileTest, DropOpensOnlyTheFirstFileOfTheFourDropTypes)
{
    const QString first = WriteFile("first.jpg", jpeg);
    const QString second = WriteFile("second.jpg", jpeg);
    // Only the first file of a drop is opened; third.bmp, which is not a valid bitmap, is never
    // read.
    w.FileDropDrop({first, second, WriteFile("third.bmp", "x")});
    EXPECT_EQ(w.Document().Options().FileName, "first.jpg");

    const QString tiff = WriteFile("pic.tiff", TiffBytes(Gradient(5, 5)));
    // A drop is ignored whole when its first file is not one of the four drop types, even though
    // the second is a valid JPEG. .tiff is not among the four.
    for (const QString& ignored : {WriteFile("pic.png", jpeg), tiff, WriteFile("noext", jpeg)}) {
        w.FileDropDrop({ignored, second});
        EXPECT_EQ(w.Document().Options().FileName, "first.jpg") << ignored.toStdString();
    }
    w.FileDropDrop({});
    EXPECT_TRUE(messages.Messages.empty()) << "ignored drops say nothing";

    // ".tiff" opens through the open dialog.
    AnswerDialog(w.OpenDialog, tiff);
    w.btnOpenClick();
    EXPECT_EQ(w.Document().Options().FileName, "pic.tiff");
    EXPECT_EQ(w.Document().Picture().size(), QSize(5, 5));
}

TEST_F(FileTest, DownloadWithoutPictureLeavesTheDocument)
{
    Download(jpeg, QStringLiteral("P1.jpg"));
    const QImage before = w.Document().Picture();
    camera::TDownloadedPicture noPicture;
    noPicture.FileName = QStringLiteral("P2.jpg");
    noPicture.CameraBytes = QByteArray("other bytes");
    // A hand-over with bytes but no picture changes nothing: picture, name and bytes stay.
    w.TakeDownloadedPicture(noPicture);
    EXPECT_EQ(w.Document().Picture(), before);
    EXPECT_EQ(w.Document().Options().FileName, "P1.jpg");
    EXPECT_EQ(w.Document().CameraBytes(), jpeg) << "the bytes stay those of the picture shown";
}

TEST_F(FileTest, ModifiedPictureUnderAnUnknownNameIsRefusedWithAMessageNamingIt)
{
    w.OpenPicture(WriteFile("a.jpg", jpeg));
    // The opened picture counts as edited, so it must be encoded, and a .png name cannot be
    // encoded; a warning names the file and nothing is written.
    w.SaveEncoded(home.file("b.png"));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, mkWarning);
    EXPECT_TRUE(messages.Messages[0].Text.contains("b.png"));
    EXPECT_FALSE(QFile::exists(home.file("b.png")));
    EXPECT_FALSE(w.Document().Saved());
    EXPECT_FALSE(Compress() && Compress()->isVisible());
}

// The metadata rows of a saved file as the information dialog would list them, description -> value.
QMap<QString, QString> MetadataOf(const QString& path)
{
    // Duplicate descriptions keep the last value.
    imaging::TPictureOptions options;
    options.ReadMetadataFromFile(path);
    QMap<QString, QString> rows;
    for (const imaging::TMetadataEntry& entry : options.Metadata())
        rows[entry.Description] = entry.Value;
    return rows;
}

TEST_F(FileTest, EditedCameraPictureSavesLosslesslyAsTiffAndAsJpegWithTheCameraTags)
{
    camera::TPictureExif exif;
    exif.Model = QStringLiteral("K-120");
    exif.Taken = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12));
    exif.ExposureMicroseconds = 8000;
    // The camera tags are written into the JPEG bytes before the download, so saves can carry them
    // over.
    Download(camera::WriteCameraExif(jpeg, exif), QStringLiteral("P1.jpg"));
    // The turn makes the picture modified, so both saves below encode it instead of copying the
    // camera bytes.
    w.btnRotateClkClick(); // 64x48 becomes 48x64
    ASSERT_TRUE(w.Document().Options().Modified);

    AnswerDialog(w.dlgSave, home.file("r.tif"));
    w.btnSaveClick();
    const QByteArray tiff = home.read("r.tif");
    ASSERT_FALSE(tiff.isEmpty());
    // The TIFF holds exactly the document's pixels.
    EXPECT_EQ(formats::ReadTiff(tiff), w.Document().Picture()) << "every pixel kept";
    EXPECT_FALSE(Compress() && Compress()->isVisible()) << "no quality to choose for TIFF";
    EXPECT_TRUE(w.Document().Saved());
    EXPECT_EQ(w.Document().Options().FileName, "r.tif");
    EXPECT_TRUE(messages.Messages.empty());

    w.StartJpegSave(home.file("r.jpg"));
    // The F1 key event is sent straight to the quality dialog and must open the help window; the
    // window is then closed so it does not outlive the test.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(Compress(), &f1);
    ASSERT_NE(platform::HelpWindow(), nullptr);
    EXPECT_TRUE(platform::HelpWindow()->isVisible()) << "F1 in the quality dialog opens the help";
    platform::CloseAllHelpWindows();
    Compress()->Button1Click();
    const QByteArray saved = home.read("r.jpg");
    // The file equals CompressedPicture byte for byte, so the size the dialog shows already
    // includes the tags.
    EXPECT_EQ(saved, Compress()->CompressedPicture) << "the size shown counts the tags";

    for (const QString& name : {QStringLiteral("r.tif"), QStringLiteral("r.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        const QMap<QString, QString> rows = MetadataOf(home.file(name));
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_TRUE(rows.values().contains("Velura"));
        EXPECT_TRUE(rows.values().contains("K-120"));
        EXPECT_TRUE(rows.values().contains("2026:03:04 10:11:12"));
        // The dimension tags are rewritten to the turned 48 x 64, not copied from the camera.
        EXPECT_EQ(rows.value("Pixel X Dimension"), "48") << "the width after the turn";
        EXPECT_EQ(rows.value("Pixel Y Dimension"), "64");
    }
}

TEST_F(FileTest, ATurnedPictureSavedLooksAsItsSourceDidAndAnEditFollowsTheTurn)
{
    // The window shows and edits the pixels as stored; what a viewer shows of the saved file (its pixels turned by
    // its tag) is what it showed of the source, and an edit made in the window is turned with the picture.
    QImage quarters(32, 16, QImage::Format_BGR888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            quarters.setPixelColor(x, y, QColor(x < 16 ? 220 : 30, y < 8 ? 200 : 40, x < 16 && y >= 8 ? 210 : 20));
    // All eight orientation tag values defined for EXIF are tried.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        w.OpenPicture(WriteFile("in.jpg", test::WithOrientation(formats::EncodeJpeg(quarters, 100), orientation)));
        const QImage stored = w.Document().Picture();
        const QString n = QString::number(orientation); // new names: the dialog would ask before replacing
        SaveThroughDialog(home.file("same" + n + ".tif"));
        const QByteArray same = home.read("same" + n + ".tif");
        // The pixels are saved as stored with the source's tag, so what a viewer shows of the file
        // matches what it showed of the source.
        EXPECT_EQ(test::AsViewed(formats::ReadTiff(same), test::OrientationOf(same)), test::AsViewed(stored, orientation));

        w.btnRotateClkClick();
        SaveThroughDialog(home.file("turned" + n + ".tif"));
        const QByteArray turned = home.read("turned" + n + ".tif");
        EXPECT_EQ(formats::ReadTiff(turned), w.Document().Picture());
        // After a clockwise turn the pixels written are the document's, and the orientation tag of
        // the source is still carried, in TIFF and in JPEG.
        EXPECT_EQ(test::OrientationOf(turned), orientation);
        w.StartJpegSave(home.file("turned" + n + ".jpg"));
        Compress()->Button1Click();
        EXPECT_EQ(test::OrientationOf(home.read("turned" + n + ".jpg")), orientation);
    }
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(FileTest, FileDialogsStartInTheSaveFolderThenWhereAFileWasLastChosenAlsoInTheNextRun)
{
    ASSERT_TRUE(QDir().mkpath(home.file("pics")));
    ASSERT_TRUE(QDir().mkpath(home.file("specimens")));
    // A fresh options object gives this test its own SaveFolder; it is deleted and reset to null
    // at the end.
    config::Options = new config::TOptions();
    config::Options->SaveFolder = home.file("pics");
    // FormShow starts both dialogs in the save folder.
    w.FormShow();
    EXPECT_EQ(w.OpenDialog->directory().absolutePath(), QDir(home.file("pics")).absolutePath());
    EXPECT_EQ(w.dlgSave->directory().absolutePath(), QDir(home.file("pics")).absolutePath());

    const QString picture = home.write("specimens/a.jpg", jpeg);
    AnswerDialog(w.OpenDialog, picture);
    w.btnOpenClick();
    ASSERT_EQ(w.Document().Options().FileName, "a.jpg");
    {
        // A second window reads the folder remembered from the open above, while the save dialog
        // still starts in the save folder.
        TfrmTwain next(TStartRequest{.NoCamera = true}); // the next run
        next.FormShow();
        EXPECT_EQ(next.OpenDialog->directory().absolutePath(), QDir(home.file("specimens")).absolutePath());
        EXPECT_EQ(next.dlgSave->directory().absolutePath(), QDir(home.file("pics")).absolutePath());
    }
    delete config::Options;
    config::Options = nullptr;
}

TEST_F(FileTest, FailedWriteReportsAndLeavesThePictureUnsaved)
{
    Download(jpeg, QStringLiteral("P1.jpg"));
    const QString target = home.path() + "/no/such/folder/x.jpg";
    // CloseAfterSave is set to check that a failed save clears it.
    w.CloseAfterSave = true;
    EXPECT_FALSE(RunGuarded([&] { w.SaveUnchanged(target); }));
    // Lets any queued close run, so the closed count below would show a close that was wrongly
    // scheduled.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, mkError);
    EXPECT_TRUE(messages.Messages[0].Text.contains("x.jpg"));
    EXPECT_FALSE(w.Document().Saved());
    EXPECT_EQ(closed, 0) << "a failed save does not close the window";
    EXPECT_EQ(w.Document().Options().FileName, "P1.jpg");
    EXPECT_FALSE(w.CloseAfterSave) << "the next close asks again";

    // The same through the quality dialog, into a folder that cannot exist (its parent is a file).
    const QString existing = WriteFile("keep.jpg", "old contents");
    // Setting Modified makes SaveEncoded go through the quality dialog.
    w.Document().Options().Modified = true;
    // keep.jpg is a file, so a folder under it cannot exist and the write must fail.
    w.SaveEncoded(existing + "/x.jpg");
    ASSERT_NE(Compress(), nullptr);
    Compress()->Button1Click();
    ASSERT_EQ(messages.Messages.size(), 2u);
    EXPECT_EQ(messages.Messages[1].Kind, mkError);
    EXPECT_EQ(home.read("keep.jpg"), "old contents");
    EXPECT_FALSE(w.Document().Saved());
    // Only keep.jpg remains: the failed write left no temporary file and did not touch the
    // existing one.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"keep.jpg"}) << "no temporary file is left";
}

// A full disk met by each of the window's saves: the user is told why, the good file on disk stays byte for byte,
// and no temporary file is left beside it.
TEST_F(FileTest, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* file;
        bool modified;
        // room is the number of bytes TFullDisk allows to be written: 0 fails at once, while 200
        // and 4096 let a write start and fail partway.
        qint64 room;
    };
    const Case cases[] = {
        {"an exact copy", "good.jpg", false, 0},
        {"an exact copy, cut part way", "good.jpg", false, 200},
        {"an edited picture as TIFF", "good.tif", true, 4096},
        {"an edited picture through the quality dialog", "good.jpg", true, 0},
    };
    const QByteArray good = "the good picture that was saved before";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Download(jpeg, QStringLiteral("P1.jpg"));
        w.Document().Options().Modified = c.modified;
        const QString target = WriteFile(c.file, good);
        messages.Messages.clear();
        {
            test::TFullDisk disk(c.room);
            // Only a modified picture under a .jpg name needs the quality dialog; the other cases
            // go through SaveUnchanged.
            if (c.modified && QString(c.file).endsWith(".jpg")) {
                w.SaveEncoded(target);
                ASSERT_NE(Compress(), nullptr);
                Compress()->Button1Click();
            } else {
                EXPECT_FALSE(RunGuarded([&] { w.SaveUnchanged(target); }));
            }
        }
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, mkError);
        EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("Na disku není místo.")))
            << messages.Messages[0].Text.toStdString();
        EXPECT_EQ(home.read(c.file), good);
        EXPECT_FALSE(w.Document().Saved());
        // Hidden files are listed too, so a hidden temporary file would also be caught.
        QStringList left = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeOne("lumivo.ini");
        EXPECT_EQ(left, QStringList{c.file});
        // The target is removed so the next case starts with only its own file.
        QFile::remove(target);
    }
}

TEST_F(FileTest, ExitQuestionYesClosesAfterEitherKindOfSave)
{
    // Unchanged download: the copy closes the window.
    Download(jpeg, QStringLiteral("P1.jpg"));
    messages.Answers = {anYes};
    AnswerDialog(w.dlgSave, home.file("copy.jpg"));
    // close() returns false because the window waits for the save; the close itself comes from the
    // event loop afterwards.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(messages.Questions.size(), 1u);
    EXPECT_EQ(home.read("copy.jpg"), jpeg);
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
}

TEST_F(FileTest, ExitQuestionYesWithTheQualityDialogClosesOnOk)
{
    w.OpenPicture(WriteFile("a.jpg", jpeg));
    messages.Answers = {anYes};
    AnswerDialog(w.dlgSave, home.file("b.jpg"));
    // The close stays pending while the quality dialog is open, so nothing is counted as closed
    // yet.
    w.close();
    ASSERT_NE(Compress(), nullptr);
    ASSERT_TRUE(Compress()->isVisible());
    EXPECT_EQ(closed, 0);
    Compress()->Button1Click();
    EXPECT_TRUE(QFile::exists(home.file("b.jpg")));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
}

// A save cancelled after Yes to the exit question gives up that close: the window stays, a later save does not
// end the program, and the next close asks again because the picture is still unsaved.
TEST_F(FileTest, ExitQuestionYesThenACancelledSaveGivesUpTheClose)
{
    struct Case {
        const char* name;
        // Either the file dialog is cancelled, or the quality dialog is cancelled by one of three
        // routes: Storno, Escape or the close button.
        bool cancelFileDialog; // else the quality dialog is cancelled
        std::function<void(formats::TfrmCompress*)> cancel;
    };
    const Case cases[] = {
        {"file dialog", true, {}},
        {"Storno", false, [](formats::TfrmCompress* d) { d->Button2Click(); }},
        {"Escape", false, [](formats::TfrmCompress* d) { d->reject(); }},
        {"close button", false, [](formats::TfrmCompress* d) { d->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.OpenPicture(WriteFile("a.jpg", jpeg));
        messages.Questions.clear();
        messages.Answers = {anYes};
        AnswerDialog(w.dlgSave, c.cancelFileDialog ? QString() : home.file("b.jpg"));
        w.close();
        if (!c.cancelFileDialog) {
            ASSERT_NE(Compress(), nullptr);
            ASSERT_TRUE(Compress()->isVisible());
            c.cancel(Compress());
            EXPECT_FALSE(Compress()->isVisible());
            EXPECT_FALSE(QFile::exists(home.file("b.jpg")));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(closed, 0);
        // The cancelled save cleared CloseAfterSave, so a later save does not end the program.
        EXPECT_FALSE(w.CloseAfterSave);

        // A later save through the quality dialog writes the file and leaves the program running.
        AnswerDialog(w.dlgSave, home.file("later.jpg"));
        w.btnSaveClick();
        ASSERT_NE(Compress(), nullptr);
        Compress()->Button1Click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFile::exists(home.file("later.jpg")));
        EXPECT_EQ(closed, 0) << "a later save does not close the program";

        // Edited again, the next close asks; No closes.
        w.btnFlipClick();
        messages.Answers = {anNo};
        w.close();
        // Two questions: one from the first close and one from this one.
        EXPECT_EQ(messages.Questions.size(), 2u);
        EXPECT_EQ(closed, 1);
        // Shown again, with later.jpg removed, so the next case starts from the same state.
        closed = 0;
        w.show();
        QFile::remove(home.file("later.jpg"));
    }
}

TEST_F(FileTest, FlippedAndUndoneDownloadIsUnchangedAgainAndSavesAsExactCopy)
{
    Download(jpeg, QStringLiteral("P1.jpg"));
    w.btnFlipClick();
    EXPECT_TRUE(w.Document().Options().Modified);
    w.acEditUndoExecute();
    // Undo back to an edit count of 0 makes the download unchanged again, so it is saved as an
    // exact copy of the camera bytes.
    EXPECT_EQ(w.Document().EditCount(), 0);
    EXPECT_FALSE(w.Document().Options().Modified);
    SaveThroughDialog(home.file("again.jpg"));
    EXPECT_EQ(home.read("again.jpg"), jpeg);

    // Flipped twice is the same picture but two edits: it goes through the quality dialog.
    w.btnFlipClick();
    w.btnFlipClick();
    SaveThroughDialog(home.file("twice.jpg"));
    ASSERT_NE(Compress(), nullptr);
    EXPECT_TRUE(Compress()->isVisible());
    // Cancels the quality dialog; no file is written.
    Compress()->Button2Click();
    EXPECT_FALSE(QFile::exists(home.file("twice.jpg")));
}

TEST_F(FileTest, TheCameraDownloadArrivesAsOneValue)
{
    camera::TDownloadedPicture downloaded;
    downloaded.CameraBytes = jpeg;
    downloaded.FileName = QStringLiteral("P1010009.jpg");
    downloaded.KeptOnCard = false;
    // Bytes without a picture are not taken: the document's bytes stay those of its own picture.
    w.TakeDownloadedPicture(downloaded);
    EXPECT_TRUE(w.Document().CameraBytes().isEmpty());
    // A hand-over without a picture is refused whole: neither the bytes nor KeptOnCard are taken.
    EXPECT_TRUE(w.Document().KeptOnCard());
    downloaded.Picture = formats::DecodeJpeg(jpeg);
    w.TakeDownloadedPicture(downloaded);
    EXPECT_EQ(w.Document().Picture().size(), QSize(64, 48));
    EXPECT_EQ(w.Document().Options().FileName, "P1010009.jpg");
    EXPECT_EQ(w.Document().CameraBytes(), jpeg);
    EXPECT_FALSE(w.Document().KeptOnCard());
    // The save renames the document to copy.jpg, which the last check relies on.
    w.SaveUnchanged(home.file("copy.jpg"));
    EXPECT_EQ(home.read("copy.jpg"), jpeg);
    // A second hand-over without a new picture changes nothing.
    downloaded.Picture = QImage();
    w.TakeDownloadedPicture(downloaded);
    EXPECT_EQ(w.Document().Options().FileName, "copy.jpg");
}

TEST_F(FileTest, FileDialogsShowAPreviewOfTheHighlightedPicture)
{
    const QString picture = WriteFile("seen.jpg", jpeg);
    const QString broken = WriteFile("broken.jpg", "nothing");
    // A 42 MB TIFF that decodes: 5000 x 2800 pixels of black.
    QImage black(5000, 2800, QImage::Format_BGR888);
    black.fill(Qt::black);
    const QString large = WriteFile("large.tif", TiffBytes(black));
    QPixmap shown;
    QString brokenText;
    bool largeShown = true;
    QString largeText;
    // The checks run inside the open dialog; the empty path then cancels it. ASSERT_NE inside the
    // lambda only leaves the lambda.
    AnswerDialog(w.OpenDialog, QString(), [&] {
        auto* preview = w.OpenDialog->findChild<QLabel*>("PicturePreview");
        ASSERT_NE(preview, nullptr);
        // currentChanged is emitted by hand, as highlighting a file would emit it.
        emit w.OpenDialog->currentChanged(picture);
        shown = preview->pixmap();
        emit w.OpenDialog->currentChanged(broken);
        brokenText = preview->text();
        emit w.OpenDialog->currentChanged(large);
        largeShown = !preview->pixmap().isNull();
        largeText = preview->text();
    });
    w.btnOpenClick();
    ASSERT_FALSE(shown.isNull());
    // The 64 x 48 picture is wider than tall, so its preview is scaled to the pane's width.
    EXPECT_EQ(shown.width(), 152) << "wider than tall: scaled to the pane's width";
    EXPECT_EQ(brokenText, "Bez náhledu");
    EXPECT_FALSE(largeShown) << "a file over 32 MB is not decoded for the preview";
    EXPECT_EQ(largeText, "Bez náhledu");
    EXPECT_TRUE(w.IsPictureEmpty()) << "a cancelled open changes nothing";
    EXPECT_TRUE(messages.Messages.empty());
}

} // namespace
} // namespace lumivo::workspace
