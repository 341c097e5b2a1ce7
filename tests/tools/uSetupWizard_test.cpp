/*
 * Tests the set-up wizard's configuration layer and its window. The layer covers reading and
 * writing config.xml, retiring config.ini, notifying a running program and finding the program to
 * start. Each test that touches files takes a TTempHome, so config.xml, config.ini and the save
 * folder live in a private LUMIVO_HOME. TRunningProgram serves the main window's socket on its own
 * thread and records the message it receives. The window tests install a TRecordingPresenter so
 * that error messages are collected rather than shown.
 */
#include "tools/core/uSetupWizardConfig.h"
#include "tools/ui/uSetupWizard.h"

#include "platform/core/AppFolder.h"
#include "platform/core/Error.h"
#include "platform/core/Messages.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/ProgramSettings.h"
#include "platform/core/WindowSocket.h"
#include "tests/config/Printers.h"
#include "tests/support/TempHome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace lumivo::tools {
namespace {

using test::TTempHome;

TEST(SetupWizardConfig, CameraList)
{
    // The order matters: a stored CameraType is a row in this list, so CameraType 7 selects row 7
    // and choosing row 3 writes CameraType='3'.
    EXPECT_EQ(WizardCameraNames(),
              QStringList({"Velura K-120", "Velura K-170", "Velura K-130", "Velura K-110", "Velura K-181",
                           "Velura K-190", "Velura K-200W", "Velura K-210W"}));
}

TEST(SetupWizardConfig, FirstRunWritesTheProgramsLayout)
{
    TTempHome home;
    // With no configuration file the choices are camera 0, no pictures on the card, and the test
    // environment's default pictures folder.
    EXPECT_EQ(ReadWizardChoices(), (TWizardChoices{0, false, test::DefaultPictures()}));
    EXPECT_FALSE(QFileInfo::exists(home.file("config.xml"))); // reading writes nothing

    // Writing also creates the save folder, which here has a non-ASCII name.
    WriteWizardConfig({6, true, home.file("Snímky")});
    EXPECT_TRUE(QFileInfo(home.file("Snímky")).isDir());
    // The whole file is compared byte for byte: CRLF line ends, attribute order, and the values
    // written for keys the wizard does not choose (Profile 1, VideoFormat 32, zero print margins).
    EXPECT_EQ(home.read("config.xml"),
              "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n"
              "    <General Profile='1' PicOnCard='True' CapSource='' VideoFormat='32' CameraType='6'/>\r\n"
              "    <Folders SaveFolder='" + home.file("Snímky").toUtf8() + "'/>\r\n"
              "    <Print PrintOptions='0' MarginLeft='0' MarginTop='0' MarginRight='0' MarginBottom='0' "
              "PrintWidth='0' PrintHeight='0' Aspect='False'/>\r\n  </Lumivo>\r\n</XML>");
    EXPECT_EQ(ReadWizardChoices(), (TWizardChoices{6, true, home.file("Snímky")}));
}

TEST(SetupWizardConfig, RerunKeepsEverythingElse)
{
    TTempHome home;
    const QByteArray others = "    <Config>\r\n      <Profiles>\r\n        <User Name='Můj' Zoom='90'/>\r\n"
                              "      </Profiles>\r\n    </Config>\r\n";
    home.write("config.xml", "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n"
                             "    <General Profile='3' CapSource='Grabber' CameraType='2' PicOnCard='True'/>\r\n" +
                                 others + "  </Lumivo>\r\n  <CaptureDevice/>\r\n</XML>");
    // Camera and card come from General even though the file has no Folders element; the folder
    // then falls back to the default.
    EXPECT_EQ(ReadWizardChoices(), (TWizardChoices{2, true, test::DefaultPictures()}));
    WriteWizardConfig({5, false, home.path()});
    const QByteArray file = home.read("config.xml");
    // Attributes already present keep their place and the unchosen ones keep their values (Profile
    // 3, CapSource 'Grabber'), while the missing VideoFormat is added at the end.
    EXPECT_TRUE(file.contains("<General Profile='3' CapSource='Grabber' CameraType='5' PicOnCard='False' "
                              "VideoFormat='32'/>"))
        << file.toStdString();
    // Elements the wizard knows nothing of, inside and outside Lumivo, come through unchanged.
    EXPECT_TRUE(file.contains(others));
    EXPECT_TRUE(file.contains("  <CaptureDevice/>\r\n</XML>"));
}

TEST(SetupWizardConfig, RetiresConfigIni)
{
    TTempHome home;
    home.write("config.ini", "[Lumivo]\nCameraType=4\nPicOnCard=1\nSaveFolder=" + home.file("ini").toUtf8() +
                                 "\nPrintOptions=72\nVideoFormat=16\n");
    // With only config.ini present, the choices are read from its [Lumivo] section.
    EXPECT_EQ(ReadWizardChoices(), (TWizardChoices{4, true, home.file("ini")}));
    WriteWizardConfig({1, true, home.file("ini")});
    // Writing the XML deletes the ini file.
    EXPECT_FALSE(QFileInfo::exists(home.file("config.ini")));
    const QByteArray file = home.read("config.xml");
    // Values the wizard does not choose are carried over from the ini (VideoFormat 16,
    // PrintOptions 72) instead of taking the defaults of a first run.
    EXPECT_TRUE(file.contains("VideoFormat='16' CameraType='1'")) << file.toStdString();
    EXPECT_TRUE(file.contains("<Print PrintOptions='72' "));
}

TEST(SetupWizardConfig, FailuresWriteNothing)
{
    TTempHome home;
    home.write("config.ini", "[Lumivo]\nCameraType=4\n");
    const QString notFolder = home.write("plain", "x");
    struct Case {
        const char* name;
        QString folder;
        const char* text;
    };
    // One folder is only blanks; the other lies below a plain file and so cannot be created. The
    // expected words are Czech because the tests run with LANGUAGE=cs.
    const Case cases[] = {
        {"empty folder", "  ", "Zadejte adresář"},
        {"folder cannot be made", notFolder + "/sub", "nelze vytvořit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            WriteWizardConfig({1, false, c.folder});
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.text))) << e.text().toStdString();
        }
        // A failed write leaves no config.xml and does not retire the ini.
        EXPECT_FALSE(QFileInfo::exists(home.file("config.xml")));
        EXPECT_EQ(home.read("config.ini"), "[Lumivo]\nCameraType=4\n");
    }
    // A directory named config.xml makes the final replacement fail even though the folder itself
    // is fine.
    QDir(home.path()).mkdir("config.xml"); // cannot be replaced by a file
    home.write("config.ini", "[Lumivo]\nCameraType=4\n");
    QDir(home.path()).remove("config.ini"); // only config.xml now, and unreadable
    EXPECT_THROW(WriteWizardConfig({1, false, home.path()}), Error);
    EXPECT_TRUE(QFileInfo(home.file("config.xml")).isDir());
}

// A stand-in for the running program: the main window's socket, served from its own thread.
class TRunningProgram {
public:
    // The server is created on the worker thread through a blocking call, so Listening() already
    // holds the result of Listen when the constructor returns.
    TRunningProgram()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                // Each message the server hands on is stored in Received. Only the message number
                // is kept.
                m_server = new platform::TWindowClassServer(
                    "TfrmTwain", [] { return QStringLiteral("Lumivo"); },
                    [this](int message, qint64, qint64) { Received = message; });
                m_listening = m_server->Listen();
            },
            Qt::BlockingQueuedConnection);
    }
    ~TRunningProgram()
    {
        // The server is deleted on the thread that created it, and that thread is stopped only
        // after the deletion has finished.
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool Listening() const { return m_listening; }
    // The server answers before it hands the message on, so the message may arrive a moment later.
    int WaitForMessage() const
    {
        // Polls up to 500 times at 10 ms, about five seconds, and returns 0 if nothing came.
        for (int i = 0; i < 500 && Received.load() == 0; ++i)
            QThread::msleep(10);
        return Received.load();
    }
    // Written on the server thread and read on the test thread; 0 means no message yet.
    std::atomic<int> Received{0};

private:
    QThread m_thread;
    QObject m_context;
    platform::TWindowClassServer* m_server = nullptr;
    bool m_listening = false;
};

TEST(SetupWizardConfig, NotifiesTheRunningProgram)
{
    EXPECT_FALSE(NotifyRunningProgram()); // nobody listens
    TRunningProgram program;
    ASSERT_TRUE(program.Listening());
    EXPECT_TRUE(NotifyRunningProgram());
    EXPECT_EQ(program.WaitForMessage(), WM_CONFIG_CHANGED);
}

TEST(SetupWizardWindow, ShowsTheConfigurationAndWritesOnFinish)
{
    TTempHome home;
    // CameraType 7 with pictures on the card, and a save folder that does not exist yet.
    home.write("config.xml", "<XML><Lumivo><General CameraType='7' PicOnCard='True'/>"
                             "<Folders SaveFolder='" + home.file("pics").toUtf8() + "'/></Lumivo></XML>");
    TRunningProgram program;
    TRecordingPresenter presenter;
    TScopedPresenter scope(&presenter);
    {
        TfrmSetupWizard wizard(true);
        // One row per camera name, with the stored CameraType as the current row.
        EXPECT_EQ(wizard.lbCameras->count(), 8);
        EXPECT_EQ(wizard.lbCameras->currentRow(), 7);
        EXPECT_TRUE(wizard.cbPicOnCard->isChecked());
        EXPECT_EQ(wizard.edSaveFolder->text(), home.file("pics"));

        wizard.lbCameras->setCurrentRow(3);
        wizard.cbPicOnCard->setChecked(false);
        // The folder lies below a plain file, so it cannot be created.
        wizard.edSaveFolder->setText(home.write("blocker", "x") + "/sub");
        wizard.show();
        wizard.accept(); // the folder cannot be made: the error is shown and the wizard stays open
        ASSERT_EQ(presenter.Messages.size(), 1u);
        EXPECT_EQ(presenter.Messages[0].Kind, mkError);
        EXPECT_TRUE(wizard.isVisible());
        // A failed finish sends no notification to the running program.
        EXPECT_EQ(program.Received.load(), 0);

        wizard.edSaveFolder->setText(home.file("pics"));
        // With a folder that can be made, the same dialog writes the file and closes.
        wizard.accept();
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    }
    // Checked after the wizard is destroyed; WaitForMessage allows for the server handing the
    // message on after it has answered.
    EXPECT_EQ(program.WaitForMessage(), WM_CONFIG_CHANGED);
    const QByteArray file = home.read("config.xml");
    EXPECT_TRUE(file.contains("CameraType='3' PicOnCard='False'")) << file.toStdString();
}

TEST(SetupWizardWindow, AFirstRunStartsTheProgramWhenFinishedButNotWhenCancelledOrStartedByIt)
{
    TTempHome home;
    TRecordingPresenter presenter;
    TScopedPresenter scope(&presenter);
    struct Case {
        const char* What;
        bool FromProgram;
        bool Finish;
        int Starts;
    };
    // A wizard started from outside the program starts it once, but only when finished; one opened
    // by the program never starts it.
    for (const Case& c : {Case{"first run, finished", false, true, 1}, Case{"first run, cancelled", false, false, 0},
                          Case{"from the program (ZF)", true, true, 0}}) {
        SCOPED_TRACE(c.What);
        // The third argument is the argument list the wizard hands to the program it starts.
        TfrmSetupWizard wizard(c.FromProgram, nullptr, {"--camera", "virtual"});
        std::vector<QStringList> started;
        // Stands in for the real start. The check inside ensures the configuration is written
        // before the program is started.
        wizard.OnStartProgram = [&](const QStringList& arguments) {
            EXPECT_TRUE(QFileInfo::exists(home.file("config.xml"))) << "the program starts on a written configuration";
            started.push_back(arguments);
            return true;
        };
        wizard.edSaveFolder->setText(home.file("pics"));
        wizard.show();
        if (c.Finish)
            wizard.accept();
        else
            wizard.reject();
        ASSERT_EQ(int(started.size()), c.Starts);
        if (c.Starts == 1) {
            EXPECT_EQ(started[0], (QStringList{"--camera", "virtual"}));
        }
        // Removing the file lets the check inside OnStartProgram prove again, in the next case,
        // that that case wrote its own file.
        QFile::remove(home.file("config.xml"));
    }
    EXPECT_TRUE(presenter.Messages.empty());

    // A program that cannot be started is reported with where it was looked for.
    TfrmSetupWizard wizard(false);
    // Returning false plays a program that could not be started.
    wizard.OnStartProgram = [](const QStringList&) { return false; };
    wizard.edSaveFolder->setText(home.file("pics"));
    wizard.accept();
    ASSERT_EQ(presenter.Messages.size(), 1u);
    // The error names ProgramPath(), the place where the program was looked for.
    EXPECT_TRUE(presenter.Messages[0].Text.contains(ProgramPath()));
}

// "lumivo" beside the set-up program first, then where the program recorded itself, then on PATH; never in the
// working folder, whatever PATH or the record say.
TEST(SetupWizardConfig, TheProgramIsLookedForBesideTheWizardThenWhereItWasRecordedThenOnThePath)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString r = root.path();
    // Creates r/<folder>/lumivo as a small shell script with owner permissions, executable unless
    // told otherwise, and returns its path.
    const auto program = [&r](const QString& folder, bool executable = true) {
        EXPECT_TRUE(QDir().mkpath(r + '/' + folder));
        QFile file(r + '/' + folder + "/lumivo");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            (executable ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
        return file.fileName();
    };
    // These folders exist but hold no program, so a search through them must move on.
    for (const char* folder : {"empty", "path1"})
        ASSERT_TRUE(QDir().mkpath(r + '/' + folder));
    const QString beside = program("wizard");
    const QString recorded = program("recorded/bin");
    const QString onPath = program("path2");
    program("plain", false);
    // The program in the working folder is there to prove that relative entries never reach it.
    program("cwd");
    const QString previous = QDir::currentPath();
    // With cwd as the working folder, any lookup through a relative path would find cwd/lumivo.
    ASSERT_TRUE(QDir::setCurrent(r + "/cwd"));

    struct Case {
        const char* What;
        QString Wizard;
        QString Recorded;
        QStringList Path;
        QString Expected;
    };
    // path1 holds no program, so finding path2's program shows that PATH is searched in order.
    const QStringList path{r + "/path1", r + "/path2"};
    // In the PATH case the record names r/empty/lumivo, which does not exist, so the search goes
    // on to PATH. In the relative cases "lumivo", "cwd", "." and "../cwd" would all lead to
    // cwd/lumivo, yet nothing is found.
    const Case cases[] = {
        {"beside the set-up program", r + "/wizard", recorded, path, beside},
        {"the record", r + "/empty", recorded, path, recorded},
        {"a file that cannot be run is passed over", r + "/plain", recorded, path, recorded},
        {"PATH, in its order", r + "/empty", r + "/empty/lumivo", path, onPath},
        {"nowhere", r + "/empty", QString(), {r + "/path1"}, QString()},
        {"empty and relative PATH entries", r + "/empty", QString(), {"", ".", "cwd", "../cwd"}, QString()},
        {"a relative record", r + "/empty", "lumivo", {}, QString()},
        {"a relative wizard folder", "cwd", QString(), {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(FindProgram(c.Wizard, c.Recorded, c.Path), c.Expected);
    }
    // Restores the working folder so later tests see the original one.
    QDir::setCurrent(previous);
}

// A set-up program copied into LUMIVO_HOME, away from the program, finds it through the record.
TEST(SetupWizardConfig, ACopyAwayFromTheProgramStartsTheRecordedOne)
{
    TTempHome home;
    // Nothing may lie beside the test program, so the search must go past its first place.
    ASSERT_FALSE(QFileInfo::exists(platform::ProgramFolder() + "/lumivo")) << "the tests do not lie beside lumivo";
    const QString recorded = home.write("lumivo", "#!/bin/sh\n");
    QFile::setPermissions(recorded, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Records the copy in the home as the program's own location.
    platform::RecordProgramPath(recorded);
    const QByteArray previousPath = qgetenv("PATH");
    // With PATH empty, only the record can supply the program.
    qputenv("PATH", "");
    // The result is compared with the cleaned path.
    EXPECT_EQ(ProgramPath(), QDir::cleanPath(recorded));
    qputenv("PATH", previousPath);
}

} // namespace
} // namespace lumivo::tools
