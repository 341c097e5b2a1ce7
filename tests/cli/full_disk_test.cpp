// lumivo-cli's outputs on a full disk: the program runs with write() failing with ENOSPC under one folder once
// a few bytes are used there (a library preloaded into the process), as on a nearly full file system.
#include "tests/cli/CliRun.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

using TRun = test::TCliRun;

// A home with the folder "full" on a disk with room bytes free; a good old file in it.
struct FullDiskRig {
    test::TTempHome home;
    QByteArray good = QByteArray("an earlier good file, kept whole ").repeated(40);

    FullDiskRig() { QDir(home.path()).mkdir("full"); }

    QString Full(const QString& name) const { return home.file("full/" + name); }

    TRun Run(const QStringList& args, qint64 room) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LUMIVO_HOME", home.path());
        environment.insert("LUMIVO_CAMERA", "virtual");
        environment.insert("LUMIVO_VIDEO", "virtual:uvc");
        environment.insert("LD_PRELOAD", QStringLiteral(LUMIVO_FULL_DISK_PRELOAD));
        // an AddressSanitizer build would refuse a library loaded ahead of its own
        environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        environment.insert("LUMIVO_TEST_FULL_DIR", QDir(home.path()).absoluteFilePath("full"));
        environment.insert("LUMIVO_TEST_FULL_ROOM", QString::number(room));
        return test::RunCliProcess(args, environment);
    }

    // Every entry of the full folder, hidden ones included.
    QStringList Entries() const
    {
        return QDir(home.file("full")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST(CliFullDisk, EveryOutputFailsWithTheReasonAndKeepsTheOldFile)
{
    struct Case {
        const char* name;
        QStringList args; // "IN" is the small source picture, "OUT" the good file on the full disk
        const char* out;
        qint64 room;
    };
    const Case cases[] = {
        {"convert to a small JPEG", {"convert", "IN", "OUT"}, "good.jpg", 0},
        {"convert to a small JPEG, cut part way", {"convert", "IN", "OUT"}, "good.jpg", 150},
        {"convert to a small TIFF", {"convert", "IN", "OUT", "--rotate-left"}, "good.tif", 100},
        {"convert to a large TIFF", {"convert", "IN", "OUT", "--resize", "400x300"}, "good.tif", 20000},
        {"convert to a bitmap", {"convert", "IN", "OUT"}, "good.bmp", 0},
        {"grab a video frame", {"video", "grab", "OUT"}, "good.jpg", 500},
        {"print to a PDF", {"print", "IN", "--pdf", "OUT"}, "good.pdf", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDiskRig rig;
        QImage source(32, 24, QImage::Format_RGB888);
        source.fill(QColor(200, 120, 40));
        ASSERT_TRUE(source.save(rig.home.file("in.bmp"), "BMP"));
        const QString out = rig.Full(c.out);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rig.good);
        file.close();

        QStringList args = c.args;
        args.replaceInStrings(QRegularExpression("^IN$"), rig.home.file("in.bmp"));
        args.replaceInStrings(QRegularExpression("^OUT$"), out);
        const TRun run = rig.Run(args, c.room);
        EXPECT_EQ(run.ExitCode, 1) << run.Out.toStdString() << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("Na disku není místo.")) ||
                    (QString(c.name).contains("PDF") && run.Err.contains(QStringLiteral("nelze zapsat"))))
            << run.Err.toStdString();
        EXPECT_EQ(rig.home.read("full/" + QString(c.out)), rig.good);
        EXPECT_EQ(rig.Entries(), QStringList{c.out}) << "no temporary or cut file is left";
    }
}

TEST(CliFullDisk, ASeriesStopsAtTheFirstPictureThatDoesNotFitAndKeepsItOnTheCard)
{
    for (const qint64 room : {qint64(0), qint64(4096)}) {
        SCOPED_TRACE(room);
        FullDiskRig rig;
        const TRun run = rig.Run({"capture", rig.Full("lapse.jpg"), "--camera", "virtual", "--count", "3"}, room);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, QString()) << "no picture is reported as saved";
        EXPECT_TRUE(run.Err.contains(QStringLiteral("Na disku není místo.")));
        EXPECT_TRUE(run.Err.contains(QStringLiteral("Snímek zůstává na paměťové kartě fotoaparátu.")));
        EXPECT_EQ(rig.Entries(), QStringList());
    }
}

} // namespace
} // namespace lumivo
