// The main window and the camera panel together: what a capture or a paste does to a picture that exists
// nowhere else, and saving every capture automatically.
#include "tests/camera/PanelRig.h"

#include "formats/ui/uCompress.h"
#include "platform/core/ProgramSettings.h"
#include "workspace/ui/WindowLinks.h"
#include "workspace/ui/uMain.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace lumivo::workspace {
namespace {

// A main window linked with a connected panel as at start-up; the camera's calls are recorded from here on.
class CaptureTest : public ::testing::Test {
protected:
    // The panel is linked before FormActivate runs, as at start-up, and the camera is connected
    // only afterwards. The save folder is created first, so a test that switches auto-save on has
    // a writable target.
    void SetUp() override
    {
        QDir(rig.home.path()).mkdir(QStringLiteral("saved"));
        config::Options->SaveFolder = rig.home.file(QStringLiteral("saved"));
        w.LinkWindows({.frmVeluraControl = rig.panel.get()});
        w.FormActivate();
        rig.Connect();
    }
    // Auto-save is switched on per run, so it is switched off again to keep a test that turned it
    // on from affecting the tests that follow.
    void TearDown() override { platform::SetAutoSaveForRun(false); }

    // Triggers the panel's capture action as a click would and waits until the camera is done, so
    // any question the window asks is answered from rig.messages.Answers before this returns.
    void Capture()
    {
        Find<QAction>(*rig.panel, "acCapture")->trigger();
        rig.WaitForCamera();
    }
    QStringList SavedFiles() const
    {
        // Lists only plain files, sorted by name, so the count covers what auto-save wrote plus
        // anything a test put there.
        return QDir(config::Options->SaveFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    void Crop()
    {
        // The rectangle is left, top, right, bottom: 50 x 30 pixels. That is an edit, and it makes
        // the picture differ from the camera's 1600 x 1200.
        w.SetSelection(TRectI{10, 10, 60, 40});
        w.btnCropClick();
    }

    // The rig is declared before the window, so it is built first and destroyed after the window
    // that links to its panel.
    camera::PanelRig rig;
    // NoCamera keeps the window from opening a camera of its own; the capture comes through the
    // rig's panel.
    TfrmTwain w{TStartRequest{.NoCamera = true}};
};

TEST_F(CaptureTest, CancelToTheQuestionKeepsTheEditedPictureAndTheCameraTakesNothing)
{
    Capture();
    ASSERT_FALSE(w.IsPictureEmpty());
    Crop();
    const QImage cropped = w.Document().Picture();
    ASSERT_NE(cropped.size(), QSize(1600, 1200));

    // Clearing the calls here means only the second capture's calls are checked below.
    rig.camera->ClearCalls();
    rig.messages.Answers = {anCancel};
    Capture();
    // The window asks one Yes/No/Cancel question about saving before anything reaches the camera.
    ASSERT_EQ(rig.messages.Questions.size(), 1u);
    EXPECT_EQ(rig.messages.Questions[0].Text, "Uložit obrázek?");
    EXPECT_EQ(rig.messages.Questions[0].Buttons, qbYesNoCancel);
    EXPECT_EQ(rig.camera->CallTexts(), QStringList{}) << "the camera takes nothing";
    EXPECT_EQ(w.Document().Picture(), cropped);
    // After Cancel the capture action is enabled again, ready for another try.
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());

    // No gives up the cropped picture; the capture then goes ahead and brings a full-size picture
    // with no message.
    rig.messages.Answers = {anNo};
    Capture();
    EXPECT_EQ(rig.messages.Questions.size(), 2u);
    EXPECT_EQ(w.Document().Picture().size(), QSize(1600, 1200)) << "No gives the edited picture up";
    EXPECT_TRUE(rig.messages.Messages.empty());
}

// The download replaces the picture the user agreed to give up: meanwhile nothing may open, paste, change or
// save one, and the open dialog cannot start. Looking at the picture goes on.
TEST_F(CaptureTest, WhileTheCameraCapturesNothingReplacesChangesOrSavesThePicture)
{
    Capture();
    ASSERT_FALSE(w.IsPictureEmpty());
    const QImage first = w.Document().Picture();
    // A fresh download has nothing to undo; the last check confirms that state comes back after
    // the capture.
    ASSERT_FALSE(w.acEditUndo->isEnabled());
    // A longer capture keeps the panel busy while the checks below run.
    rig.camera->SetCaptureTime(300);
    rig.messages.Answers = {anNo}; // the unsaved picture is given up
    // CapturePicture is called instead of Capture because Capture would wait for the camera, while
    // these checks need the capture still running.
    rig.panel->CapturePicture();
    ASSERT_TRUE(rig.panel->Busy());
    // Every command that would open, save, paste or change the picture is disabled, while viewing
    // and printing stay available.
    for (QAction* action : {w.acFileOpen, w.acFileSave, w.acEditPaste, w.acEditFlip, w.acEditRotate90, w.acEditResize})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(w.acShowZoomPlus->isEnabled());
    EXPECT_TRUE(w.acFilePrint->isEnabled());

    bool dialogShown = false;
    // If acFileOpen managed to show the open dialog, this timer would see it visible and close it
    // so the test could not hang.
    QTimer::singleShot(0, &w, [&] {
        dialogShown = w.OpenDialog->isVisible();
        w.OpenDialog->reject();
    });
    w.acFileOpen->trigger();
    w.btnOpenClick(); // run directly as well: it refuses on its own
    // A drop of a file that does not exist would produce an error message if the drop went
    // through; the empty message list at the end shows it was refused.
    w.FileDropDrop({rig.home.file(QStringLiteral("none.jpg"))});
    // Triggering a disabled action does nothing, so the picture must still be the first one.
    w.acEditFlip->trigger();
    EXPECT_EQ(w.Document().Picture(), first) << "no edit while the camera works";
    rig.WaitForCamera();
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(rig.messages.Messages.empty());
    // Only the question answered with No was asked; the refused commands asked nothing.
    EXPECT_EQ(rig.messages.Questions.size(), 1u);
    EXPECT_NE(w.Document().Picture(), first) << "the new picture arrived";
    EXPECT_TRUE(w.acFileOpen->isEnabled());
    EXPECT_TRUE(w.acFileSave->isEnabled());
    EXPECT_FALSE(w.acEditUndo->isEnabled()) << "each command gets back its own state";
}

// A cancelled download, or one the camera broke off, leaves the picture, its bytes and its name as they were.
TEST_F(CaptureTest, ACancelledDownloadKeepsTheOldPicture)
{
    Capture();
    const QImage first = w.Document().Picture();
    const QByteArray bytes = w.Document().CameraBytes();
    const QString name = w.Document().Options().FileName;
    // A slow transfer makes TransferProgress fire during the download.
    rig.camera->SetTransferSpeed(0.3);
    // The first progress signal cancels the capture, so it is cut off while bytes are still
    // arriving.
    QObject::connect(&rig.panel->Controller(), &camera::CameraController::TransferProgress, rig.panel.get(),
                     [&] { rig.panel->CancelCapture(); });
    rig.messages.Answers = {anNo}; // the unsaved picture is given up, but the download is cancelled
    rig.panel->CapturePicture();
    rig.WaitForCamera();
    EXPECT_EQ(w.Document().Picture(), first);
    EXPECT_EQ(w.Document().CameraBytes(), bytes);
    EXPECT_EQ(w.Document().Options().FileName, name);
    // Cancelling the download does not disconnect the camera.
    EXPECT_TRUE(rig.panel->Controller().Connected());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());
    EXPECT_TRUE(w.acFileOpen->isEnabled());
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST_F(CaptureTest, OnlyAPictureThatExistsNowhereElseIsAskedAbout)
{
    // Each case gives whether the card keeps the picture, whether it is cropped before the next
    // capture, and whether a question is expected.
    struct Case {
        const char* name;
        bool picOnCard;
        bool crop;
        bool asked;
    };
    const Case cases[] = {
        {"download kept on the card", true, false, false},
        {"download only in the camera's memory", false, false, true},
        {"edited download kept on the card", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PicOnCard is set before the first capture, so that download is marked as kept on the
        // card or not.
        config::Options->PicOnCard = c.picOnCard;
        // No is queued in case the previous case left an unsaved picture that is asked about.
        rig.messages.Answers = {anNo};
        Capture();
        // An edited picture is new even when the card keeps the download, so the third case is
        // asked about.
        if (c.crop)
            Crop();
        // Questions from the first capture are dropped so that only the second capture's are
        // counted.
        rig.messages.Questions.clear();
        rig.messages.Answers = {anNo};
        Capture();
        EXPECT_EQ(rig.messages.Questions.size(), c.asked ? 1u : 0u);
        // In every case the second capture ends with the new full-size download.
        EXPECT_EQ(w.Document().Picture().size(), QSize(1600, 1200));
    }
}

TEST_F(CaptureTest, YesSavesTheCameraBytesFirstThenCaptures)
{
    Capture();
    const QByteArray first = w.Document().CameraBytes();
    const QString target = QDir(config::Options->SaveFolder).filePath(QStringLiteral("first.jpg"));
    // The timer answers the save dialog that Yes opens, giving a full path in the save folder.
    QTimer::singleShot(0, w.dlgSave, [this, target] {
        w.dlgSave->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(target);
        static_cast<QDialog*>(w.dlgSave)->accept();
    });
    rig.messages.Answers = {anYes};
    Capture();
    EXPECT_EQ(rig.messages.Questions.size(), 1u);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file is the camera's bytes unchanged, not a new encoding of the picture.
    EXPECT_EQ(saved.readAll(), first);
    EXPECT_NE(w.Document().CameraBytes(), first) << "the capture went on after the save";
    // The new download has not been saved, so the next capture would ask again.
    EXPECT_FALSE(w.Document().Saved());
}

TEST_F(CaptureTest, APasteAsksTooAndCancelKeepsThePicture)
{
    Capture();
    Crop();
    const QImage cropped = w.Document().Picture();
    QImage other(8, 6, QImage::Format_RGB32);
    other.fill(Qt::red);
    // An 8 x 6 red picture on the clipboard is easy to tell from the cropped one by its size.
    QApplication::clipboard()->setImage(other);
    rig.messages.Answers = {anCancel};
    // Paste asks the same question as a capture before it replaces an unsaved, edited picture.
    w.acEditPasteExecute();
    EXPECT_EQ(rig.messages.Questions.size(), 1u);
    EXPECT_EQ(w.Document().Picture(), cropped);
    rig.messages.Answers = {anNo};
    w.acEditPasteExecute();
    EXPECT_EQ(w.Document().Picture().size(), QSize(8, 6));
}

TEST_F(CaptureTest, AutoSaveWritesEveryCaptureAsTheCameraBytesWithoutReplacingAFile)
{
    // Auto-save is switched off again in TearDown.
    platform::SetAutoSaveForRun(true);
    // The camera names its pictures P1010001.jpg, P1010002.jpg...; three of those names are taken already.
    const QStringList taken = {"P1010001.jpg", "P1010002.jpg", "P1010002_1.jpg"};
    for (const QString& name : taken)
        rig.home.write(QStringLiteral("saved/") + name, "not a camera picture");
    // P1010001.jpg is taken, so it becomes _1. P1010002.jpg and its _1 are taken, so the next free
    // name is _2. From 3 on the names are free.
    QStringList expected = {"P1010001_1.jpg", "P1010002_2.jpg"};
    for (int i = 3; i <= 10; ++i)
        expected << QStringLiteral("P10100%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 10; ++i) {
        Capture();
        SCOPED_TRACE(expected[i].toStdString());
        // Each file holds the camera's bytes, and the document takes the name it was actually
        // saved under.
        EXPECT_EQ(rig.home.read(QStringLiteral("saved/") + expected[i]), w.Document().CameraBytes());
        EXPECT_TRUE(w.Document().Saved());
        EXPECT_EQ(w.Document().Options().FileName, expected[i]);
    }
    EXPECT_TRUE(rig.messages.Questions.empty()) << "saved pictures are given up without asking";
    for (const QString& name : taken)
        EXPECT_EQ(rig.home.read(QStringLiteral("saved/") + name), "not a camera picture");
    // 3 files present before plus 10 captures gives 13; no file was replaced.
    EXPECT_EQ(SavedFiles().size(), 13);
}

TEST_F(CaptureTest, AutoSaveIntoAFolderThatCannotBeWrittenSaysSoAndKeepsThePictureUnsaved)
{
    platform::SetAutoSaveForRun(true);
    // The folder "missing" is never created, so the automatic save cannot write there.
    config::Options->SaveFolder = rig.home.file(QStringLiteral("missing"));
    Capture();
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_TRUE(rig.messages.Messages[0].Text.contains(QStringLiteral("nelze uložit do složky")));
    EXPECT_FALSE(w.Document().Saved());
    EXPECT_FALSE(w.IsPictureEmpty());
    // The failed auto-save left the picture unsaved, so the next capture asks about it; Cancel
    // ends the capture there.
    rig.messages.Answers = {anCancel};
    Capture();
    EXPECT_EQ(rig.messages.Questions.size(), 1u) << "the unsaved download is asked about";
}

TEST_F(CaptureTest, TheQualityDialogMarksSavedOnlyThePictureItEncoded)
{
    Capture();
    const QString target = QDir(config::Options->SaveFolder).filePath(QStringLiteral("q.jpg"));
    // StartJpegSave opens the quality dialog for the current picture without writing anything yet.
    w.StartJpegSave(target);
    formats::TfrmCompress* dialog = w.LinkedWindows().frmCompress;
    ASSERT_NE(dialog, nullptr);
    // The flip happens after the dialog took its picture, so the file written holds the unflipped
    // pixels.
    w.btnFlipClick(); // while the dialog is open
    // The file is written, but the document now differs from it and so does not count as saved.
    w.FinishJpegSave(dialog);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_FALSE(w.Document().Saved()) << "the flip is not in the file";

    // With no edit between start and finish, the encoded picture is the document's, so it is
    // marked saved.
    w.StartJpegSave(target);
    w.FinishJpegSave(dialog);
    EXPECT_TRUE(w.Document().Saved());
}

} // namespace
} // namespace lumivo::workspace

namespace lumivo::workspace {
namespace {

// A test without the fixture, so it controls the start request and the first activation itself.
TEST(FirstActivation, RunsOnceWhenTheMessageLoopDeliversItAgain)
{
    test::TTempHome home;
    TRecordingPresenter messages;
    TScopedPresenter scope{&messages};
    // PictureFile names a file that does not exist, so each attempt to open it adds one message;
    // the count shows how often the open ran.
    TfrmTwain w(TStartRequest{.NoCamera = true, .PictureFile = home.file(QStringLiteral("missing.jpg"))});
    // The activation shows the window and lets the message loop run, which brings this second activation.
    QTimer::singleShot(0, &w, [&w] { w.FormActivate(); });
    w.FormActivate();
    // Delivers the queued second activation, which must find FirstActivation already cleared.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.FirstActivation);
    EXPECT_EQ(messages.Messages.size(), 1u) << "the picture named on the command line is opened once";
}

} // namespace
} // namespace lumivo::workspace
