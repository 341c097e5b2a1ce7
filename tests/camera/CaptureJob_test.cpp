// Pictures taken without the panel: what lumivo-cli capture runs.
#include "camera/core/CaptureJob.h"
#include "camera/core/CaptureSequence.h"
#include "camera/core/GPhotoCamera.h"
#include "camera/core/VirtualCamera.h"
#include "tests/camera/GPhotoFake.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace lumivo::camera {
namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file simply
// fails the comparison it is used in.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A wrapped virtual camera of a type, and the job's results.
struct JobRig {
    // A temporary home that holds the output files and the profile's config.xml.
    lumivo::test::TTempHome home;
    VirtualCamera* camera = nullptr;
    std::unique_ptr<TZephDLL> lib;
    std::vector<TSavedPicture> saved;
    std::vector<std::vector<VirtualCamera::TFile>> cardAtSave; // the card when each file was reported written
    QStringList warnings;

    // faults is the virtual camera's option string, such as "card_full" or "unplug_after=8", and
    // the lambda fixes the camera type it reports. TZephDLL takes ownership of the camera, which
    // leaves camera as a raw observer.
    explicit JobRig(int type = 0, const QString& faults = QString())
    {
        auto owned = std::make_unique<VirtualCamera>(TVirtualCameraConfig::FromString(faults), [type] { return type; });
        camera = owned.get();
        lib = std::make_unique<TZephDLL>(std::move(owned));
    }

    // Builds a profile of the slot's kind and runs the job to completion. Each save callback also
    // copies the card at that moment, so later checks still see a picture the job erases
    // afterwards.
    void Run(TCaptureJob job, int slot = 1)
    {
        const config::TProfile profile(config::kSlotKinds[static_cast<size_t>(slot)]);
        RunCaptureJob(*lib, profile, job,
                      [this](const TSavedPicture& s) {
                          saved.push_back(s);
                          cardAtSave.push_back(camera->Card());
                      },
                      [this](const QString& w) { warnings << w; });
    }
};

TEST(CaptureJob, WritesTheCamerasBytesUnderTheExtensionOfTheBytes)
{
    struct Case {
        int type;
        bool picOnCard;
        std::optional<int> quality;
        const char* output;
        const char* written;
        const char* magic;
    };
    // Each row pairs a requested output with the file actually written, and the extension follows
    // the bytes rather than the name asked for. For example, type 0 off the card writes a JPEG as
    // shot.jpg when shot.tif was asked. Quality qTIFF on the card writes TIFF bytes as shot.tif.
    // The dot in the folder a.b is not taken as an extension.
    const Case cases[] = {{0, false, std::nullopt, "shot.tif", "shot.jpg", "\xFF\xD8"},
                          {0, true, qTIFF, "shot.jpg", "shot.tif", "II"},
                          {6, true, qSQ2, "shot", "shot.jpg", "\xFF\xD8"},
                          {2, false, qHQ, "a.b/shot.x", "a.b/shot.jpg", "\xFF\xD8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        JobRig rig(c.type);
        QDir(rig.home.path()).mkpath("a.b");
        TCaptureJob job;
        job.Output = rig.home.file(c.output);
        job.CameraType = c.type;
        job.PicOnCard = c.picOnCard;
        job.Quality = c.quality;
        rig.Run(job);
        ASSERT_EQ(rig.saved.size(), 1u);
        const TSavedPicture& s = rig.saved[0];
        EXPECT_EQ(s.Path, rig.home.file(c.written));
        const QByteArray bytes = ReadFile(s.Path);
        EXPECT_TRUE(bytes.startsWith(c.magic));
        EXPECT_EQ(s.Size, bytes.size());
        // Even on success, the job's last camera call is DisConnect(0).
        EXPECT_EQ(rig.camera->CallTexts().last(), "DisConnect(0)");
        EXPECT_FALSE(rig.camera->IsConnected());
        // The file is the newest picture on the card as it was when the file was written; a picture the card is
        // not to keep is erased only after that.
        ASSERT_FALSE(rig.cardAtSave[0].empty());
        EXPECT_EQ(bytes, rig.cardAtSave[0].back().Bytes);
        EXPECT_EQ(s.CameraFileName, rig.cardAtSave[0].back().Name);
        // Type 2 counts as kept even with picOnCard false, so no ErasePicture is expected for it.
        // For every other unkept picture, the card shrinks by one after the save.
        const bool kept = c.picOnCard || c.type == 2;
        EXPECT_EQ(rig.camera->Card().size(), rig.cardAtSave[0].size() - (kept ? 0 : 1));
        EXPECT_EQ(rig.camera->CallTexts().contains("ErasePicture(0)"), !kept);
        EXPECT_TRUE(rig.warnings.isEmpty());
    }
}

TEST(CaptureJob, ASeriesNumbersItsFiles)
{
    JobRig rig;
    TCaptureJob job;
    job.Output = rig.home.file("lapse.jpg");
    job.PicOnCard = true;
    job.Count = 3;
    job.IntervalSeconds = 0.05;
    rig.Run(job, 2);
    ASSERT_EQ(rig.saved.size(), 3u);
    // Four captures run but only three files stay on the card, so the profile's test shot is not
    // left there.
    ASSERT_EQ(rig.camera->Card().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Series files take a dash and a number counted from 1, such as lapse-0001.jpg; the card
        // names run P1010001.JPG upward.
        EXPECT_EQ(rig.saved[i].Path, rig.home.file(QStringLiteral("lapse-000%1.jpg").arg(i + 1)));
        EXPECT_EQ(rig.saved[i].CameraFileName, QStringLiteral("P101000%1.JPG").arg(i + 1).toLatin1());
        EXPECT_EQ(ReadFile(rig.saved[i].Path), rig.camera->Card()[static_cast<size_t>(i)].Bytes);
    }
    EXPECT_EQ(rig.camera->CallTexts().count("Capture(0, 0)"), 4) << "the profile's test shot and three pictures";
}

TEST(CaptureJob, FileNames)
{
    // The output's extension is replaced by .jpg, or by .tif when the last argument is true. A
    // name that starts with a dot is treated as having no extension.
    EXPECT_EQ(CaptureFileName("x/pic.jpeg", 0, 1, false), "x/pic.jpg");
    EXPECT_EQ(CaptureFileName("x.d/pic", 0, 1, true), "x.d/pic.tif");
    EXPECT_EQ(CaptureFileName(".hidden", 0, 1, false), ".hidden.jpg");
    // The number is the index plus one, zero-padded to at least four digits or to the width of the
    // count: 11 of 12 gives 0012, and 6 of 12000 gives 00007.
    EXPECT_EQ(CaptureFileName("pic.jpg", 11, 12, false), "pic-0012.jpg");
    EXPECT_EQ(CaptureFileName("pic.jpg", 6, 12000, true), "pic-00007.tif");
}

TEST(CaptureJob, FailuresGiveTheProgramsMessageAndWriteNothing)
{
    struct Case {
        const char* name;
        QString faults;
        QString message;
        bool unwritable;
        const char* failing = ""; // the call the camera failed, before the attempt to restore the zoom
    };
    const QString lost = QStringLiteral("Kamera byla odpojena.");
    // Each case sets a virtual-camera fault. The unplug_after values are chosen to land in the
    // stage the case names, and failing confirms which call broke.
    const Case cases[] = {
        {"no camera", "cameras=0",
         QStringLiteral("Kamera nebyla nalezena.\n1. Ujistěte se, že je kamera zapnuta, propojena kabelem s počítačem a "
                        "přepnuta do režimu pro ovlávání z PC.\n2. Pokračujte tlačítkem Připojit."),
         false},
        {"unplugged at the probe", "unplug_after=3", "", false, "GetPropOpticalZoom"},
        {"unplugged in the profile", "unplug_after=8", lost, false, "SetPropMetering"},
        {"unplugged at the test shot", "unplug_after=22", lost, false, "Capture"},
        {"unplugged in the download", "unplug_after=47", lost, false, "GetPicture"},
        {"card full", "card_full", QStringLiteral("Paměťová karta je plná\nUvolněte místo pro další snímání."), false},
        {"output name taken by a folder, to be replaced", "", "", true},
    };
    {
        // The folder is checked before the camera is touched.
        JobRig rig;
        TCaptureJob job;
        job.Output = rig.home.file("missing/pic.jpg");
        try {
            rig.Run(job);
            ADD_FAILURE() << "no error";
        } catch (const lumivo::Error& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Složka \"%1\" neexistuje.").arg(rig.home.file("missing")));
        }
        // The log holds InitControl alone: the missing folder stops the job before any Connect or
        // capture.
        EXPECT_EQ(rig.camera->CallTexts(), QStringList{"InitControl()"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRig rig(0, c.faults);
        TCaptureJob job;
        // A folder that exists but refuses the file: its name is taken by a folder.
        if (c.unwritable)
            QDir(rig.home.path()).mkpath("pic.jpg");
        // With Overwrite set, the output pic gets .jpg added and so lands on the folder that sits
        // at pic.jpg.
        job.Output = rig.home.file(c.unwritable ? "pic" : "pic.jpg");
        job.Overwrite = c.unwritable;
        try {
            rig.Run(job);
            ADD_FAILURE() << "no error";
        } catch (const lumivo::Error& e) {
            // An unplug at the probe shows up as no camera found, so only the start of the message
            // is compared.
            if (QString(c.name) == "unplugged at the probe")
                EXPECT_TRUE(e.text().startsWith("Kamera nebyla nalezena."));
            else if (c.unwritable)
                EXPECT_EQ(e.text(), QStringLiteral("Soubor \"%1\" nelze zapsat: Na místě souboru je složka.\nSnímek zůstává "
                                                   "na paměťové kartě fotoaparátu.").arg(rig.home.file("pic.jpg")));
            else
                EXPECT_EQ(e.text(), c.message);
        }
        if (c.failing[0]) {
            // The very last call is the attempt to restore the zoom, so the call that failed is
            // the second to last.
            EXPECT_TRUE(rig.camera->CallTexts().at(rig.camera->CallTexts().size() - 2).startsWith(c.failing))
                << rig.camera->CallTexts().join(' ').toStdString();
        }
        EXPECT_TRUE(rig.saved.empty());
        // pic.jpg exists afterwards only as the folder made for the unwritable case; the listing
        // below confirms that no picture file was left.
        EXPECT_EQ(QFile::exists(rig.home.file("pic.jpg")), c.unwritable);
        EXPECT_EQ(QDir(rig.home.path()).entryList({"*.jpg", "*.tif"}, QDir::Files), QStringList());
        if (c.unwritable || QString(c.name) == "card full") {
            EXPECT_EQ(rig.camera->CallTexts().last(), "DisConnect(0)") << "an orderly disconnection";
            EXPECT_FALSE(rig.camera->IsConnected());
        }
    }
}

TEST(CaptureJob, AnExistingFileIsNeverReplacedUnlessAsked)
{
    JobRig rig;
    rig.home.write("pic.jpg", "an earlier picture");
    TCaptureJob job;
    job.Output = rig.home.file("pic.jpg");
    rig.Run(job);
    job.Count = 2;
    rig.Run(job);
    rig.Run(job); // the same series again
    QStringList paths;
    for (const TSavedPicture& s : rig.saved)
        paths << QFileInfo(s.Path).fileName();
    // Without Overwrite, a taken name gets _1 before its extension. pic.jpg becomes pic_1.jpg, and
    // repeating the series gives pic-0001_1.jpg and pic-0002_1.jpg.
    EXPECT_EQ(paths, (QStringList{"pic_1.jpg", "pic-0001.jpg", "pic-0002.jpg", "pic-0001_1.jpg", "pic-0002_1.jpg"}));
    EXPECT_EQ(rig.home.read("pic.jpg"), "an earlier picture");
    for (size_t i = 0; i < rig.saved.size(); ++i)
        EXPECT_EQ(ReadFile(rig.saved[i].Path), rig.cardAtSave[i].back().Bytes) << i;

    job.Count = 1;
    job.Overwrite = true;
    // With Overwrite, the earlier file at job.Output is replaced by the new picture's bytes.
    rig.Run(job);
    EXPECT_EQ(rig.saved.back().Path, job.Output);
    EXPECT_EQ(ReadFile(job.Output), rig.cardAtSave.back().back().Bytes);
}

// With "keep on card" off the picture is erased from the card only once its file is on disk: a write that fails
// leaves it there.
TEST(CaptureJob, AFailedWriteLeavesThePictureOnTheCard)
{
    struct Case {
        const char* name;
        QString output;
        bool overwrite;
        qint64 room; // free bytes on the disk, -1 for plenty
        QString reason;
    };
    const Case cases[] = {
        {"a folder in the file's place", "pic", true, -1, QStringLiteral("Na místě souboru je složka.")},
        {"a name too long", QString(260, 'n') + ".jpg", false, -1, QStringLiteral("Název souboru je příliš dlouhý.")},
        {"a full disk", "shot.jpg", false, 0, QStringLiteral("Na disku není místo.")},
        {"a nearly full disk", "shot.jpg", false, 4096, QStringLiteral("Na disku není místo.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRig rig;
        // The folder pic.jpg is made in every case but is the target only in the first; the final
        // listing expects it as the only entry left.
        QDir(rig.home.path()).mkdir("pic.jpg");
        TCaptureJob job;
        job.Output = rig.home.file(c.output);
        job.Overwrite = c.overwrite;
        job.PicOnCard = false;
        // The disk is limited only while disk holds a value; it is reset before the checks below.
        std::optional<lumivo::test::TFullDisk> disk;
        if (c.room >= 0)
            disk.emplace(c.room);
        try {
            rig.Run(job);
            ADD_FAILURE() << "no error";
        } catch (const lumivo::Error& e) {
            EXPECT_TRUE(e.text().contains(c.reason)) << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(QStringLiteral("Snímek zůstává na paměťové kartě fotoaparátu.")));
        }
        disk.reset();
        EXPECT_TRUE(rig.saved.empty());
        ASSERT_EQ(rig.camera->Card().size(), 1u) << "the picture is on the card";
        EXPECT_TRUE(rig.camera->Card()[0].Bytes.startsWith("\xFF\xD8"));
        EXPECT_FALSE(rig.camera->CallTexts().contains("ErasePicture(0)"));
        // Even with some room on the disk, no partial file may remain after a failed write.
        QStringList left = QDir(rig.home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeOne("config.xml"); // the profile's store
        EXPECT_EQ(left, QStringList{"pic.jpg"});
    }
}

TEST(CaptureJob, AnOutputThatNamesNoFileIsRefusedBeforeTheCameraIsTouched)
{
    JobRig rig;
    QDir(rig.home.path()).mkdir("dd");
    // A trailing slash, a bare folder path and "-" each name no file.
    const std::pair<QString, QString> cases[] = {
        {rig.home.file("dd") + "/", QStringLiteral("\"%1/\" je složka: zadejte jméno souboru snímku.").arg(rig.home.file("dd"))},
        {rig.home.file("dd"), QStringLiteral("\"%1\" je složka: zadejte jméno souboru snímku.").arg(rig.home.file("dd"))},
        {"-", QStringLiteral("Výstup \"-\" není jméno souboru: snímky se zapisují jen do souborů.")},
    };
    for (const auto& [output, message] : cases) {
        SCOPED_TRACE(output.toStdString());
        TCaptureJob job;
        job.Output = output;
        try {
            rig.Run(job);
            ADD_FAILURE() << "no error";
        } catch (const lumivo::Error& e) {
            EXPECT_EQ(e.text(), message);
        }
    }
    EXPECT_EQ(rig.camera->CallTexts(), QStringList{"InitControl()"});
    QStringList left = QDir(rig.home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    left.removeOne("config.xml"); // the profile's store
    EXPECT_EQ(left, QStringList{"dd"});
    // Nothing is written into the folder either.
    EXPECT_TRUE(QDir(rig.home.file("dd")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(CaptureJob, ACardThatRunsFullDuringTheCaptureSaysSoAndClosesTheCameraInOrder)
{
    lumivo::test::TTempHome home;
    // A scripted libgphoto2 fake whose single storage reports 50 free images, so the card does not
    // look full before the capture.
    test::TScriptedCamera fake;
    fake.Storages.resize(1);
    fake.Storages[0].fields = GP_STORAGEINFO_FREESPACEIMAGES;
    fake.Storages[0].freeimages = 50;
    // A real 16x16 JPEG serves as the file the capture returns.
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    fake.Captures.push_back({"/DCIM", "IMG_0001.JPG", jpeg});
    fake.Fail("Capture", GP_ERROR_NO_MEMORY, 1); // the profile's test shot is taken, the picture is not
    // This test runs the job over GPhotoCamera rather than VirtualCamera, and the test calls
    // InitControl itself before RunCaptureJob.
    TZephDLL lib(std::make_unique<GPhotoCamera>(fake.Table()));
    lib.InitControl();
    TCaptureJob job;
    job.Output = home.file("shot.jpg");
    const config::TProfile profile(config::kSlotKinds[1]);
    try {
        RunCaptureJob(lib, profile, job, [](const TSavedPicture&) { ADD_FAILURE() << "nothing is saved"; });
        ADD_FAILURE() << "no error";
    } catch (const lumivo::Error& e) {
        // GP_ERROR_NO_MEMORY on Capture ends in the card-full message. The expected text has its
        // \n\r pairs turned into \n before comparing.
        EXPECT_EQ(e.text(), QString(CardFullMessage()).replace("\n\r", "\n"));
    }
    // A single Exit shows the camera was closed in order despite the failure.
    EXPECT_EQ(fake.CountOf("Exit"), 1);
    EXPECT_FALSE(QFile::exists(job.Output));
}

} // namespace
} // namespace lumivo::camera
