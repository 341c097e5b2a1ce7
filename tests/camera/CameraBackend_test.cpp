#include "camera/core/CameraBackend.h"
#include "camera/core/VirtualCamera.h"

#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

TEST(CameraBackend, OwnOptionsAreTakenOutAndTheRestKeepsItsOrder)
{
    struct Case {
        QStringList args;
        QStringList rest;
        QString camera;
        bool hasMessage;
        int message;
        QString video;
        bool autoSave = false;
    };
    const Case cases[] = {
        {{"lumivo", "--camera", "virtual"}, {"lumivo"}, "virtual", false, 0, ""},
        {{"lumivo", "DEBUG", "--camera", "virtual", "pic.jpg"}, {"lumivo", "DEBUG", "pic.jpg"}, "virtual", false, 0, ""},
        {{"lumivo", "--post-message", "40002"}, {"lumivo"}, "", true, 40002, ""},
        {{"lumivo", "--camera=virtual", "--post-message=40002", "-NOCAMERA"}, {"lumivo", "-NOCAMERA"}, "virtual", true, 40002, ""},
        {{"lumivo", "pic.jpg"}, {"lumivo", "pic.jpg"}, "", false, 0, ""},
        {{"lumivo", "--video", "virtual:uvc", "--video=none", "pic.jpg"}, {"lumivo", "pic.jpg"}, "", false, 0, "none"},
        {{"lumivo", "--auto-save", "-NOCAMERA", "pic.jpg"}, {"lumivo", "-NOCAMERA", "pic.jpg"}, "", false, 0, "", true},
        {{"lumivo", "--camera", "gphoto2", "--camera-port", "usb:001,004", "--camera-model=Fake Camera", "x.jpg"},
         {"lumivo", "x.jpg"}, "gphoto2", false, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args = c.args;
        const TOwnOptions own = TakeOwnOptions(args);
        EXPECT_EQ(args, c.rest);
        EXPECT_EQ(own.Camera, c.camera);
        EXPECT_EQ(own.HasPostMessage, c.hasMessage);
        EXPECT_EQ(own.PostMessage, c.message);
        EXPECT_EQ(own.Video, c.video);
        EXPECT_EQ(own.AutoSave, c.autoSave);
    }
    EXPECT_EQ(DefaultCameraName(), "gphoto2");
    qputenv("LUMIVO_CAMERA_PORT", "usb:009,009");
    const TGPhotoTarget target = DefaultCameraTarget();
    qunsetenv("LUMIVO_CAMERA_PORT");
    EXPECT_EQ(target.Port, "usb:001,004") << "the command line beats the environment";
    EXPECT_EQ(target.Model, "Fake Camera");
}

TEST(CameraBackend, MalformedOwnOptionsAreRefusedWithoutTouchingTheList)
{
    for (const QStringList& bad : {QStringList{"lumivo", "--camera"}, QStringList{"lumivo", "--post-message", "x"},
                                   QStringList{"lumivo", "--video"}, QStringList{"lumivo", "--camera-port"}}) {
        QStringList args = bad;
        EXPECT_THROW(TakeOwnOptions(args), lumivo::Error);
        EXPECT_EQ(args, bad);
    }
}

TEST(CameraBackend, BackendsByName)
{
    qputenv("LUMIVO_VIRTUAL_CAMERA", "cameras=3");
    auto library = CreateCameraLibrary("Virtual", [] { return 7; });
    qunsetenv("LUMIVO_VIRTUAL_CAMERA");
    ASSERT_NE(dynamic_cast<VirtualCamera*>(library.get()), nullptr);
    library->InitControl();
    EXPECT_EQ(library->GetPropCameraCount(), 3);
    library->Connect(0);
    EXPECT_EQ(library->GetPropOpticalZoom(0), 71);
    library->SetPropOpticalZoom(0, 400);
    EXPECT_EQ(library->GetPropOpticalZoom(0), 356) << "the K-210W's zoom range";
    EXPECT_NE(dynamic_cast<GPhotoCamera*>(CreateCameraLibrary("gphoto2").get()), nullptr);
    EXPECT_NE(dynamic_cast<GPhotoCamera*>(CreateCameraLibrary("").get()), nullptr) << "real cameras unless told otherwise";
    EXPECT_THROW(CreateCameraLibrary("gphoto"), EZephError);
}

} // namespace
} // namespace lumivo::camera
