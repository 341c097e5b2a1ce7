// The libgphoto2 camera library with real libgphoto2, on its "Directory Browse" camera: a folder of the disk
// seen as a camera's card.
#include "camera/core/GPhotoCamera.h"
#include "camera/core/ZephDLL.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

// Each test gets a scratch HOME and an empty card folder holding DCIM/100TEST and DCIM/101TEST;
// both temporary directories are removed when the fixture ends.
class DirectoryCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        // libgphoto2 keeps settings under $HOME; keep them out of the user's.
        m_home = qgetenv("HOME");
        qputenv("HOME", m_scratch.path().toLocal8Bit());
        ASSERT_TRUE(QDir().mkpath(Card("DCIM/100TEST")));
        ASSERT_TRUE(QDir().mkpath(Card("DCIM/101TEST")));
    }
    // Restores the HOME saved in SetUp so later tests see the user's value.
    void TearDown() override { qputenv("HOME", m_home); }

    // Card() alone is the card root; a name is appended after a slash.
    QString Card(const QString& name = QString()) const { return m_card.path() + (name.isEmpty() ? QString() : "/" + name); }
    // Writes size bytes at the card path and returns them for byte-for-byte comparison with a
    // download.
    QByteArray Put(const QString& name, int size)
    {
        QByteArray bytes(size, '\0');
        // i*131 alone repeats every 256 bytes, since 256*131 is a multiple of 256; XOR with i>>8
        // changes each 256-byte block so a misplaced block shows up.
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) ^ (i >> 8));
        QFile file(Card(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return bytes;
    }
    std::unique_ptr<TZephDLL> Open()
    {
        // Real libgphoto2 calls, aimed at the card folder as a disk: port with the Directory
        // Browse model.
        auto library = std::make_unique<GPhotoCamera>(SystemGPhotoCalls(), TGPhotoTarget{"disk:" + Card(), "Directory Browse"});
        // Kept before ownership moves to the wrapper; valid as long as the returned wrapper lives.
        m_camera = library.get();
        auto lib = std::make_unique<TZephDLL>(std::move(library));
        EXPECT_EQ(lib->GetCameraCount(), 1);
        lib->Connect();
        return lib;
    }

    GPhotoCamera* m_camera = nullptr;

private:
    QTemporaryDir m_scratch;
    QTemporaryDir m_card;
    QByteArray m_home;
};

TEST_F(DirectoryCamera, CountsNamesSizesAndDownloadsWithProgress)
{
    Put("DCIM/100TEST/IMG_0001.JPG", 1000);
    Put("DCIM/100TEST/IMG_0002.JPG", 2000);
    Put("DCIM/100TEST/IMG_0002.CR2", 3000);
    Put("DCIM/100TEST/readme.txt", 10);
    const QByteArray newest = Put("DCIM/101TEST/IMG_0003.jpg", 200000);
    std::unique_ptr<TZephDLL> lib = Open();

    EXPECT_EQ(lib->GetPropPicCount(), 3) << "JPEG pictures only; the RAW file and the text stay out";
    // Picture 2 in folder-then-name order is IMG_0002.JPG; the lower-case .jpg in 101TEST still
    // counts.
    lib->SetPropCurrentPicture(2);
    EXPECT_EQ(lib->GetPropFileName(), "IMG_0002.JPG");
    EXPECT_EQ(lib->GetPropPicSize(), 2000);

    std::vector<int> received;
    lib->OnProgress = [&](void*, int got, int other) {
        received.push_back(got);
        EXPECT_EQ(other, newest.size());
    };
    // -1 fetches the newest, IMG_0003.jpg in the later folder, and the buffer is left rewound to
    // position 0.
    lib->DownloadPicture(-1);
    EXPECT_EQ(lib->CameraFileName, "IMG_0003.jpg");
    EXPECT_EQ(lib->PictureData.data(), newest);
    EXPECT_EQ(lib->PictureData.pos(), 0);
    // 200000 bytes in 64 KiB blocks gives at least three reports.
    ASSERT_GE(received.size(), 3u) << "one step per 64 KiB block";
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.back(), newest.size());

    EXPECT_GT(lib->GetRemainCount(), 0) << "estimated from the free space of the disk";
}

TEST_F(DirectoryCamera, ACancelledTransferFailsInsteadOfGivingAShortPicture)
{
    const QByteArray old = Put("DCIM/100TEST/IMG_0001.JPG", 1000);
    Put("DCIM/100TEST/IMG_0002.JPG", 400000);
    std::unique_ptr<TZephDLL> lib = Open();
    // Downloads picture 1 first so the buffer holds a known older picture.
    lib->DownloadPicture(1);
    ASSERT_EQ(lib->PictureData.data(), old);
    // Any report short of the full 400000 bytes asks for cancellation.
    lib->OnProgress = [&](void*, int got, int) {
        if (got < 400000)
            m_camera->RequestCancel();
    };
    // This camera ends a cancelled transfer with success and part of the file.
    EXPECT_THROW(lib->DownloadPicture(-1), EZephError);
    EXPECT_EQ(lib->PictureData.data(), old);
    EXPECT_EQ(lib->CameraFileName, "IMG_0001.JPG");
}

TEST_F(DirectoryCamera, ErasesTheNewestAndThenTheWholeCard)
{
    Put("DCIM/100TEST/IMG_0001.JPG", 100);
    Put("DCIM/100TEST/IMG_0002.JPG", 100);
    Put("DCIM/100TEST/IMG_0002.NEF", 100);
    Put("DCIM/101TEST/IMG_0003.JPG", 100);
    Put("DCIM/101TEST/CLIP_0001.MOV", 100);
    std::unique_ptr<TZephDLL> lib = Open();
    ASSERT_EQ(lib->GetPropPicCount(), 3);
    // The first erase takes IMG_0003.JPG in 101TEST; the MOV beside it is not a counted picture.
    lib->EraseLast();
    EXPECT_FALSE(QFile::exists(Card("DCIM/101TEST/IMG_0003.JPG")));
    EXPECT_EQ(lib->GetPropPicCount(), 2);
    lib->EraseLast();
    EXPECT_FALSE(QFile::exists(Card("DCIM/100TEST/IMG_0002.JPG")));
    EXPECT_FALSE(QFile::exists(Card("DCIM/100TEST/IMG_0002.NEF"))) << "the RAW twin goes with its JPEG";
    EXPECT_TRUE(QFile::exists(Card("DCIM/100TEST/IMG_0001.JPG")));

    // EraseAll clears every file, the MOV and the NEF included, not only the counted JPEGs.
    lib->EraseAll();
    EXPECT_EQ(lib->GetPropPicCount(), 0);
    EXPECT_TRUE(QDir(Card("DCIM/100TEST")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(Card("DCIM/101TEST")).entryList(QDir::Files).isEmpty()) << "the whole card, not only pictures";
}

TEST_F(DirectoryCamera, WhatThisCameraCannotDoFailsOrIsSkipped)
{
    Put("DCIM/100TEST/IMG_0001.JPG", 100);
    std::unique_ptr<TZephDLL> lib = Open();
    // This camera cannot capture, so Capture is refused, while settings and the LCD mode are
    // skipped without raising.
    EXPECT_THROW(lib->Capture(0), EZephError) << "no capture";
    EXPECT_NO_THROW(lib->SetPropIsoSpeed(2)) << "no settings at all: skipped";
    EXPECT_NO_THROW(lib->SetLcdMode(2));
    EXPECT_FALSE(m_camera->HasLivePreview());
    lib->DisConnect();
    // After DisConnect, picture calls are refused.
    EXPECT_THROW(lib->GetPropPicCount(), EZephError);
}

} // namespace
} // namespace lumivo::camera
