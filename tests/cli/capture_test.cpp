// lumivo-cli capture, run as the built program over the virtual camera.
#include "tests/cli/CliRun.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumivo {
namespace {

using TRun = test::TCliRun;

// Always runs the capture command on the virtual camera. The faults string goes to the camera
// through LUMIVO_VIRTUAL_CAMERA; an empty string means a camera with no faults.
TRun RunCapture(const test::TTempHome& home, const QStringList& args, const QString& faults = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMIVO_HOME", home.path());
    environment.insert("LUMIVO_VIRTUAL_CAMERA", faults);
    environment.insert("LUMIVO_CAMERA", "virtual");
    return test::RunCliProcess(QStringList{"capture"} + args, environment);
}

// Only pictures are counted, sorted by name, so settings files written into home do not show up
// here.
QStringList Pictures(const test::TTempHome& home)
{
    return QDir(home.path()).entryList({"*.jpg", "*.tif"}, QDir::Files, QDir::Name);
}

TEST(CliCapture, WritesThePictureAndReportsTheCameraFileAndSize)
{
    test::TTempHome home;
    // The output is asked for as pic.jpeg, but the picture is written as pic.jpg (checked against
    // fields[2]).
    const TRun run = RunCapture(home, {home.file("pic.jpeg"), "--camera", "virtual", "--profile", "2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // stdout is one tab-separated line: the camera's file name, the size in bytes, then the path
    // written.
    const QStringList fields = run.Out.trimmed().split('\t');
    ASSERT_EQ(fields.size(), 3) << run.Out.toStdString();
    EXPECT_EQ(fields[0], "P1010001.JPG");
    EXPECT_EQ(fields[2], home.file("pic.jpg"));
    const QByteArray bytes = home.read("pic.jpg");
    EXPECT_EQ(QString::number(bytes.size()), fields[1]);
    // The bytes begin with the JPEG start-of-image marker.
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8"));
    EXPECT_EQ(Pictures(home), QStringList{"pic.jpg"});
}

TEST(CliCapture, ReadsTheSettingsAndNeverWritesThem)
{
    test::TTempHome fresh;
    ASSERT_EQ(RunCapture(fresh, {fresh.file("a.jpg"), "--camera", "virtual"}).ExitCode, 0);
    // A capture into an empty home does not create config.xml.
    EXPECT_FALSE(QFile::exists(fresh.file("config.xml"))) << "a fresh install still gets its set-up program";

    test::TTempHome configured;
    // Holds the microscope profile only: loading it the way the program does would add the missing values.
    const QByteArray xml = "<?xml version='1.0' encoding='UTF-8'?>\r\n<XML>\r\n<Lumivo>\r\n<Config>\r\n<Profiles>\r\n"
                           "<Microscope Resolution='3'/>\r\n</Profiles>\r\n</Config>\r\n</Lumivo>\r\n</XML>\r\n";
    configured.write("config.xml", xml);
    const TRun run = RunCapture(configured, {configured.file("b.jpg"), "--camera", "virtual", "--profile", "1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Nothing at all is written to stderr, so loading a partial config makes no complaint.
    EXPECT_EQ(run.Err, QString());
    // The file must match byte for byte, so even a rewrite with the same values would fail.
    EXPECT_EQ(configured.read("config.xml"), xml);
}

TEST(CliCapture, AnExistingFileTakesTheNextFreeNameUnlessOverwriteIsAsked)
{
    test::TTempHome home;
    home.write("pic.jpg", "an earlier picture");
    const TRun run = RunCapture(home, {home.file("pic.jpg")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // pic.jpg is taken, so the suffix _1 goes before the extension and the earlier file is left as
    // it was.
    EXPECT_TRUE(run.Out.trimmed().endsWith("\t" + home.file("pic_1.jpg"))) << run.Out.toStdString();
    EXPECT_EQ(home.read("pic.jpg"), "an earlier picture");
    EXPECT_TRUE(home.read("pic_1.jpg").startsWith("\xFF\xD8"));

    // --overwrite comes before the output path here, so options are accepted on either side of it.
    const TRun replaced = RunCapture(home, {"--overwrite", home.file("pic.jpg")});
    ASSERT_EQ(replaced.ExitCode, 0) << replaced.Err.toStdString();
    EXPECT_TRUE(replaced.Out.trimmed().endsWith("\t" + home.file("pic.jpg")));
    EXPECT_TRUE(home.read("pic.jpg").startsWith("\xFF\xD8"));
    // The replacing run created no new name, so exactly two pictures remain.
    EXPECT_EQ(Pictures(home), (QStringList{"pic.jpg", "pic_1.jpg"}));
}

TEST(CliCapture, AFolderOrADashIsNoOutput)
{
    test::TTempHome home;
    QDir(home.path()).mkdir("dd");
    // A folder named with and without a trailing slash, and "-", which would commonly mean stdout.
    for (const QString& output : {home.file("dd") + "/", home.file("dd"), QStringLiteral("-")}) {
        SCOPED_TRACE(output.toStdString());
        const TRun run = RunCapture(home, {output});
        EXPECT_EQ(run.ExitCode, 1);
        // "-" gets the message for a missing file name; both folder forms get the message for a
        // folder.
        EXPECT_TRUE(run.Err.contains(output == "-" ? QStringLiteral("není jméno souboru") : QStringLiteral("je složka")))
            << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
    // Afterwards home holds only dd and dd is empty, so a rejected output leaves no partial file
    // behind.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"dd"});
    EXPECT_TRUE(QDir(home.file("dd")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Settings files copied from read-only media stay read-only: the command line does not touch them at all.
TEST(CliCapture, LeavesTheSettingsFilesModesAndBytesAlone)
{
    // Both settings formats are tried, each in a fresh home, with a profile and a card option set.
    for (const char* name : {"config.xml", "config.ini"}) {
        SCOPED_TRACE(name);
        test::TTempHome home;
        const QByteArray bytes = QByteArray(name) == "config.xml"
                                     ? "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<XML>\r\n<Lumivo>\r\n<General "
                                       "Profile='2' PicOnCard='True'/>\r\n</Lumivo>\r\n</XML>\r\n"
                                     : "[Lumivo]\r\nProfile=2\r\nPicOnCard=1\r\n";
        const QString path = home.write(name, bytes);
        // Read-only for everyone. If the program tried to rewrite the file, the run would fail or
        // the mode would change.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        const TRun run = RunCapture(home, {home.file("pic.jpg")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Masking with 07777 keeps only the permission, setuid, setgid and sticky bits and drops
        // the file-type bits.
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        EXPECT_EQ(home.read(name), bytes);
    }
}

TEST(CliCapture, ASeriesOfTiffPictures)
{
    test::TTempHome home;
    // The output name has no extension; with a count of two, a four-digit index starting at 0001
    // is added and .tif appended.
    const TRun run = RunCapture(home, {home.file("lapse"), "--quality", "tiff", "--camera-type", "3", "--count", "2",
                                       "--interval", "0.1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // One output line per picture, in the order they were taken.
    const QStringList lines = run.Out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(home.file("lapse-0001.tif")));
    EXPECT_TRUE(lines[1].endsWith(home.file("lapse-0002.tif")));
    EXPECT_EQ(Pictures(home), (QStringList{"lapse-0001.tif", "lapse-0002.tif"}));
    // The TIFF begins with the little-endian byte-order mark.
    EXPECT_TRUE(home.read("lapse-0002.tif").startsWith("II"));
}

TEST(CliCapture, CameraFailuresExitWithTheProgramsMessage)
{
    struct Case {
        const char* faults;
        const char* message;
    };
    // Each fault is named in the camera's environment string. Every case must end with exit code 1
    // and the program's own message on stderr.
    const Case cases[] = {{"cameras=0", "Kamera nebyla nalezena.\n1. Ujistěte se"},
                          {"unplug_after=40", "Kamera byla odpojena.\n"},
                          {"init_fails", "Není zaregistrována komponenta pro snímání z fotoaparátu\n"},
                          {"card_full", "Paměťová karta je plná\nUvolněte místo pro další snímání.\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        test::TTempHome home;
        const TRun run = RunCapture(home, {home.file("pic.jpg")}, c.faults);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.message))) << run.Err.toStdString();
        // A failed capture prints nothing on stdout and leaves no picture in home.
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_TRUE(Pictures(home).isEmpty());
    }
}

TEST(CliCapture, BadArgumentsShowTheUsage)
{
    test::TTempHome home;
    // In order: no output, two outputs, profile 4 (1 and 2 pass in other tests), an unknown
    // quality, a zero count, a negative interval, camera type 8, --count with no value, and an
    // unknown option.
    const QStringList bad[] = {{},
                               {"a.jpg", "b.jpg"},
                               {"a.jpg", "--profile", "4"},
                               {"a.jpg", "--quality", "RAW"},
                               {"a.jpg", "--count", "0"},
                               {"a.jpg", "--interval", "-1"},
                               {"a.jpg", "--camera-type", "8"},
                               {"a.jpg", "--count"},
                               {"a.jpg", "--flash", "1"}};
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun run = RunCapture(home, args);
        // Usage errors exit with 2, unlike camera failures, which exit with 1.
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.startsWith("Použití: lumivo-cli capture")) << run.Err.toStdString();
    }
    // All cases share one home, so this one check shows that no bad call wrote a picture.
    EXPECT_TRUE(Pictures(home).isEmpty());
}

} // namespace
} // namespace lumivo
