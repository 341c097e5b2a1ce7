/*
 * Tests how a camera backend is chosen and built. ChooseCamera merges the parts named on the
 * command line with LUMIVO_CAMERA and LUMIVO_CAMERA_PORT. CreateCameraLibrary turns a backend name
 * into a VirtualCamera or a GPhotoCamera. The environment is process-wide, so each test sets only
 * what it needs and puts back or clears what it changed.
 */
#include "camera/core/CameraBackend.h"
#include "camera/core/VirtualCamera.h"

#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

// What the command line names wins; each part it leaves empty comes from the environment, the backend last
// from libgphoto2.
TEST(CameraBackend, ChoiceTakesTheNamedPartsThenTheEnvironment)
{
    struct Case {
        const char* Where;
        QString Backend, Port, Model;          // named on the command line
        const char* EnvBackend;                // nullptr: not set
        const char* EnvPort;
        QString WantBackend, WantPort, WantModel;
    };
    const Case cases[] = {
        {"nothing anywhere", "", "", "", nullptr, nullptr, "gphoto2", "", ""},
        {"environment only", "", "", "", "virtual", "usb:009,009", "virtual", "usb:009,009", ""},
        {"command line over environment", "gphoto2", "usb:001,004", "Fake Camera", "virtual", "usb:009,009",
         "gphoto2", "usb:001,004", "Fake Camera"},
        {"a model named, the port from the environment", "", "", "Fake Camera", nullptr, "usb:009,009", "gphoto2",
         "usb:009,009", "Fake Camera"},
    };
    // The caller's LUMIVO_CAMERA is saved here and restored after the loop; the port variable is
    // only unset at the end, since no saved value exists for it.
    const QByteArray testBackend = qgetenv("LUMIVO_CAMERA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where);
        // All three variables are cleared at the start of each round, so a case never sees what
        // the previous case set. LUMIVO_CAMERA_MODEL is cleared even though no case sets it.
        qunsetenv("LUMIVO_CAMERA");
        qunsetenv("LUMIVO_CAMERA_PORT");
        qunsetenv("LUMIVO_CAMERA_MODEL");
        if (c.EnvBackend)
            qputenv("LUMIVO_CAMERA", c.EnvBackend);
        if (c.EnvPort)
            qputenv("LUMIVO_CAMERA_PORT", c.EnvPort);
        const TCameraChoice choice = ChooseCamera(c.Backend, c.Port, c.Model);
        EXPECT_EQ(choice.Backend, c.WantBackend);
        EXPECT_EQ(choice.Target.Port, c.WantPort);
        EXPECT_EQ(choice.Target.Model, c.WantModel);
        // The expected default is the case's environment backend, or gphoto2 when none is set,
        // whatever command-line parts ChooseCamera was just given.
        EXPECT_EQ(DefaultCameraName(), c.EnvBackend ? QString::fromLatin1(c.EnvBackend) : QStringLiteral("gphoto2"))
            << "the choice is a value: nothing named before stays behind";
    }
    qputenv("LUMIVO_CAMERA", testBackend);
    qunsetenv("LUMIVO_CAMERA_PORT");
}

TEST(CameraBackend, BackendsByName)
{
    // The test unsets the option right after CreateCameraLibrary yet still expects three cameras,
    // so the option string must be read when the library is made.
    qputenv("LUMIVO_VIRTUAL_CAMERA", "cameras=3");
    // The capitalised name "Virtual" still yields a VirtualCamera. The callback returns 7, and the
    // zoom values expected below match type 7's ZoomMin of 71 and ZoomMax of 356 in the model
    // table, so the 400 that is set reads back as 356.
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
    // An empty name means gphoto2.
    EXPECT_NE(dynamic_cast<GPhotoCamera*>(CreateCameraLibrary("").get()), nullptr) << "real cameras unless told otherwise";
    // The near-miss name "gphoto" is not matched loosely. It throws EZephError instead of falling
    // back to gphoto2.
    EXPECT_THROW(CreateCameraLibrary("gphoto"), EZephError);
}

} // namespace
} // namespace lumivo::camera
