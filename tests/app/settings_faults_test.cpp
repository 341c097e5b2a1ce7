// Start-up and the end of the run when the settings files cannot be read or written.
#include "app/ui/uStartup.h"
#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/WindowSocket.h"
#include "workspace/ui/uMain.h"

#include "tests/support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace lumivo::app {
namespace {

// Every write of a byte to a file fails while this lives, for root too.
class TWritesFail {
public:
    TWritesFail()
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit none = m_previous;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~TWritesFail()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

// A main window of another copy of the program: a window-class server answering from its own thread.
class TOtherCopy {
public:
    TOtherCopy()
    {
        m_thread.start();
        m_server = new platform::TWindowClassServer(
            QStringLiteral("TfrmTwain"), [] { return QStringLiteral("Lumivo"); }, [](int, qint64, qint64) {});
        m_server->moveToThread(&m_thread);
        bool listening = false;
        QMetaObject::invokeMethod(m_server, [&] { listening = m_server->Listen(); }, Qt::BlockingQueuedConnection);
        EXPECT_TRUE(listening);
    }
    ~TOtherCopy()
    {
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    platform::TWindowClassServer* m_server = nullptr;
};

class SettingsFaults : public ::testing::Test {
protected:
    void TearDown() override { config::ResetSettingsNotSaved(); }

    // A config.xml as the program writes it, with camera type 3.
    QByteArray WriteConfig()
    {
        {
            config::TOptions options;
            options.CameraType = 3;
            options.SaveToXml();
        }
        return home.read(QStringLiteral("config.xml"));
    }
    TStartOutcome Start(const QStringList& arguments, bool writesFail)
    {
        TStartupHooks hooks;
        hooks.RunMessageLoop = false;
        hooks.OnRunning = [this](const TProgramWindows&) { ran = true; };
        TStartOutcome outcome{};
        if (writesFail) {
            TWritesFail fail;
            EXPECT_EQ(LumivoMain(arguments, hooks, &outcome), 0);
        } else {
            EXPECT_EQ(LumivoMain(arguments, hooks, &outcome), 0);
        }
        return outcome;
    }

    test::TTempHome home;
    TRecordingPresenter rec;
    TScopedPresenter scope{&rec};
    bool ran = false;
};

TEST_F(SettingsFaults, AConfigurationThatCannotBeWrittenIsToldOnceAndTheRunGoesOn)
{
    const QByteArray xml = WriteConfig();
    EXPECT_EQ(Start({QStringLiteral("-NOCAMERA")}, true), TStartOutcome::Ran);
    EXPECT_TRUE(ran);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_TRUE(rec.Messages[0].Text.contains(QStringLiteral("Nastavení se v tomto běhu programu neuloží")));
    EXPECT_EQ(home.read(QStringLiteral("config.xml")), xml);
}

TEST_F(SettingsFaults, AnUnreadableIniLeavesBothFilesUntouched)
{
    const QByteArray xml = WriteConfig();
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("config.ini"))); // exists, cannot be read
    EXPECT_EQ(Start({QStringLiteral("-NOCAMERA")}, false), TStartOutcome::Ran);
    EXPECT_TRUE(ran);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_TRUE(rec.Messages[0].Text.contains(QStringLiteral("nelze přečíst")));
    EXPECT_EQ(home.read(QStringLiteral("config.xml")), xml);
    EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("config.ini"))).isDir());
}

TEST_F(SettingsFaults, ARefusedStartMakesNoConfigurationAndSurvivesAFailedWrite)
{
    TOtherCopy other;
    home.write(QStringLiteral("config.ini"), "[Lumivo]\r\nCameraType=2\r\n");
    EXPECT_EQ(Start({}, false), TStartOutcome::Refused);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("config.xml"))));
    EXPECT_EQ(home.read(QStringLiteral("config.ini")), "[Lumivo]\r\nCameraType=2\r\n");

    QFile::remove(home.file(QStringLiteral("config.ini")));
    const QByteArray xml = WriteConfig();
    EXPECT_EQ(Start({}, true), TStartOutcome::Refused) << "a failed write is reported, not fatal";
    EXPECT_EQ(home.read(QStringLiteral("config.xml")), xml);
    EXPECT_FALSE(ran);
}

// A config.xml damaged early is told of once; the run goes on and never writes over the file, so everything after
// the damage is still there for the user to mend.
TEST_F(SettingsFaults, ADamagedConfigurationIsToldOnceAndKeptByteForByte)
{
    const QByteArray written = WriteConfig();
    const qsizetype general = written.indexOf("<General");
    ASSERT_GT(general, 0);
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"an unterminated comment", written.left(general) + "<!-- " + written.mid(general)},
        {"a cut-off element", written.left(written.indexOf("<Folders") + 5)},
        {"UTF-16", QByteArray("\xFF\xFE<\0X\0/\0>\0", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Messages.clear();
        ran = false;
        home.write(QStringLiteral("config.xml"), c.file);
        EXPECT_EQ(Start({QStringLiteral("-NOCAMERA")}, false), TStartOutcome::Ran);
        EXPECT_TRUE(ran);
        ASSERT_EQ(rec.Messages.size(), 1u);
        EXPECT_TRUE(rec.Messages[0].Text.contains(home.file(QStringLiteral("config.xml"))));
        EXPECT_EQ(home.read(QStringLiteral("config.xml")), c.file);
        EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("config.xml*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("config.xml")});
        config::ResetSettingsNotSaved();
    }
}

// A config.xml that is a link leading nowhere or in a circle is a settings file that cannot be read: it is told
// of and kept, and the first-run set-up does not start.
TEST_F(SettingsFaults, ABrokenConfigurationLinkIsToldAndStartsNoWizard)
{
    const QString config = home.file(QStringLiteral("config.xml"));
    struct Case {
        const char* name;
        QString target;
    };
    const Case cases[] = {
        {"a link to nothing", home.file(QStringLiteral("gone.xml"))},
        {"links in a circle", home.file(QStringLiteral("loop.xml"))},
    };
    ASSERT_TRUE(QFile::link(config, home.file(QStringLiteral("loop.xml"))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Messages.clear();
        ran = false;
        QFile::remove(config);
        ASSERT_TRUE(QFile::link(c.target, config));
        EXPECT_EQ(Start({QStringLiteral("-NOCAMERA")}, false), TStartOutcome::Ran);
        EXPECT_TRUE(ran);
        ASSERT_EQ(rec.Messages.size(), 1u);
        EXPECT_TRUE(rec.Messages[0].Text.contains(QStringLiteral("odkaz"))) << rec.Messages[0].Text.toStdString();
        EXPECT_EQ(QFileInfo(config).symLinkTarget(), c.target);
        EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("gone.xml"))));
        config::ResetSettingsNotSaved();
    }
}

} // namespace
} // namespace lumivo::app
