// The picture information dialog, filled by the main window's acFileInfo.
#include "formats/core/JpegCodec.h"
#include "platform/core/ProgramMessage.h"
#include "tests/support/TempHome.h"
#include "workspace/ui/WindowLinks.h"
#include "workspace/ui/uInfo.h"
#include "workspace/ui/uMain.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

QImage Flat(int width, int height)
{
    // A fixed colour fills the whole image, so every pixel starts out set before it is encoded.
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(QColor(120, 80, 40));
    return picture;
}

// A JPEG with an EXIF block whose first directory holds Make and Model.
QByteArray JpegWithExif(const QImage& picture, const QByteArray& make, const QByteArray& model)
{
    const QByteArray jpeg = formats::EncodeJpeg(picture, 85);
    // Little-endian TIFF header, with the first directory at offset 8. Offsets in EXIF are counted
    // from the start of this header, not from the start of the file.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto put16 = [&tiff](quint16 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    // Writes the low half first, which keeps 32-bit values little-endian to match the header.
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    // ASCII tags count their terminating zero, so "Velura" is stored as 7 bytes.
    const QByteArray makeZ = make + '\0';
    const QByteArray modelZ = model + '\0';
    // 8 header bytes, then 2 for the entry count, 2 entries of 12 bytes each and 4 for the
    // next-directory offset: the strings start at 38. With "Velura", Model then starts at 38 + 7 =
    // 45.
    const quint32 dataAt = 8 + 2 + 2 * 12 + 4;
    put16(2);
    // Make tag, of ASCII type 2, with its count and then its offset. The strings are longer than 4
    // bytes, so they cannot sit inside the entry.
    put16(0x010F);
    put16(2);
    put32(quint32(makeZ.size()));
    put32(dataAt);
    put16(0x0110);
    put16(2);
    put32(quint32(modelZ.size()));
    put32(dataAt + quint32(makeZ.size()));
    // A zero next-directory offset ends the chain after this one directory.
    put32(0);
    tiff += makeZ + modelZ;
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The APP1 length counts its own two bytes and the body, but not the marker.
    const int length = body.size() + 2;
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1 += body;
    // The APP1 segment goes straight after the two-byte start-of-image marker.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

class InfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.FirstActivation = false;
        w.resize(800, 600);
        // The dialog is parented to the main window, so it is deleted with it.
        info = new TfrmInfo(&w);
        w.LinkWindows({.frmInfo = info});
    }

    // Each test must end without any message having been shown to the user.
    void TearDown() override { EXPECT_TRUE(messages.Messages.empty()); }

    // Keeps the raw camera bytes beside the decoded picture, as a real download would.
    void Download(const QByteArray& bytes, const QString& name)
    {
        camera::TDownloadedPicture downloaded;
        downloaded.CameraBytes = bytes;
        downloaded.Picture = formats::DecodeJpeg(bytes);
        downloaded.FileName = name;
        w.TakeDownloadedPicture(downloaded);
    }

    // Collects column 1, the value, of each top-level row in list order.
    QStringList Values() const
    {
        QStringList values;
        for (int i = 0; i < info->lvExif->topLevelItemCount(); ++i)
            values << info->lvExif->topLevelItem(i)->text(1);
        return values;
    }

    // Members are built in declaration order, so the home and the recording presenter exist before
    // the window and outlive it.
    test::TTempHome home;
    TRecordingPresenter messages;
    TScopedPresenter scoped{&messages};
    TfrmTwain w;
    TfrmInfo* info = nullptr;
};

TEST_F(InfoTest, BitmapHasNoMetadataPageAndShowsTheFileLength)
{
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        // The buffer closes at the end of this block, before the bytes are written to disk.
        Flat(30, 20).save(&buffer, "BMP");
    }
    w.OpenPicture(home.write("scan.bmp", bmp));
    w.acFileInfo->trigger();
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(info->MetadataPageVisible());
    EXPECT_EQ(info->pcInfo->currentIndex(), 0);
    EXPECT_EQ(info->lName->text(), "scan.bmp");
    // The size shown is the file's byte length in KB with two decimals.
    EXPECT_EQ(info->lSize->text(), QString::asprintf("%.2f KB", bmp.size() / 1024.0));
    EXPECT_EQ(info->lWidth->text(), "30 obr. bodů");
    EXPECT_EQ(info->lHeight->text(), "20 obr. bodů");
    EXPECT_EQ(info->windowTitle(), "Informace");
}

TEST_F(InfoTest, DownloadWithMetadataListsItsTagsAndRefillsWithoutAccumulating)
{
    Download(JpegWithExif(Flat(16, 8), "Velura", "VX-100"), QStringLiteral("P1010001.jpg"));
    w.acFileInfoExecute();
    EXPECT_TRUE(info->MetadataPageVisible());
    EXPECT_EQ(info->pcInfo->currentIndex(), 0) << "the picture page comes first";
    EXPECT_EQ(info->lvExif->columnCount(), 2);
    EXPECT_EQ(info->lvExif->headerItem()->text(0), "Položka");
    EXPECT_EQ(info->lvExif->headerItem()->text(1), "Hodnota");
    EXPECT_EQ(Values(), (QStringList{"Velura", "VX-100"}));
    for (int i = 0; i < info->lvExif->topLevelItemCount(); ++i)
        EXPECT_FALSE(info->lvExif->topLevelItem(i)->text(0).isEmpty());

    // Opening the dialog again refills the list, so the two rows are not doubled to four.
    w.acFileInfoExecute();
    EXPECT_EQ(Values(), (QStringList{"Velura", "VX-100"}));

    // A picture without metadata hides the page; the list behind it is not refilled.
    w.OpenPicture(home.write("plain.jpg", formats::EncodeJpeg(Flat(4, 4), 90)));
    w.acFileInfoExecute();
    EXPECT_FALSE(info->MetadataPageVisible());
    EXPECT_EQ(info->lName->text(), "plain.jpg");
}

TEST_F(InfoTest, SizesFollowTheDocumentWhileNameAndFileSizeDescribeTheFile)
{
    const QByteArray bytes = JpegWithExif(Flat(64, 48), "Velura", "VX-100");
    Download(bytes, QStringLiteral("P1010002.jpg"));
    w.acFileInfoExecute();
    EXPECT_EQ(info->lWidth->text(), "64 obr. bodů");
    // The document changes (as a crop leaves it); the dialog shows that only when opened again.
    w.Document().SetPicture(w.Document().Picture().copy(0, 0, 20, 10));
    EXPECT_EQ(info->lWidth->text(), "64 obr. bodů");
    w.acFileInfoExecute();
    EXPECT_EQ(info->lWidth->text(), "20 obr. bodů");
    EXPECT_EQ(info->lHeight->text(), "10 obr. bodů");
    EXPECT_EQ(info->lName->text(), "P1010002.jpg");
    EXPECT_EQ(info->lSize->text(), QString::asprintf("%.2f KB", bytes.size() / 1024.0));
}

TEST_F(InfoTest, OkAndEscapeCloseTheDialog)
{
    w.OpenPicture(home.write("a.jpg", formats::EncodeJpeg(Flat(4, 4), 90)));
    w.acFileInfoExecute();
    ASSERT_TRUE(info->isVisible());
    info->Button1->click();
    EXPECT_FALSE(info->isVisible());
    w.acFileInfoExecute();
    ASSERT_TRUE(info->isVisible());
    info->reject(); // what Escape does in a dialog
    EXPECT_FALSE(info->isVisible());
}

TEST(InfoListTest, FillLeavesTheListAloneWithoutMetadata)
{
    TfrmInfo dialog;
    // Parenting the item to the list adds it as a top-level row.
    new QTreeWidgetItem(dialog.lvExif, {"old", "row"});
    imaging::TPictureOptions options;
    // Default options carry no metadata, so the existing row must survive.
    TfrmInfo::FillMetadataList(dialog.lvExif, options);
    EXPECT_EQ(dialog.lvExif->topLevelItemCount(), 1);
}

} // namespace
} // namespace lumivo::workspace
