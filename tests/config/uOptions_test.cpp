/*
 * Tests the global options object from loading to saving. CreateOptions fills the global Options
 * from config.xml and config.ini in a temporary home, the tests change or inspect its fields, and
 * FreeOptions writes config.xml back unless NoSave is set, deletes the object and can throw.
 * Values in config.ini are read over config.xml, and config.ini is removed only after a successful
 * save. Damaged, oversized or special files raise an Error yet still leave Options with defaults,
 * and the global SettingsNotSaved flag they set must be reset before the next case.
 */
#include "config/core/uOptions.h"

#include "config/core/uXMLConfig.h"
#include "platform/core/Error.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"
#include "tests/config/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivo::config {

// Lists the indices 0 to 5 of the options in the set, as "{ 1 4 }", so gtest failure messages show
// a TPrintOptions readably; it sits in lumivo::config so that argument-dependent lookup finds it.
void PrintTo(const TPrintOptions& o, std::ostream* os)
{
    *os << '{';
    for (int k = 0; k <= 5; ++k)
        if (o.Contains(TPrintOption(k)))
            *os << ' ' << k;
    *os << " }";
}

namespace {

using test::TTempHome;

QByteArray Lines(std::initializer_list<QByteArray> lines)
{
    QByteArray out;
    for (const QByteArray& l : lines) {
        if (!out.isEmpty())
            out += "\r\n";
        out += l;
    }
    return out;
}

// Frees the global options whatever a test did with them.
struct TOptionsGuard {
    // NoSave is set before FreeOptions so that a test ending early, for example on a failed
    // ASSERT, never writes into the home; with Options already null it does nothing.
    ~TOptionsGuard()
    {
        if (Options) {
            Options->NoSave = true;
            FreeOptions();
        }
    }
};

TEST(PrintOptionBits, EncodeAndDecode)
{
    struct Case {
        int stored;
        TPrintOptions decoded;
        int written;
    };
    // Reading the table: 64 is PrintFitToPage, 32 PrintCustomSize, 16 PrintReserved2, 8
    // PrintImageName, 4 PrintDateTime and 2 PrintReserved5, while bit 1 decodes to nothing, so 72
    // = 64 + 8 round-trips but 127 comes back as 126.
    const Case cases[] = {
        {72, {PrintFitToPage, PrintImageName}, 72},
        {1, {}, 0},
        {0, {}, 0},
        {2, {PrintReserved5}, 2},
        {64, {PrintFitToPage}, 64},
        {32 + 4, {PrintCustomSize, PrintDateTime}, 36},
        {127, {PrintFitToPage, PrintCustomSize, PrintReserved2, PrintImageName, PrintDateTime, PrintReserved5}, 126},
        {128 + 16, {PrintReserved2}, 16}, // bits above 64 carry nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(DecodePrintOptions(c.stored), c.decoded);
        EXPECT_EQ(EncodePrintOptions(DecodePrintOptions(c.stored)), c.written);
    }
}

TEST(CameraModels, NamesAndRange)
{
    const char* names[] = {"K-120", "K-170", "K-130", "K-110", "K-181", "K-190", "K-200W", "K-210W"};
    // The names list follows the model numbering: index t holds the name of camera type t.
    for (int t = 0; t < kCameraModelCount; ++t) {
        EXPECT_EQ(CameraModelNameOf(t), QString(names[t]));
        EXPECT_EQ(CameraTypeInRange(t), t);
    }
    // Types outside 0 to 7, the int extremes included, fall back to model 0.
    for (int t : {-1, 8, 9, INT32_MIN, INT32_MAX})
        EXPECT_EQ(CameraTypeInRange(t), 0) << t;
}

TEST(Options, NoFileGivesDefaultsAndNoSaveWritesNothing)
{
    TTempHome home;
    TOptionsGuard guard;
    // With neither config.xml nor config.ini in the home, the values are the defaults checked
    // below.
    CreateOptions(false);
    ASSERT_NE(Options, nullptr);
    EXPECT_EQ(Options->Profile, 1);
    EXPECT_FALSE(Options->PicOnCard);
    EXPECT_EQ(Options->CapSource, "");
    EXPECT_EQ(Options->VideoFormat, 32);
    EXPECT_EQ(Options->CameraType, 0);
    EXPECT_EQ(Options->SaveFolder, test::DefaultPictures());
    EXPECT_TRUE(Options->PrintOptions.Empty());
    EXPECT_EQ(Options->Margins, TMargins{});
    EXPECT_EQ(Options->LiveImage, TLiveImageProp{});
    EXPECT_EQ(Options->CameraModelName(), "K-120");
    Options->NoSave = true;
    FreeOptions();
    EXPECT_EQ(Options, nullptr);
    // Nothing at all was written into the home, not even an empty config.xml.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files).isEmpty());
}

TEST(Options, AnotherInstanceCreatesNothing)
{
    TTempHome home;
    home.write("config.xml", "<XML><Lumivo><General Profile='3'/></Lumivo></XML>");
    // Passing true leaves Options null, so there is nothing to guard and FreeOptions has nothing
    // to save.
    CreateOptions(true);
    EXPECT_EQ(Options, nullptr);
    FreeOptions(); // nothing to free, nothing written
    EXPECT_EQ(home.read("config.xml"), "<XML><Lumivo><General Profile='3'/></Lumivo></XML>");
}

TEST(Options, FreshFileGetsAttributesInWrittenOrder)
{
    TTempHome home;
    TOptionsGuard guard;
    CreateOptions(false);
    Options->Profile = 2;
    Options->PicOnCard = true;
    Options->CapSource = "USB Video";
    Options->VideoFormat = 16;
    Options->CameraType = 6;
    Options->SaveFolder = "/data/Obrázky";
    Options->PrintOptions = {PrintFitToPage, PrintImageName};
    Options->Margins = {1, 2, 3, 4};
    Options->PrintWidth = 150;
    Options->PrintHeight = 100;
    Options->Aspect = true;
    FreeOptions();
    // The expected file fixes the declaration, CRLF line ends, two-space indent and the attribute
    // order within each element; PrintOptions='72' is PrintFitToPage plus PrintImageName.
    EXPECT_EQ(home.read("config.xml"),
              Lines({"<?xml version='1.0' encoding='ISO-8859-1' ?>", "<XML>", "  <Lumivo>",
                     "    <General Profile='2' PicOnCard='True' CapSource='USB Video' VideoFormat='16' CameraType='6'/>",
                     "    <Folders SaveFolder='/data/Obr\xC3\xA1zky'/>",
                     "    <Print PrintOptions='72' MarginLeft='1' MarginTop='2' MarginRight='3' MarginBottom='4' "
                     "PrintWidth='150' PrintHeight='100' Aspect='True'/>",
                     "  </Lumivo>", "</XML>"}));

    // CameraType 6 reads back as model name K-200W; the guard frees this second object without
    // saving.
    CreateOptions(false); // and it reads back
    EXPECT_EQ(Options->Profile, 2);
    EXPECT_TRUE(Options->PicOnCard);
    EXPECT_EQ(Options->CapSource, "USB Video");
    EXPECT_EQ(Options->VideoFormat, 16);
    EXPECT_EQ(Options->CameraModelName(), "K-200W");
    EXPECT_EQ(Options->SaveFolder, "/data/Obrázky");
    EXPECT_EQ(Options->PrintOptions, (TPrintOptions{PrintFitToPage, PrintImageName}));
    EXPECT_EQ(Options->Margins, (TMargins{1, 2, 3, 4}));
    EXPECT_EQ(Options->PrintWidth, 150);
    EXPECT_EQ(Options->PrintHeight, 100);
    EXPECT_TRUE(Options->Aspect);
}

// config.ini wins over config.xml; at the end its values move into config.xml, it is deleted, and the
// elements the options do not own stay as they were.
TEST(Options, IniTakesPrecedenceAndIsRetired)
{
    TTempHome home;
    TOptionsGuard guard;
    // Neither element belongs to the options, and both are checked below to come through verbatim.
    const QByteArray profiles = "<Config>\r\n      <Profiles>\r\n        <Default Name='Standard' Zoom='80'/>\r\n"
                                "      </Profiles>\r\n    </Config>";
    const QByteArray live = "<CaptureDevice>\r\n    <Config WantAudio='0'>\r\n      <LiveImage Width='640' "
                            "CompositeInput='3'/>\r\n    </Config>\r\n  </CaptureDevice>";
    home.write("config.xml", "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n"
                             "    <General Profile='0' PicOnCard='False' CameraType='1'/>\r\n    " +
                                 profiles + "\r\n  </Lumivo>\r\n  " + live + "\r\n</XML>");
    home.write("config.ini", "[Lumivo]\r\nProfile=2\r\nPicOnCard=1\r\nCameraType=5\r\nPrintOptions=72\r\n"
                             "SaveFolder=/srv/pics\r\n");
    CreateOptions(false);
    EXPECT_EQ(Options->Profile, 2);
    EXPECT_TRUE(Options->PicOnCard);
    EXPECT_EQ(Options->CameraType, 5);
    EXPECT_EQ(Options->SaveFolder, "/srv/pics");
    EXPECT_EQ(Options->PrintOptions, (TPrintOptions{PrintFitToPage, PrintImageName}));
    FreeOptions();

    EXPECT_FALSE(QFileInfo::exists(home.file("config.ini")));
    const QByteArray xml = home.read("config.xml");
    // Attributes already in the element keep their order, and the ones it lacked, CapSource and
    // VideoFormat, follow with their defaults.
    EXPECT_TRUE(xml.contains("<General Profile='2' PicOnCard='True' CameraType='5' CapSource='' VideoFormat='32'/>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(profiles)) << xml.toStdString();
    EXPECT_TRUE(xml.contains(live)) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<Folders SaveFolder='/srv/pics'/>"));
    EXPECT_TRUE(xml.contains("<Print PrintOptions='72' "));
}

TEST(Options, IniFollowsProfileFileRules)
{
    struct Case {
        const char* name;
        QByteArray ini;
        int profile;
        int cameraType;
        bool picOnCard;
        QString capSource;
        int videoFormat;
    };
    // Reading the cases: section and key names ignore case; numbers may be decimal or hexadecimal
    // with 0x, 0X or $; junk lines, lines with no name or no '=' and comment lines are skipped,
    // spaces trimmed and quotes removed; only the first [Lumivo] section and the first value of a
    // repeated key count; PicOnCard is true for -1 and 1 but not for yes; Profile keeps 0 to 3 and
    // CameraType 0 to 7, and anything else, non-numbers and overflow included, gives the default.
    const Case cases[] = {
        {"names without letter case", "[LUMIVO]\nprofile=3\nCAMERATYPE=2\npiconcard=-1\n", 3, 2, true, "", 32},
        {"hexadecimal", "[Lumivo]\nVideoFormat=0x10\nProfile=$2\nCameraType=0X7\n", 2, 7, false, "", 16},
        {"junk lines, spaces, quotes", "garbage\n\x01\x02\xff\n[Lumivo]\n; note\n  Profile = 0 \nnoequals\n=5\n"
                                       "CapSource=\"Grabber 1\"\nPicOnCard=0\n",
         0, 0, false, "Grabber 1", 32},
        {"non-numbers give defaults", "[Lumivo]\nProfile=two\nCameraType=1.5\nVideoFormat=\nPicOnCard=yes\n", 1, 0,
         false, "", 32},
        {"other sections and repeats", "[Other]\nProfile=3\n[Lumivo]\nProfile=2\nProfile=0\n[Lumivo]\nCameraType=4\n",
         2, 0, false, "", 32},
        {"out-of-range camera", "[Lumivo]\nCameraType=9\n", 1, 0, false, "", 32},
        {"negative camera", "[Lumivo]\nCameraType=-1\nPicOnCard=1\n", 1, 0, true, "", 32},
        {"profile past the last slot", "[Lumivo]\nProfile=4\n", 1, 0, false, "", 32},
        {"negative profile", "[Lumivo]\nProfile=-1\n", 1, 0, false, "", 32},
        {"overflow", "[Lumivo]\nVideoFormat=99999999999\nProfile=0x1FFFFFFFF\nCameraType=$FFFFFFFF\n", 1, 0, false, "",
         32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        home.write("config.ini", c.ini);
        TOptionsGuard guard;
        CreateOptions(false);
        EXPECT_EQ(Options->Profile, c.profile);
        EXPECT_EQ(Options->CameraType, c.cameraType);
        EXPECT_EQ(Options->PicOnCard, c.picOnCard);
        EXPECT_EQ(Options->CapSource, c.capSource);
        EXPECT_EQ(Options->VideoFormat, c.videoFormat);
        // None of the ini texts sets SaveFolder, so it stays the default pictures folder in every
        // case.
        EXPECT_EQ(Options->SaveFolder, test::DefaultPictures());
    }
}

TEST(Options, IniTextValuesStopAt2047Characters)
{
    TTempHome home;
    TOptionsGuard guard;
    home.write("config.ini", "[Lumivo]\nSaveFolder=" + QByteArray(3000, 'a') + "\n");
    CreateOptions(false);
    // 3000 characters are cut to the first 2047.
    EXPECT_EQ(Options->SaveFolder, QString(2047, 'a'));
}

TEST(Options, XmlValueRules)
{
    struct Case {
        const char* name;
        QByteArray general;
        QByteArray folders;
        bool picOnCard;
        int cameraType;
        QString saveFolder; // empty here means the default folder
    };
    // Unlike the ini, PicOnCard in the xml is true for -1 and True but false for 1 and true; an
    // empty SaveFolder stays empty instead of taking the default, and attribute names match
    // without regard to case.
    const Case cases[] = {
        {"PicOnCard 1 is false in xml", "PicOnCard='1'", "", false, 0, ""},
        {"PicOnCard -1", "PicOnCard='-1'", "", true, 0, ""},
        {"PicOnCard True", "PicOnCard='True'", "", true, 0, ""},
        {"PicOnCard true", "PicOnCard='true'", "", false, 0, ""},
        {"CameraType 9", "CameraType='9'", "", false, 0, ""},
        {"CameraType -1", "CameraType='-1'", "", false, 0, ""},
        {"CameraType 7", "CameraType='7'", "", false, 7, ""},
        {"empty SaveFolder stays empty", "", "<Folders SaveFolder=''/>", false, 0, "(empty)"},
        {"SaveFolder name in other case", "", "<Folders savefolder='/x'/>", false, 0, "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        const QByteArray file = "<XML><Lumivo><General " + c.general + "/>" + c.folders + "</Lumivo></XML>";
        home.write("config.xml", file);
        TOptionsGuard guard;
        CreateOptions(false);
        EXPECT_EQ(Options->PicOnCard, c.picOnCard);
        EXPECT_EQ(Options->CameraType, c.cameraType);
        const QString folder = c.saveFolder.isEmpty() ? test::DefaultPictures()
                               : c.saveFolder == "(empty)" ? QString()
                                                           : c.saveFolder;
        EXPECT_EQ(Options->SaveFolder, folder);
        EXPECT_EQ(home.read("config.xml"), file); // loading never writes
    }
}

// A config.xml that does not parse to its end is reported like one that cannot be read: the run goes on with
// the values read before the fault and the defaults for the rest, and the end of the run leaves the file as it is.
TEST(Options, DamagedXmlIsReportedReadAsFarAsItGoesAndKept)
{
    struct Case {
        const char* name;
        QByteArray file;
        int profile;
        int cameraType;
    };
    QByteArray garbage;
    // 64 KiB of bytes computed from the index alone, so the case is the same on every run.
    for (unsigned i = 0; i < 65536; ++i)
        garbage += char((i * 2654435761u) >> 24);
    // Values before the fault are kept: Profile 3 and CameraType 2 in the truncated file, Profile
    // 0 after the 10 MiB attribute, Profile 2 before the open comment; garbage gives the defaults.
    const Case cases[] = {
        {"garbage", garbage, 1, 0},
        {"truncated", "<XML><Lumivo><General Profile='3' CameraType='2'/><Print PrintOpt", 3, 2},
        {"huge attribute", "<XML><Lumivo><General CapSource='" + QByteArray(10 << 20, 'c') + "' Profile='0'/>", 0, 0},
        {"unterminated comment", "<XML><Lumivo><General Profile='2'/><!-- x <Folders SaveFolder='/x'/></Lumivo></XML>",
         2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        home.write("config.xml", c.file);
        TOptionsGuard guard;
        // CreateOptions throws yet still leaves Options set, so the run can go on.
        EXPECT_THROW(CreateOptions(false), Error);
        ASSERT_NE(Options, nullptr);
        EXPECT_EQ(Options->Profile, c.profile);
        EXPECT_EQ(Options->CameraType, c.cameraType);
        EXPECT_EQ(Options->VideoFormat, 32);
        EXPECT_EQ(Options->SaveFolder, test::DefaultPictures());
        EXPECT_TRUE(SettingsNotSaved());
        // With NoSave off, FreeOptions must still neither throw nor change the damaged file.
        Options->NoSave = false;
        EXPECT_NO_THROW(FreeOptions());
        EXPECT_EQ(home.read("config.xml"), c.file);
        // SettingsNotSaved stays set across calls, so it is cleared before the next case.
        ResetSettingsNotSaved();
    }
}

TEST(Options, AnEmptyXmlIsNoDamage)
{
    TTempHome home;
    TOptionsGuard guard;
    // An empty file counts as no settings: defaults, no Error and SettingsNotSaved left clear.
    home.write("config.xml", "");
    EXPECT_NO_THROW(CreateOptions(false));
    EXPECT_EQ(Options->Profile, 1);
    EXPECT_FALSE(SettingsNotSaved());
}

// A save folder written in ISO-8859-1 by another program reads as its text and survives a save byte for byte.
TEST(Options, Latin1ValuesSurviveASave)
{
    TTempHome home;
    TOptionsGuard guard;
    // ISO-8859-1 bytes in both attributes, as the declaration states.
    home.write("config.xml", "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n"
                             "    <General CapSource='Za\xF8\xEDzen\xED'/>\r\n"
                             "    <Folders SaveFolder='/data/Obr\xE1zky'/>\r\n  </Lumivo>\r\n</XML>");
    CreateOptions(false);
    EXPECT_EQ(Options->SaveFolder, QString::fromUtf8("/data/Obrázky"));
    EXPECT_EQ(Options->CapSource, QString::fromUtf8("Zaøízení"));
    FreeOptions();
    const QByteArray xml = home.read("config.xml");
    // The save writes them back as the same single bytes, not as UTF-8.
    EXPECT_TRUE(xml.contains("<Folders SaveFolder='/data/Obr\xE1zky'/>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("CapSource='Za\xF8\xEDzen\xED'")) << xml.toStdString();

    // config.ini has no declaration: UTF-8 where the bytes are UTF-8, ISO-8859-1 elsewhere.
    home.write("config.ini", "[Lumivo]\nSaveFolder=/data/Obr\xE1zky\nCapSource=Kamera \xC4\x8D. 2\n");
    // The previous object was freed above, so this loads afresh with the new config.ini read over
    // the saved config.xml.
    CreateOptions(false);
    EXPECT_EQ(Options->SaveFolder, QString::fromUtf8("/data/Obrázky"));
    EXPECT_EQ(Options->CapSource, QString::fromUtf8("Kamera č. 2"));
}

TEST(Options, ReadOnlyFilesAreMadeWritable)
{
    TTempHome home;
    TOptionsGuard guard;
    const QString path = home.write("config.xml", "<XML><Lumivo><General Profile='3'/></Lumivo></XML>");
    // Owner and group may only read the file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    CreateOptions(false);
    // Write permission is given back while loading, and the save at the end then replaces the
    // file.
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
    EXPECT_EQ(Options->Profile, 3);
    Options->Profile = 0;
    FreeOptions();
    EXPECT_TRUE(home.read("config.xml").contains("<General Profile='0'"));
}

TEST(Options, ReloadResetsAndRereadsButKeepsNoSave)
{
    TTempHome home;
    TOptionsGuard guard;
    home.write("config.xml", "<XML><Lumivo><General CameraType='4'/><Print PrintOptions='8'/></Lumivo></XML>");
    CreateOptions(false);
    Options->NoSave = true;
    Options->Profile = 3;
    Options->PicOnCard = true;
    Options->LiveImage.Width = 640;
    Options->CameraType = 2;
    Options->PrintOptions = {PrintFitToPage};
    home.write("config.xml", "<XML><Lumivo><General CameraType='5'/></Lumivo></XML>");
    // Reload drops what was set in memory: values absent from the new file, such as Profile,
    // PicOnCard and LiveImage, come back as defaults, and CameraType takes the file's new 5.
    Options->Reload();
    EXPECT_EQ(Options->Profile, 1);
    EXPECT_FALSE(Options->PicOnCard);
    EXPECT_EQ(Options->LiveImage, TLiveImageProp{});
    EXPECT_EQ(Options->CameraType, 5);
    EXPECT_TRUE(Options->PrintOptions.Empty()); // the decoded default replaces the set in memory
    EXPECT_TRUE(Options->NoSave);
}

// A save that fails at the end of the run keeps both files: config.ini is deleted only once its values are
// safely in config.xml.
TEST(Options, FailedSaveAtExitKeepsConfigIni)
{
    TTempHome home;
    TOptionsGuard guard;
    home.write("config.ini", "[Lumivo]\nProfile=2\n");
    QDir(home.path()).mkdir("config.xml"); // cannot be replaced by a file
    CreateOptions(false);
    // config.ini's Profile 2 is read even though config.xml is a directory.
    EXPECT_EQ(Options->Profile, 2);
    try {
        FreeOptions();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains("config.xml")) << e.text().toStdString();
    }
    // FreeOptions deletes the object even when the save throws.
    EXPECT_EQ(Options, nullptr);
    EXPECT_EQ(home.read("config.ini"), "[Lumivo]\nProfile=2\n");
}

TEST(Options, OversizedIniIsRefusedAndBothFilesStayAsTheyWere)
{
    TTempHome home;
    TOptionsGuard guard;
    // kMaxSettingsFileSize bytes of comment lines plus a header put the file past the limit.
    const QByteArray ini = "[Lumivo]\nProfile=2\n" + QByteArray(kMaxSettingsFileSize, ';');
    home.write("config.ini", ini);
    home.write("config.xml", "<XML/>");
    try {
        CreateOptions(false);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("příliš velký"))) << e.text().toStdString();
    }
    ASSERT_NE(Options, nullptr);
    // Profile 1 shows the oversized config.ini was not read at all.
    EXPECT_EQ(Options->Profile, 1);
    // Freeing with NoSave off throws nothing and writes neither file.
    EXPECT_NO_THROW(FreeOptions());
    EXPECT_EQ(home.read("config.xml"), "<XML/>") << "what could not be read is not written over";
    EXPECT_EQ(home.read("config.ini"), ini);
}

TEST(Options, UnreadableXmlRaisesButLeavesDefaults)
{
    TTempHome home;
    TOptionsGuard guard;
    // A directory where config.xml should be is treated as a file that cannot be read.
    QDir(home.path()).mkdir("config.xml");
    EXPECT_THROW(CreateOptions(false), Error);
    ASSERT_NE(Options, nullptr);
    EXPECT_EQ(Options->Profile, 1);
    EXPECT_EQ(Options->VideoFormat, 32);
}

// config.xml or config.ini as a pipe or a link to /dev/zero is refused at once like a file that cannot be read,
// in a child so that a read that waits or never ends fails the test instead of holding it; the names stay.
TEST(Options, PipesAndDevicesAreRefusedWithinASecond)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        const char* file;
        bool pipe;
    };
    const Case cases[] = {
        {"config.xml as a pipe", "config.xml", true},
        {"config.xml as a link to /dev/zero", "config.xml", false},
        {"config.ini as a pipe", "config.ini", true},
        {"config.ini as a link to /dev/zero", "config.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        const QByteArray path = QFile::encodeName(home.file(c.file));
        // A named pipe or a symbolic link to /dev/zero takes the file's place; creating it has to
        // succeed before the child runs.
        ASSERT_EQ(c.pipe ? ::mkfifo(path.constData(), 0600) : ::symlink("/dev/zero", path.constData()), 0);
        // The child builds a TOptions directly and exits 0 on the expected Error, 1 when no Error
        // comes and 2 for any other Error text; the one-second limit makes a child still reading
        // count as unfinished.
        const test::TChildResult result = test::RunInChild(
            [] {
                try {
                    const TOptions options;
                    return 1;
                } catch (const Error& e) {
                    return e.text().contains(QStringLiteral("není to obyčejný soubor")) ? 0 : 2;
                }
            },
            1000ms);
        EXPECT_TRUE(result.Finished) << "still reading after a second";
        EXPECT_EQ(result.ExitCode, 0);
        struct stat st {};
        // lstat instead of stat looks at the link itself, so this shows the pipe or link is still
        // in place and not replaced by a file.
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        EXPECT_TRUE(c.pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
}

} // namespace
} // namespace lumivo::config
