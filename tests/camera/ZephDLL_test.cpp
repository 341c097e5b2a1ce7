/*
 * Tests TZephDLL, the wrapper over a camera library, by giving it a VirtualCamera and comparing
 * the calls that camera records as text such as "Connect(0)". Rig builds the camera, keeps a raw
 * pointer to it, hands ownership to the wrapper, then connects and sets a small resolution. Each
 * test drives the wrapper and reads the call record, the card or the wrapper's PictureData and
 * CameraFileName. The tests cover the camera number 0 in every call, picture selection, progress
 * reports, which failures are rewrapped as "Error setting property" and which pass through, and
 * that a failed download leaves the earlier picture in place.
 */
#include "camera/core/VirtualCamera.h"
#include "camera/core/ZephDLL.h"

#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

// A wrapper over a connected virtual camera; the test keeps a pointer to read its call record.
struct Rig {
    // Non-owning pointer into the camera that dll owns; it is valid only while dll lives, and
    // tests use it to read and clear the call record.
    VirtualCamera* camera = nullptr;
    std::unique_ptr<TZephDLL> dll;

    explicit Rig(TVirtualCameraConfig config = {})
    {
        // The pointer is taken before the move, because the unique_ptr is empty once it has been
        // moved into the wrapper.
        auto owned = std::make_unique<VirtualCamera>(config);
        camera = owned.get();
        dll = std::make_unique<TZephDLL>(std::move(owned));
        // Connect and the resolution call are recorded as well, so tests that compare whole call
        // lists clear the record first or check positions in it.
        dll->Connect();
        dll->SetPropResolution(5); // SQ2 on the K-120: small pictures keep the tests quick
    }

    void Shoot(int pictures)
    {
        // Each capture adds one picture to the card, so Shoot(5) leaves pictures numbered 1 to 5.
        for (int i = 0; i < pictures; ++i)
            dll->Capture(0);
    }
};

TEST(ZephDLL, ConstructionInitialisesTheLibraryOnceAndEveryCallAddressesCameraZero)
{
    auto owned = std::make_unique<VirtualCamera>();
    VirtualCamera* camera = owned.get();
    TZephDLL dll(std::move(owned));
    EXPECT_EQ(dll.Camera, 0);
    // Before Connect the record already holds exactly one InitControl, so initialisation happens
    // in the constructor and only once.
    EXPECT_EQ(camera->CallTexts(), QStringList{"InitControl()"});
    dll.Connect();
    dll.SetPropFocusMode(3);
    dll.SetLcdMode(2);
    EXPECT_EQ(camera->CallTexts(),
              (QStringList{"InitControl()", "Connect(0)", "SetPropFocusMode(0, 3)", "SetLcdMode(0, 2)"}));
}

TEST(ZephDLL, AFailingInitialisationPropagatesOutOfTheConstructor)
{
    TVirtualCameraConfig config;
    config.InitFails = true;
    // The library's own error type leaves the constructor as it is, so no half-built wrapper is
    // left behind.
    EXPECT_THROW(TZephDLL(std::make_unique<VirtualCamera>(config)), EZephError);
}

TEST(ZephDLL, DownloadPictureChoosesTheNewestForMinusOneAndNumbersBeyondTheCount)
{
    struct Case {
        int number;
        int selected;
    };
    // With five pictures, -1 and 7 both select 5, the newest; 1, 3 and 5 select themselves.
    // Example: number 7 with count 5 gives SetPropCurrentPicture(0, 5).
    const Case cases[] = {{-1, 5}, {7, 5}, {3, 3}, {5, 5}, {1, 1}};
    Rig rig;
    rig.Shoot(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        rig.camera->ClearCalls();
        rig.dll->DownloadPicture(c.number);
        const QStringList calls = rig.camera->CallTexts();
        // At least five calls: the count, the selection, the size, the transfer, and the file name
        // read last.
        ASSERT_GE(calls.size(), 5);
        EXPECT_EQ(calls[0], "GetPropPicCount(0)");
        EXPECT_EQ(calls[1], QStringLiteral("SetPropCurrentPicture(0, %1)").arg(c.selected));
        EXPECT_EQ(calls[2], "GetPropPicSize(0)");
        EXPECT_TRUE(calls[3].startsWith("GetPicture(0, "));
        EXPECT_EQ(calls.last(), "GetPropFileName(0)");
        // The card is indexed from 0 while picture numbers start at 1, hence selected - 1.
        const auto& file = rig.camera->Card()[static_cast<size_t>(c.selected - 1)];
        EXPECT_EQ(rig.dll->CameraFileName, file.Name);
        EXPECT_EQ(rig.dll->PictureData.data(), file.Bytes);
        // The buffer is rewound after the download, so a reader starts at its first byte.
        EXPECT_EQ(rig.dll->PictureData.pos(), 0);
    }
    // The last case downloads picture 1, so its name is the one that remains.
    EXPECT_EQ(rig.dll->CameraFileName, "P1010001.JPG");
}

TEST(ZephDLL, TransferReportsProgressThroughOnProgressAndCompletesWithoutIt)
{
    Rig rig;
    rig.Shoot(1);
    // With no OnProgress set the transfer still finishes and fills PictureData with the whole
    // picture.
    rig.dll->DownloadPicture(-1); // no OnProgress set
    const qint64 size = rig.camera->Card()[0].Bytes.size();
    EXPECT_EQ(rig.dll->PictureData.size(), size);
    EXPECT_EQ(rig.dll->PictureData.pos(), 0);

    std::vector<int> received;
    bool senderNull = true;
    // Each report must carry a null sender and the full picture size as its third argument; the
    // second argument is the running byte count.
    rig.dll->OnProgress = [&](void* sender, int got, int other) {
        senderNull = senderNull && sender == nullptr;
        received.push_back(got);
        EXPECT_EQ(other, size);
    };
    rig.camera->SetSlowTransfer(true); // smaller chunks, more reports
    rig.dll->DownloadPicture(-1);
    ASSERT_GE(received.size(), 2u);
    // The counts never go down and the last one equals the full size.
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.back(), size);
    EXPECT_TRUE(senderNull);
}

TEST(ZephDLL, EveryGuardedOperationRaisesErrorSettingProperty)
{
    struct Case {
        const char* library;
        std::function<void(TZephDLL&)> call;
    };
    // Each case pairs the library call that FailCall makes fail with a wrapper method that reaches
    // it.
    const std::vector<Case> cases = {
        {"SetPropCurrentPicture", [](TZephDLL& d) { d.SetPropCurrentPicture(1); }},
        {"SetPropOpticalZoom", [](TZephDLL& d) { d.SetPropOpticalZoom(100); }},
        {"SetPropFocusMode", [](TZephDLL& d) { d.SetPropFocusMode(2); }},
        {"SetPropFlash", [](TZephDLL& d) { d.SetPropFlash(0); }},
        {"SetPropResolution", [](TZephDLL& d) { d.SetPropResolution(14); }},
        {"SetPropWhiteBalance", [](TZephDLL& d) { d.SetPropWhiteBalance(0); }},
        {"SetPropExpoBias", [](TZephDLL& d) { d.SetPropExpoBias(3); }},
        {"SetPropMetering", [](TZephDLL& d) { d.SetPropMetering(5); }},
        {"SetPropIsoSpeed", [](TZephDLL& d) { d.SetPropIsoSpeed(0); }},
        {"SetPropFocusPosition", [](TZephDLL& d) { d.SetPropFocusPosition(121); }},
        {"SetLcdMode", [](TZephDLL& d) { d.SetLcdMode(2); }},
        {"GetExposureProp", [](TZephDLL& d) { TExposureProp p; d.GetExposureProp(p); }},
        {"SetExposureProp", [](TZephDLL& d) { d.SetExposureProp(TExposureProp{1, 28, 10, 8000, 0}); }},
        {"GetCaptureProp", [](TZephDLL& d) { TCaptureProp p; d.GetCaptureProp(p); }},
        {"SetCaptureProp", [](TZephDLL& d) { d.SetCaptureProp(TCaptureProp{}); }},
    };
    Rig rig;
    rig.Shoot(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // The call succeeds first, so the error seen afterwards can only come from FailCall.
        EXPECT_NO_THROW(c.call(*rig.dll));
        rig.camera->FailCall(QString::fromLatin1(c.library));
        try {
            c.call(*rig.dll);
            ADD_FAILURE() << "no error raised";
        } catch (const EZephError&) {
            ADD_FAILURE() << "the library's own failure passed through";
        } catch (const lumivo::Error& e) {
            EXPECT_EQ(e.text(), "Error setting property");
        }
        // Failures are cleared so that the next case starts with a camera that answers every call.
        rig.camera->ClearFailures();
    }
}

TEST(ZephDLL, UnguardedOperationsPassTheLibrarysOwnFailure)
{
    Rig rig;
    // GetPropPicCount is not guarded, so the library's own message reaches the caller.
    rig.camera->FailCall("GetPropPicCount");
    try {
        rig.dll->GetPropPicCount();
        ADD_FAILURE() << "no error raised";
    } catch (const EZephError& e) {
        EXPECT_EQ(e.text(), "Camera refused GetPropPicCount");
    }
}

TEST(ZephDLL, AFailedDownloadKeepsThePreviousPictureAndName)
{
    Rig rig;
    rig.Shoot(2);
    // Picture 1 sets the name P1010001.JPG and the bytes kept in before.
    rig.dll->DownloadPicture(1);
    const QByteArray before = rig.dll->PictureData.data();
    // Failing the transfer, the name read or the selection must each leave name and bytes as they
    // were, so the wrapper updates them only after every step succeeds.
    for (const char* failing : {"GetPicture", "GetPropFileName", "SetPropCurrentPicture"}) {
        SCOPED_TRACE(failing);
        rig.camera->FailCall(QString::fromLatin1(failing));
        EXPECT_ANY_THROW(rig.dll->DownloadPicture(-1));
        rig.camera->ClearFailures();
        EXPECT_EQ(rig.dll->CameraFileName, "P1010001.JPG");
        EXPECT_EQ(rig.dll->PictureData.data(), before);
    }
}

TEST(ZephDLL, RecordsPassThroughExactly)
{
    Rig rig;
    rig.dll->SetExposureProp(TExposureProp{1, 28, 10, 8000, 0});
    // The fields are sent in order after the camera number 0.
    EXPECT_EQ(rig.camera->CallTexts().last(), "SetExposureProp(0, 1, 28, 10, 8000, 0)");
    TExposureProp read;
    rig.dll->GetExposureProp(read);
    EXPECT_EQ(read.Mode, 1);
    EXPECT_EQ(read.Aperture, 28);
    EXPECT_EQ(read.ShutterTime, 8000);

    // All seven Values entries go through in order, checked at both ends when read back.
    TCaptureProp capture{2, {7, 6, 5, 4, 3, 2, 1}};
    rig.dll->SetCaptureProp(capture);
    EXPECT_EQ(rig.camera->CallTexts().last(), "SetCaptureProp(0, 2, 7, 6, 5, 4, 3, 2, 1)");
    TCaptureProp back;
    rig.dll->GetCaptureProp(back);
    EXPECT_EQ(back.Mode, 2);
    EXPECT_EQ(back.Values[0], 7);
    EXPECT_EQ(back.Values[6], 1);
}

} // namespace
} // namespace lumivo::camera
