/*
 * Tests a named instance lock, a search for other program windows by window class and title, and
 * posting a message to such a window. It also tests a settings registry kept in a file and reading
 * a version note from an executable. Other programs' windows are TWindowClassServer objects
 * answering on their own threads, so the searches reach them as they would reach another process.
 * The version test reads the note that LUMIVO_DEFINE_VERSION_NOTE puts into this test program
 * itself.
 */
#include "platform/core/InstanceGuard.h"
#include "platform/core/Registry.h"
#include "platform/core/WindowSocket.h"
#include "platform/core/uGetFileVersion.h"

#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

// The test program carries the version note itself, so reading its own file must find it.
LUMIVO_DEFINE_VERSION_NOTE(1, 0, 0, 550, "1.0")

namespace lumivo::platform {
namespace {

// A window of another program: a window-class server answering from its own thread, as another process would.
class TForeignWindow {
public:
    // The server is built on the test thread and moved to m_thread. Listen then runs on that
    // thread through a blocking queued call, so the server listens from the thread that answers,
    // and the constructor returns only once the result is known.
    TForeignWindow(const QString& windowClass, const QString& title)
    {
        m_thread.start();
        m_server = new TWindowClassServer(
            windowClass, [title] { return title; },
            [this](int message, qint64, qint64) { LastMessage = message; });
        m_server->moveToThread(&m_thread);
        bool listening = false;
        QMetaObject::invokeMethod(m_server, [&] { listening = m_server->Listen(); }, Qt::BlockingQueuedConnection);
        EXPECT_TRUE(listening);
    }
    ~TForeignWindow()
    {
        // Deletes the server on its own thread and waits for that, and only then stops and joins
        // the thread.
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // The server's thread writes this when a message arrives and the test thread reads it, hence
    // atomic.
    std::atomic<int> LastMessage{0};

private:
    QThread m_thread;
    TWindowClassServer* m_server = nullptr;
};

TEST(InstanceMutex, SecondHolderSeesTheFirst)
{
    // Held through unique_ptr so it can be released midway, before third takes the same name.
    auto first = std::make_unique<TInstanceMutex>(QStringLiteral("TEST_MUTEX"));
    EXPECT_FALSE(first->AnotherInstanceRunning());
    {
        TInstanceMutex second(QStringLiteral("TEST_MUTEX"));
        EXPECT_TRUE(second.AnotherInstanceRunning());
    }
    first.reset();
    TInstanceMutex third(QStringLiteral("TEST_MUTEX"));
    EXPECT_FALSE(third.AnotherInstanceRunning()) << "the lock is released with its holder";
}

TEST(WindowSearch, FindsOtherCopiesAndEditionsByClassAndTitle)
{
    struct Case {
        const char* windowClass;
        QString title;
        bool instance;
        bool edition;
    };
    // Forty-five x's plus six letters make 51 characters, and the case expects such a title not to
    // count as another copy.
    const QString longTitle = QString(45, QLatin1Char('x')) + QStringLiteral("Lumivo"); // past 49 characters
    const Case cases[] = {
        {"TfrmTwain", QStringLiteral("Lumivo - Úprava a ukládání obrázku"), true, false},
        {"TfrmTwain", QStringLiteral("Jiný program"), false, false},
        {"TfrmTwain", longTitle, false, false},
        {"TfrmMainZV.UnicodeClass", QStringLiteral("MEDIVANT Pro"), false, true},
        {"TfrmTwain.UnicodeClass", QStringLiteral("Lumivo"), false, true},
        {"TfrmTwain.UnicodeClass", QStringLiteral("Prohlížeč"), false, false},
    };
    EXPECT_FALSE(FindOtherInstance());
    EXPECT_FALSE(FindOtherEdition());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        SCOPED_TRACE(c.title.toStdString());
        TForeignWindow window(QString::fromLatin1(c.windowClass), c.title);
        EXPECT_EQ(FindOtherInstance(), c.instance);
        EXPECT_EQ(FindOtherEdition(), c.edition);
    }
}

TEST(WindowSearch, EditionClassFirstEvenWithAnEmptyTitle)
{
    TForeignWindow empty(QStringLiteral("TfrmMainZV.UnicodeClass"), QString());
    TForeignWindow second(QStringLiteral("TfrmTwain.UnicodeClass"), QStringLiteral("Lumivo"));
    // An empty-titled TfrmMainZV.UnicodeClass window keeps the answer false even though the
    // TfrmTwain.UnicodeClass window titled Lumivo would count on its own.
    EXPECT_FALSE(FindOtherEdition());
}

TEST(WindowSearch, PostedMessageArrives)
{
    // While no window of that class exists, posting reports failure.
    EXPECT_FALSE(PostWindowMessage(QStringLiteral("TfrmTwain"), 40002));
    TForeignWindow window(QStringLiteral("TfrmTwain"), QStringLiteral("Lumivo"));
    EXPECT_TRUE(PostWindowMessage(QStringLiteral("TfrmTwain"), 40002));
    // Polls at most 1000 times 10 ms, ten seconds, because the message is handled on the server's
    // thread after the post returns.
    for (int i = 0; i < 1000 && window.LastMessage == 0; ++i)
        QThread::msleep(10);
    EXPECT_EQ(window.LastMessage, 40002);
}

TEST(Registry, TypeSIsWrittenExactlyAndOtherValuesSurvive)
{
    ASSERT_TRUE(WriteRegistryString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("1")));
    ASSERT_TRUE(WriteRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S"), QStringLiteral("old")));
    // Called twice so the count below can show the value is written once and not added again.
    RegisterSupportedCameras();
    RegisterSupportedCameras();
    EXPECT_EQ(ReadRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S")),
              QStringLiteral("K-110,K-120,K-125,K-130,K-140/K-141,K-150,K-160,K-170,K-130,K-185/K-180,K-190Z,K-200Z,K-210Z"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Other"), QStringLiteral("Keep")), QStringLiteral("1"));
    QFile file(RegistryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Counts the key in the file's own text: exactly one Type_S= entry after both calls.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QStringLiteral("Type_S=")), 1);
}

TEST(FileVersion, ReadsTheNoteAndClearsWithoutOne)
{
    TFileVersion version;
    // Reads this test program's own file, whose note was defined as 1, 0, 0, 550 with product
    // "1.0".
    ASSERT_TRUE(version.ReadFromFile(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(version.VersionText, QStringLiteral("1.0.0.550"));
    EXPECT_EQ(version.VersionBuild, 550);
    EXPECT_EQ(version.ProductVersion, QStringLiteral("1.0"));

    test::TTempHome home;
    const QString plain = home.write(QStringLiteral("plain.bin"), QByteArray("not an executable at all"));
    // The file starts like an executable header but holds only filler bytes after it.
    const QByteArray elfHeaderOnly = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(57, '\xff');
    const QString broken = home.write(QStringLiteral("broken.elf"), elfHeaderOnly);
    // The same object is reused after a successful read, so each failed read must clear the fields
    // the earlier read filled.
    for (const QString& file : {plain, broken, home.file(QStringLiteral("missing"))}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(version.ReadFromFile(file));
        EXPECT_TRUE(version.VersionText.isEmpty());
        EXPECT_EQ(version.VersionBuild, 0);
    }
}

} // namespace
} // namespace lumivo::platform
