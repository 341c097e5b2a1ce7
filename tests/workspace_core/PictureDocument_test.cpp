/*
 * Tests PictureDocument's life cycle: taking a camera download or an opened file, recording edits,
 * undoing them, saving, and judging what replacing the picture would lose. Numbered builds a
 * predictable picture and Downloaded a document holding it. TTransforms plays the editor's undo
 * callback: it opens each edit with BeginEdit, changes the picture and logs the kind, so a test
 * can see which inverse Undo asked for. Snapshot edits are undone from the stored UndoBitmap and
 * transforms through that callback. The last test checks that a copied document shares its pixel
 * buffers, so assigning the copy back restores everything.
 */
#include "workspace/core/PictureDocument.h"

#include "formats/core/JpegCodec.h"
#include "platform/core/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace lumivo::workspace {
namespace {

// A picture whose every pixel says where it is, in a chosen format.
QImage Numbered(int width, int height, QImage::Format format = QImage::Format_BGR888)
{
    // Pixels are set in RGB32 and only then converted, so a test can hand the document any format.
    // At 8x6 the largest channel is 9*7 = 63, well inside 0..255.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 9, y * 13, (x + y) * 5));
    return image.convertToFormat(format);
}

// A document holding a download, as the camera delivered it.
PictureDocument Downloaded(bool keptOnCard = true)
{
    PictureDocument document;
    // EXPECT rather than ASSERT, because ASSERT only works in a function returning void and this
    // helper returns the document.
    EXPECT_TRUE(document.TakeDownload(Numbered(6, 4), QByteArray("camera bytes"), QStringLiteral("P1.jpg"), keptOnCard));
    return document;
}

// The transforms the editor runs for an undo, on the document alone: each records itself and changes the picture.
struct TTransforms {
    PictureDocument& document;
    std::vector<TEditKind> run;
    void operator()(TEditKind kind)
    {
        // Logged first, so an Undo test can clear run and compare it with the one inverse it
        // expects.
        run.push_back(kind);
        // BeginEdit comes before SetPicture here, the same order every test in this file uses.
        document.BeginEdit(kind);
        if (kind == ekMirror)
            document.SetPicture(document.Picture().mirrored(true, false));
        else if (kind == ekFlip)
            document.SetPicture(document.Picture().mirrored(false, true));
        else if (kind == ekRotateLeft || kind == ekRotateRight)
            document.SetPicture(document.Picture().transformed(QTransform().rotate(kind == ekRotateLeft ? -90 : 90)));
    }
};

TEST(PictureDocument, ADownloadIsTheCamerasFileUntilEditedAndAnUndoMakesItSoAgain)
{
    PictureDocument document;
    ASSERT_TRUE(document.TakeDownload(Numbered(6, 4, QImage::Format_RGB32), QByteArray("camera bytes"),
                                      QStringLiteral("P1.jpg"), true));
    // Kept so that after the undo the picture can be compared with it pixel for pixel.
    const QImage delivered = document.Picture();
    // Handed in as RGB32 but held as BGR888, so the document converts the download.
    EXPECT_EQ(delivered.format(), QImage::Format_BGR888);
    EXPECT_EQ(document.EditCount(), 0);
    EXPECT_FALSE(document.Options().Modified);
    EXPECT_EQ(document.Options().FileName, "P1.jpg");
    // 12 is the length of "camera bytes": the size is that of the camera's file, not of the
    // decoded picture.
    EXPECT_EQ(document.Options().FileSize, 12);
    EXPECT_EQ(document.Options().Width, 6);
    EXPECT_EQ(document.CameraBytes(), "camera bytes");
    EXPECT_TRUE(document.FromCamera());
    EXPECT_FALSE(document.CanUndo());

    // A snapshot edit keeps the picture for undo and puts it back.
    document.BeginEdit(ekSnapshot);
    // A snapshot BeginEdit stores the current picture as UndoBitmap before anything changes.
    EXPECT_EQ(document.UndoBitmap(), delivered);
    // The 3x2 crop is the edit itself, and this one edit brings EditCount to 1.
    document.SetPicture(delivered.copy(1, 1, 3, 2));
    EXPECT_EQ(document.EditCount(), 1);
    EXPECT_TRUE(document.Options().Modified);
    EXPECT_TRUE(document.CanUndo());
    document.Undo([](TEditKind) { FAIL() << "a snapshot is undone by its copy"; });
    EXPECT_EQ(document.Picture(), delivered);
    EXPECT_EQ(document.EditCount(), 0);
    EXPECT_FALSE(document.Options().Modified) << "back at what the camera delivered";
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(document.CameraBytes(), "camera bytes") << "so it saves as the camera's file again";
}

TEST(PictureDocument, ATransformIsUndoneByItsInverseCountedOnce)
{
    const struct {
        TEditKind Edit;
        TEditKind Inverse;
    } cases[] = {{ekMirror, ekMirror}, {ekFlip, ekFlip}, {ekRotateLeft, ekRotateRight}, {ekRotateRight, ekRotateLeft}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Edit);
        PictureDocument document = Downloaded();
        const QImage delivered = document.Picture();
        TTransforms transforms{document, {}};
        transforms(c.Edit);
        EXPECT_EQ(document.EditCount(), 1);
        EXPECT_EQ(document.LastEdit(), c.Edit);
        // A transform needs no stored copy, because running its inverse brings the picture back.
        EXPECT_TRUE(document.UndoBitmap().isNull()) << "a transform keeps no copy";
        // Cleared so that only what Undo asks for is compared below.
        transforms.run.clear();
        // std::ref makes Undo call this very object, so run can be read afterwards. The inverse
        // also goes through BeginEdit, yet the count must end at 0, not 2.
        document.Undo(std::ref(transforms));
        EXPECT_EQ(transforms.run, std::vector<TEditKind>{c.Inverse});
        EXPECT_EQ(document.EditCount(), 0);
        EXPECT_FALSE(document.Options().Modified);
        EXPECT_EQ(document.LastEdit(), ekNone);
        EXPECT_EQ(document.Picture(), delivered);
    }
}

// Two mirrors give EditCount 2. An Undo whose callback throws must leave the count, LastEdit and
// Modified as they were.
TEST(PictureDocument, AFailedInverseLeavesTheCountAndTheUndoRecord)
{
    PictureDocument document = Downloaded();
    TTransforms transforms{document, {}};
    transforms(ekMirror);
    transforms(ekMirror);
    EXPECT_EQ(document.EditCount(), 2);
    // The callback's Error passes out of Undo to the caller.
    EXPECT_THROW(document.Undo([](TEditKind) { throw Error("no memory"); }), Error);
    EXPECT_EQ(document.EditCount(), 2);
    EXPECT_EQ(document.LastEdit(), ekMirror) << "the undo can be tried again";
    EXPECT_TRUE(document.Options().Modified);
}

TEST(PictureDocument, AnOpenedPictureNeverCountsAsUnchanged)
{
    // The JPEG is written to a real file, so TakeOpened gets an existing path together with its
    // byte count.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opened.jpg"));
    const QByteArray jpeg = formats::EncodeJpeg(Numbered(8, 6), 90);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();

    PictureDocument document = Downloaded();
    // An open snapshot edit gives the previous picture an undo record, which TakeOpened must throw
    // away.
    document.BeginEdit(ekSnapshot);
    document.TakeOpened(formats::DecodeJpeg(jpeg), path, jpeg.size());
    // Only the file-name part of the path is kept.
    EXPECT_EQ(document.Options().FileName, "opened.jpg");
    EXPECT_EQ(document.Options().FileSize, jpeg.size());
    EXPECT_EQ(document.Picture().size(), QSize(8, 6));
    EXPECT_FALSE(document.FromCamera());
    EXPECT_FALSE(document.CanUndo()) << "the undo of the previous picture goes with it";
    EXPECT_TRUE(document.UndoBitmap().isNull());
    EXPECT_TRUE(document.Options().Modified);
    EXPECT_FALSE(document.WouldBeLost()) << "the file has it";

    TTransforms transforms{document, {}};
    // One mirror makes the picture differ from its file, so now it would be lost.
    transforms(ekMirror);
    EXPECT_TRUE(document.WouldBeLost());
    document.Undo(std::ref(transforms));
    // Undo goes back to the opened picture's own count, kOpenedEditCount, not to 0.
    EXPECT_EQ(document.EditCount(), PictureDocument::kOpenedEditCount);
    EXPECT_TRUE(document.Options().Modified) << "an opened picture saves encoded, never as camera bytes";
    EXPECT_FALSE(document.WouldBeLost());
}

// A picture would be lost only when it exists nowhere else: an edit not yet saved, or a download
// kept neither on the card nor in a saved file. Saving clears both cases.
TEST(PictureDocument, WhatWouldBeLostByReplacingThePicture)
{
    const struct {
        const char* What;
        bool KeptOnCard;
        bool Edited;
        bool Saved;
        bool Lost;
    } cases[] = {
        {"download kept on the card", true, false, false, false},
        {"download only in the program", false, false, false, true},
        {"download only in the program, saved", false, false, true, false},
        {"edited download", true, true, false, true},
        {"edited download, saved", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PictureDocument document = Downloaded(c.KeptOnCard);
        // BeginEdit alone is enough to count as edited, even though the picture itself never
        // changes.
        if (c.Edited)
            document.BeginEdit(ekFlip);
        if (c.Saved)
            document.MarkSaved(QStringLiteral("saved.jpg"));
        EXPECT_EQ(document.WouldBeLost(), c.Lost);
    }
    EXPECT_FALSE(PictureDocument().WouldBeLost()) << "no picture";
}

TEST(PictureDocument, SavingNamesThePictureAndTheNextEditUnsavesIt)
{
    PictureDocument document = Downloaded();
    QStringList shown;
    // Options() returns a writable reference, so MarkSaved calls the callback set here.
    document.Options().OnFileNameChange = [&](const QString& name) { shown << name; };
    document.MarkSaved(QStringLiteral("copy.jpg"));
    EXPECT_TRUE(document.Saved());
    EXPECT_EQ(document.Options().FileName, "copy.jpg");
    EXPECT_EQ(shown, QStringList{"copy.jpg"}) << "the title follows";
    // Starting any edit after a save makes Saved false again.
    document.BeginEdit(ekMirror);
    EXPECT_FALSE(document.Saved());
}

TEST(PictureDocument, ADownloadWithoutPictureChangesNothing)
{
    // Downloaded with keptOnCard false, so the last check shows that the rejected call's true was
    // not taken over.
    PictureDocument document = Downloaded(false);
    const QImage before = document.Picture();
    // A null picture is refused with false before any field of the document changes.
    EXPECT_FALSE(document.TakeDownload(QImage(), QByteArray("other"), QStringLiteral("P2.jpg"), true));
    EXPECT_EQ(document.Picture(), before);
    EXPECT_EQ(document.CameraBytes(), "camera bytes");
    EXPECT_EQ(document.CameraFileName(), "P1.jpg");
    EXPECT_FALSE(document.KeptOnCard());
}

TEST(PictureDocument, APasteIsAnEditThatDropsTheReplacedPicturesTags)
{
    PictureDocument document = Downloaded();
    const QImage delivered = document.Picture();
    // An ARGB32 3x3 picture pasted under a new name comes out as BGR888, just as a download does.
    document.Paste(Numbered(3, 3, QImage::Format_ARGB32), QStringLiteral("bez názvu"));
    EXPECT_EQ(document.Picture().format(), QImage::Format_BGR888);
    EXPECT_EQ(document.Picture().size(), QSize(3, 3));
    EXPECT_TRUE(document.SourceExif().isEmpty());
    EXPECT_EQ(document.Options().FileName, "bez názvu");
    // A paste is recorded as a snapshot edit, so Undo restores the stored copy.
    EXPECT_EQ(document.LastEdit(), ekSnapshot);
    // An empty callback is enough, since a snapshot undo never calls it.
    document.Undo({});
    EXPECT_EQ(document.Picture(), delivered);
    EXPECT_EQ(document.EditCount(), 0);
}

// A command keeps a copy of the document and puts it back when it fails; the copy must share the pictures, and
// the edit must not write into pixels the copy still holds.
TEST(PictureDocument, ACopyForRollbackSharesThePicturesAndPutsEverythingBack)
{
    PictureDocument document = Downloaded();
    document.BeginEdit(ekSnapshot);
    // UndoBitmap now holds the 6x4 download and the picture is a 4x4 crop of it.
    document.SetPicture(document.Picture().copy(0, 0, 4, 4));
    const PictureDocument before = document;
    // Equal constBits means both documents point at one shared buffer, not at copies.
    EXPECT_EQ(before.Picture().constBits(), document.Picture().constBits());
    EXPECT_EQ(before.UndoBitmap().constBits(), document.UndoBitmap().constBits());
    const uchar* const pixels = document.Picture().constBits();

    // A second snapshot edit stores the 4x4 picture as the undo copy and puts a 2x2 picture in its
    // place.
    document.BeginEdit(ekSnapshot);
    document.SetPicture(Numbered(2, 2));
    EXPECT_EQ(before.Picture().constBits(), pixels) << "the copy's picture is untouched";

    // Assigning the copy back restores the picture, undo copy, count and saved state in one step.
    document = before;
    EXPECT_EQ(document.Picture().constBits(), pixels);
    EXPECT_EQ(document.Picture().size(), QSize(4, 4));
    EXPECT_EQ(document.EditCount(), 1);
    // 6x4 is the undo copy made by the first edit, not the 4x4 picture stored by the second.
    EXPECT_EQ(document.UndoBitmap().size(), QSize(6, 4));
    EXPECT_FALSE(document.Saved());
}

} // namespace
} // namespace lumivo::workspace
