// The libgphoto2 camera library with real libgphoto2 on its virtual PTP camera: capture, settings, the card.
#include "camera/core/GPhotoCamera.h"
#include "camera/core/ZephDLL.h"
#include "tests/camera/VirtualPtp.h"

#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

using test::TVirtualPtp;

// Opened: Builds a GPhotoCamera over the system libgphoto2 calls, aimed at the virtual PTP target.
// It keeps a raw pointer for reading settings directly, then hands ownership to a TZephDLL and
// connects. ptp is declared first, so it is built before lib and destroyed after it; camera stays
// valid only while lib owns the library.
struct Opened {
    TVirtualPtp ptp;
    GPhotoCamera* camera = nullptr;
    std::unique_ptr<TZephDLL> lib;

    Opened()
    {
        auto library = std::make_unique<GPhotoCamera>(SystemGPhotoCalls(), TVirtualPtp::Target());
        camera = library.get();
        lib = std::make_unique<TZephDLL>(std::move(library));
        // EXPECT rather than ASSERT: a wrong camera count is reported, but Connect is still
        // attempted.
        EXPECT_EQ(lib->GetCameraCount(), 1);
        lib->Connect();
    }
};

TEST(VirtualPtpCamera, CapturesAndDownloadsTheCamerasFileUnchanged)
{
    LUMIVO_SKIP_WITHOUT_VIRTUAL_PTP();
    Opened o;
    EXPECT_EQ(o.lib->GetRemainCount(), 150) << "the camera's own count of free pictures";
    // The count is read before and after the capture because the card may already hold pictures;
    // after must be at least one and never below before.
    const int before = o.lib->GetPropPicCount();
    o.lib->Capture(0);
    const int after = o.lib->GetPropPicCount();
    ASSERT_GE(after, 1);
    EXPECT_GE(after, before);
    int progressCalls = 0;
    // OnProgress is set before the download so that every progress report during it is counted.
    o.lib->OnProgress = [&](void*, int, int) { ++progressCalls; };
    o.lib->DownloadPicture(-1);
    EXPECT_TRUE(o.lib->CameraFileName.endsWith(".JPG")) << o.lib->CameraFileName.constData();
    EXPECT_EQ(o.lib->PictureData.data(), TVirtualPtp::CardPicture());
    EXPECT_GE(progressCalls, 1);
}

TEST(VirtualPtpCamera, SettingsAreReadBackFromTheCamera)
{
    LUMIVO_SKIP_WITHOUT_VIRTUAL_PTP();
    Opened o;
    // Aperture 56 with ApertureScale 10 is 56 / 10 = 5.6, so the camera must report "f/5.6".
    o.lib->SetExposureProp({1, 56, 10, 8000, 0});
    TExposureProp read;
    o.lib->GetExposureProp(read);
    EXPECT_EQ(read.Aperture, 56);
    EXPECT_EQ(read.ApertureScale, 10);
    EXPECT_EQ(o.camera->Setting("f-number"), "f/5.6");
    // This camera steps in half stops: the nearest step is taken.
    const std::pair<int, double> bias[] = {{-7, -0.5}, {10, 1.0}, {-13, -1.5}, {20, 2.0}};
    // Tenths of a stop go in and half stops come out: -7 tenths is -0.7 and the nearest step is
    // -0.5; -13 is -1.3, read back as -1.5; 10 and 20 fall exactly on 1.0 and 2.0.
    for (const auto& [tenths, stops] : bias) {
        o.lib->SetPropExpoBias(tenths);
        const std::optional<QString> label = o.camera->Setting("exposurecompensation");
        ASSERT_TRUE(label.has_value());
        EXPECT_DOUBLE_EQ(label->toDouble(), stops) << tenths;
    }
    // Settings this camera lacks are skipped, not failures.
    EXPECT_NO_THROW(o.lib->SetPropIsoSpeed(2));
    EXPECT_NO_THROW(o.lib->SetPropWhiteBalance(255));
    EXPECT_NO_THROW(o.lib->SetPropFlash(2));
    EXPECT_NO_THROW(o.lib->SetPropResolution(14));
}

TEST(VirtualPtpCamera, ACaptureToMemoryIsThePictureAndTheCardCanBeErased)
{
    LUMIVO_SKIP_WITHOUT_VIRTUAL_PTP();
    Opened o;
    TCaptureProp record;
    // Reading the record first and changing only Mode keeps the other capture fields as the camera
    // reported them; the second read confirms that Mode 2 held.
    o.lib->GetCaptureProp(record);
    record.Mode = 2;
    o.lib->SetCaptureProp(record);
    TCaptureProp back;
    o.lib->GetCaptureProp(back);
    EXPECT_EQ(back.Mode, 2);
    o.lib->Capture(0);
    // After the capture in Mode 2, picture 1's size and bytes must both equal the card picture.
    o.lib->SetPropCurrentPicture(1);
    EXPECT_EQ(o.lib->GetPropPicSize(), TVirtualPtp::CardPicture().size());
    o.lib->DownloadPicture(-1);
    EXPECT_EQ(o.lib->PictureData.data(), TVirtualPtp::CardPicture());

    // With Mode back at 1, EraseAll must leave no pictures counted; DisConnect then ends the
    // session before Opened is destroyed.
    record.Mode = 1;
    o.lib->SetCaptureProp(record);
    o.lib->EraseAll();
    EXPECT_EQ(o.lib->GetPropPicCount(), 0);
    o.lib->DisConnect();
}

} // namespace
} // namespace lumivo::camera
