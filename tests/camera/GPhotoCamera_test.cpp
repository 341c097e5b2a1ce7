// The libgphoto2 camera library against a scripted camera in place of the libgphoto2 calls.
#include "camera/core/GPhotoCamera.h"
#include "camera/core/GPhotoSettings.h"
#include "camera/core/ZephDLL.h"
#include "tests/camera/GPhotoFake.h"

#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

using test::TFakeEvent;
using test::TFakeWidget;
using test::TScriptedCamera;

// Fills size bytes with seed, seed+7, seed+14 and so on, wrapping in a char, so Bytes(4, 1) gives
// 1, 8, 15, 22; different seeds give files the tests can tell apart by content.
QByteArray Bytes(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

// Pairs a scripted fake with a GPhotoCamera built on its call table; camera is declared after
// fake, so it is destroyed first and never outlives the fake it was built on.
struct Rig {
    TScriptedCamera fake;
    std::unique_ptr<GPhotoCamera> camera;
    // The lambda handed to the camera reads this through the Rig each time it is called, so a test
    // can set it after construction, as the long white-balance test does before connecting.
    int cameraType = 0;

    explicit Rig(TGPhotoTarget target = {})
    {
        // One storage by default, reporting both free images (120) and free kilobytes (500000);
        // the remaining-count test adds a second one and clears these fields to reach the later
        // fallbacks.
        fake.Storages.resize(1);
        fake.Storages[0].fields = static_cast<CameraStorageInfoFields>(GP_STORAGEINFO_FREESPACEIMAGES | GP_STORAGEINFO_FREESPACEKBYTES);
        fake.Storages[0].freeimages = 120;
        fake.Storages[0].freekbytes = 500000;
        camera = std::make_unique<GPhotoCamera>(fake.Table(), target, [this] { return cameraType; });
    }
    void Connect()
    {
        // Initialisation must come before Connect; Calls is cleared after both, so CountOf in a
        // test sees only the calls made by its own steps.
        camera->InitControl();
        camera->Connect(0);
        fake.Calls.clear();
    }
};

TEST(GPhotoSettings, LabelsAreReadInTheCamerasUnits)
{
    // ApertureTenths gives the f-number times ten: f/5.6 is 56, and a comma decimal, an upper-case
    // F or a bare number read the same way; a label with no number gives no value.
    EXPECT_EQ(gphoto::ApertureTenths("f/5.6"), 56);
    EXPECT_EQ(gphoto::ApertureTenths("f/5,6"), 56);
    EXPECT_EQ(gphoto::ApertureTenths("F22"), 220);
    EXPECT_EQ(gphoto::ApertureTenths("2.8"), 28);
    EXPECT_EQ(gphoto::ApertureTenths("auto"), std::nullopt);
    // Shutter labels become microseconds: 1/125 is 1000000/125 = 8000, a bare 30 or a trailing s
    // or double quote means seconds, 1/3 truncates to 333333, and bulb or a zero denominator give
    // no value.
    struct { const char* label; std::optional<int> us; } shutter[] = {
        {"1/125", 8000}, {"1/4000", 250}, {"0.0100s", 10000}, {"30", 30000000}, {"2.5s", 2500000},
        {"13\"", 13000000}, {"1/3", 333333}, {"bulb", std::nullopt}, {"1/0", std::nullopt}};
    for (const auto& c : shutter)
        EXPECT_EQ(gphoto::ShutterMicroseconds(c.label), c.us) << c.label;
    // Bias labels become stops, with a mixed fraction such as +1 1/3 read as 4/3 and a comma taken
    // as the decimal point.
    struct { const char* label; std::optional<double> stops; } bias[] = {
        {"-1.666", -1.666}, {"+0.3", 0.3}, {"0", 0.0}, {"+1 1/3", 4.0 / 3}, {"-2/3", -2.0 / 3}, {"-1,5", -1.5}, {"x", std::nullopt}};
    for (const auto& c : bias) {
        const std::optional<double> got = gphoto::ExposureStops(c.label);
        // ASSERT ends the test when only one side has a value, so the dereferences below never
        // touch an empty optional.
        ASSERT_EQ(got.has_value(), c.stops.has_value()) << c.label;
        if (got) {
            EXPECT_NEAR(*got, *c.stops, 1e-9) << c.label;
        }
    }
}

TEST(GPhotoSettings, ChoicesAreFoundByMeaningNotByPosition)
{
    // Each Choice helper returns an index into the camera's own list, found by what the label
    // means; Auto sits second here, so ISO code 0 maps to index 1 and code 2 (200) to index 3.
    const QStringList iso{"100", "Auto", "400", "200", "3200"};
    EXPECT_EQ(gphoto::IsoChoice(iso, 0), 1);
    EXPECT_EQ(gphoto::IsoChoice(iso, 2), 3);
    // When the exact speed is absent the nearest wins: for code 3, meaning 400, the 320 choice is
    // closer than 125.
    EXPECT_EQ(gphoto::IsoChoice({"ISO 125", "ISO 320"}, 3), 1) << "nearest speed when 400 is missing";
    const QStringList wb{"Manual", "Automatic", "Daylight", "Fluorescent", "Tungsten", "Cloudy", "Shade"};
    // The same code can mean different light on the two lists: 3 is Fluorescent on the short one
    // and Tungsten on the long one; 9 on the long list falls to Tungsten, and an unknown code
    // gives -1.
    struct { int code; bool longList; int choice; } wbCases[] = {
        {0, false, 1}, {1, false, 2}, {2, false, 4}, {3, false, 3}, {255, false, 5},
        {3, true, 4}, {5, true, 3}, {8, true, 6}, {9, true, 4}, {42, true, -1}};
    for (const auto& c : wbCases)
        EXPECT_EQ(gphoto::WhiteBalanceChoice(wb, c.code, c.longList), c.choice) << c.code << " long " << c.longList;
    const QStringList flash{"Red-eye automatic", "Automatic Flash", "Flash off", "Fill flash"};
    // Flash code 0 picks Automatic, 1 Fill, 2 Off and 3 Red-eye, wherever those labels sit in the
    // list.
    EXPECT_EQ(gphoto::FlashChoice(flash, 0), 1);
    EXPECT_EQ(gphoto::FlashChoice(flash, 1), 3);
    EXPECT_EQ(gphoto::FlashChoice(flash, 2), 2);
    EXPECT_EQ(gphoto::FlashChoice(flash, 3), 0);
    // FlashModeOf undoes FlashChoice, so each mode read back from the label it picked is the mode
    // that was set.
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(gphoto::FlashModeOf(flash[gphoto::FlashChoice(flash, mode)]), mode);
    // Metering code 5 picks Matrix and 3 picks Spot, each found by label in any order.
    EXPECT_EQ(gphoto::MeteringChoice({"Spot", "Center Weighted", "Multi Spot", "Matrix"}, 5), 3);
    EXPECT_EQ(gphoto::MeteringChoice({"Spot", "Center Weighted", "Multi Spot", "Matrix"}, 3), 0);
    // Focus code 2 picks single autofocus, 1 Macro and 3 Manual.
    EXPECT_EQ(gphoto::FocusModeChoice({"Manual", "AF-S", "Macro", "AF-C"}, 2), 1);
    EXPECT_EQ(gphoto::FocusModeChoice({"Manual", "AF-S", "Macro", "AF-C"}, 1), 2);
    EXPECT_EQ(gphoto::FocusModeChoice({"Manual", "AF-S", "Macro", "AF-C"}, 3), 0);
    const QStringList quality{"NEF (Raw)", "JPEG Basic", "JPEG Fine", "NEF+Fine", "JPEG Normal"};
    // Quality code 0 takes JPEG Fine, the best JPEG, passing over both RAW labels; 1 takes Normal
    // and 3 Basic.
    EXPECT_EQ(gphoto::QualityChoice(quality, 0), 2) << "SHQ takes the best JPEG, never RAW";
    EXPECT_EQ(gphoto::QualityChoice(quality, 1), 4);
    EXPECT_EQ(gphoto::QualityChoice(quality, 3), 1);
    // Code 4 asks for TIFF: without one it falls back as code 0 does, and when a TIFF label exists
    // it is picked.
    EXPECT_EQ(gphoto::QualityChoice(quality, 4), 2) << "TIFF without a TIFF choice falls back to the best JPEG";
    EXPECT_EQ(gphoto::QualityChoice({"JPEG Fine", "TIFF (RGB)"}, 4), 1);
    const QStringList sizes{"2048x1536", "640x480", "6000x4000", "3008x2000"};
    // Size code 0 takes the largest pixel count (6000x4000, index 2), -1 the smallest (640x480),
    // and 2 takes 2048x1536.
    EXPECT_EQ(gphoto::ImageSizeChoice(sizes, 0), 2);
    EXPECT_EQ(gphoto::ImageSizeChoice(sizes, 2), 0);
    EXPECT_EQ(gphoto::ImageSizeChoice(sizes, -1), 1);
    // true selects the camera's RAM and false the memory card.
    EXPECT_EQ(gphoto::CaptureTargetChoice({"Memory card", "Internal RAM"}, true), 1);
    EXPECT_EQ(gphoto::CaptureTargetChoice({"Memory card", "Internal RAM"}, false), 0);
}

TEST(GPhotoCamera, InitialisesOnceAndRefusesALibraryWithoutDrivers)
{
    // InitControl run twice loads the abilities list only once, and picture calls before Connect
    // are refused.
    Rig rig;
    rig.camera->InitControl();
    rig.camera->InitControl();
    EXPECT_EQ(rig.fake.CountOf("AbilitiesListLoad"), 1);
    EXPECT_THROW(rig.camera->GetPropPicCount(0), EZephError) << "no camera connected yet";

    Rig empty;
    // A library with no camera drivers is refused as EZephError, while a failing libgphoto2 call
    // surfaces as EGPhotoError.
    empty.fake.NoDrivers = true;
    EXPECT_THROW(empty.camera->InitControl(), EZephError);
    Rig failing;
    failing.fake.Fail("PortInfoListLoad", GP_ERROR_LIBRARY);
    EXPECT_THROW(failing.camera->InitControl(), EGPhotoError);
    // After a failed start the camera list is not there to count.
    EXPECT_THROW(failing.camera->GetPropCameraCount(), EZephError) << "a failed start leaves nothing half made";
}

TEST(GPhotoCamera, DetectionSkipsGenericPortsAndHonoursTheTarget)
{
    Rig rig;
    // Detected holds model and port in turn: three cameras, of which the bare usb: port and the
    // disk: folder are skipped without a target, leaving one.
    rig.fake.Detected = {"Fake Camera", "usb:", "Directory Browse", "disk:/media", "Fake Camera", "usb:001,004"};
    rig.camera->InitControl();
    ASSERT_EQ(rig.camera->GetPropCameraCount(), 1);
    EXPECT_EQ(rig.camera->Detect()[0].Port, "usb:001,004");

    // A target port selects its entry even though that kind of port is skipped above.
    Rig byPort(TGPhotoTarget{"disk:/media", ""});
    byPort.fake.Detected = rig.fake.Detected;
    byPort.camera->InitControl();
    ASSERT_EQ(byPort.camera->GetPropCameraCount(), 1);
    EXPECT_EQ(byPort.camera->Detect()[0].Model, "Directory Browse");

    // With detection empty, the model on the target port is looked up directly; a port model list
    // without that port leaves no camera.
    Rig portOnly(TGPhotoTarget{"usb:001,004", ""});
    portOnly.fake.Detected.clear();
    portOnly.camera->InitControl();
    ASSERT_EQ(portOnly.camera->GetPropCameraCount(), 1) << "a port autodetection misses is asked for its model";
    EXPECT_EQ(portOnly.camera->Detect()[0].Model, "Fake Camera");
    portOnly.fake.PortModels = {"Other Camera", "usb:009,009"};
    EXPECT_EQ(portOnly.camera->GetPropCameraCount(), 0) << "nothing on that port";

    // Port and model given together count as one camera without autodetection, and Connect hands
    // the fake both by name; Calls was not cleared here, so the zero Autodetect count covers
    // InitControl too.
    Rig named(TGPhotoTarget{"usb:001,004", "Fake Camera"});
    named.fake.Detected.clear();
    named.camera->InitControl();
    EXPECT_EQ(named.camera->GetPropCameraCount(), 1);
    named.camera->Connect(0);
    EXPECT_EQ(named.fake.CountOf("Autodetect"), 0) << "a camera given by port and model is not looked for";
    EXPECT_TRUE(named.fake.Calls.contains("SetAbilities Fake Camera"));
    EXPECT_TRUE(named.fake.Calls.contains("SetPortInfo usb:001,004"));

    // No camera detected and no target: the count is 0 and Connect(0) is refused.
    Rig none;
    none.fake.Detected.clear();
    none.camera->InitControl();
    EXPECT_EQ(none.camera->GetPropCameraCount(), 0);
    EXPECT_THROW(none.camera->Connect(0), EZephError);
}

TEST(GPhotoCamera, ACameraThatCannotBeOpenedSaysWhyInCzech)
{
    // Each case gives a failing camera init result, whether the port reports as accessible, and
    // the start of the Czech message expected.
    struct Case {
        int result;
        bool accessible;
        const char* start;
    };
    // A claim failure says another program holds the camera, followed by libgphoto2's text; an I/O
    // error on an inaccessible port says access to that port is not permitted; a timeout names
    // model and port as not answering.
    const Case cases[] = {
        {GP_ERROR_IO_USB_CLAIM, true, "Fotoaparát používá jiný program (Could not claim the USB device)."},
        {GP_ERROR_IO, false, "K fotoaparátu na portu usb:001,004 nemáte oprávnění."},
        {GP_ERROR_TIMEOUT, true, "Fotoaparát Fake Camera na portu usb:001,004 neodpovídá."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Rig rig;
        rig.fake.InitResult = c.result;
        rig.fake.Accessible = c.accessible;
        rig.camera->InitControl();
        try {
            rig.camera->Connect(0);
            ADD_FAILURE() << "connected";
        } catch (const ECameraAccessError& e) {
            // Only the start is compared, so the rest of the message may vary.
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.start))) << e.text().toStdString();
        }
        // Each failure releases the camera object exactly once and leaves the camera disconnected.
        EXPECT_EQ(rig.fake.CountOf("Unref"), 1) << "the half-opened camera is released";
        EXPECT_FALSE(rig.camera->IsConnected());
    }
}

TEST(GPhotoCamera, PicturesAreWalkedInAStableOrderWithCapturesLast)
{
    Rig rig;
    // 101CAM is added before 100CAM, yet the walk below puts 100CAM first, so the order does not
    // follow insertion.
    rig.fake.Add("/DCIM/101CAM", "IMG_0001.JPG", Bytes(10, 1));
    rig.fake.Add("/DCIM/100CAM", "IMG_9998.JPG", Bytes(11, 2));
    rig.fake.Add("/DCIM/100CAM", "IMG_9999.JPG", Bytes(12, 3));
    // Only JPEG files count: the NEF and the text file stay out, leaving 3.
    rig.fake.Add("/DCIM/100CAM", "IMG_9999.NEF", Bytes(13, 4));
    rig.fake.Add("/DCIM/100CAM", "notes.txt", Bytes(3, 5));
    rig.Connect();
    ASSERT_EQ(rig.camera->GetPropPicCount(0), 3);
    const char* expected[] = {"IMG_9998.JPG", "IMG_9999.JPG", "IMG_0001.JPG"};
    for (int i = 0; i < 3; ++i) {
        // Picture numbers are 1-based; 0 and one past the count are refused below.
        rig.camera->SetPropCurrentPicture(0, i + 1);
        EXPECT_STREQ(rig.camera->GetPropFileName(0), expected[i]);
    }
    EXPECT_THROW(rig.camera->SetPropCurrentPicture(0, 4), EZephError);
    EXPECT_THROW(rig.camera->SetPropCurrentPicture(0, 0), EZephError);

    // A capture into an older folder (a camera whose numbering wrapped) is still the newest picture; its RAW
    // twin arrives first, the JPEG as an event.
    rig.fake.Captures.push_back({"/DCIM/100CAM", "IMG_0002.NEF", Bytes(40, 6)});
    // The fake's capture call returns the NEF, and the JPEG arrives afterwards through a
    // file-added event before capture complete.
    rig.fake.Events = {{GP_EVENT_FILE_ADDED, "/DCIM/100CAM", "IMG_0002.JPG"}, {GP_EVENT_CAPTURE_COMPLETE, "", ""}};
    // The JPEG is also placed on the fake card so its size can be read after the capture.
    rig.fake.Add("/DCIM/100CAM", "IMG_0002.JPG", Bytes(20, 7));
    rig.camera->Capture(0, 0);
    // The capture is numbered last (4) even though IMG_0002 in 100CAM would sort before IMG_9998,
    // and its size, 20, is the JPEG's, not the 40-byte NEF's.
    ASSERT_EQ(rig.camera->GetPropPicCount(0), 4);
    rig.camera->SetPropCurrentPicture(0, 4);
    EXPECT_STREQ(rig.camera->GetPropFileName(0), "IMG_0002.JPG");
    EXPECT_EQ(rig.camera->GetPropPicSize(0), 20);

    // Erasing the newest takes its RAW twin along and nothing else.
    rig.camera->EraseLast(0);
    EXPECT_FALSE(rig.fake.Card["/DCIM/100CAM"].contains("IMG_0002.JPG"));
    EXPECT_FALSE(rig.fake.Card["/DCIM/100CAM"].contains("IMG_0002.NEF"));
    EXPECT_TRUE(rig.fake.Card["/DCIM/100CAM"].contains("IMG_9999.NEF"));
    // After the erase the other pictures keep their order, so number 3 is again IMG_0001.JPG.
    EXPECT_EQ(rig.camera->GetPropPicCount(0), 3);
    rig.camera->SetPropCurrentPicture(0, 3);
    EXPECT_STREQ(rig.camera->GetPropFileName(0), "IMG_0001.JPG");
}

TEST(GPhotoCamera, DownloadReportsBytesAndRefusesAnyPictureThatIsNotWhole)
{
    // 4500 bytes, sent by the fake in steps; the progress callback's second argument must equal
    // this size at every report.
    const QByteArray file = Bytes(4500, 9);
    struct Case {
        const char* what;
        // cutAfter stops the fake after that many chunks and cutResult is what it then returns;
        // extra adds bytes beyond the file; cancel asks for cancellation at the second report; ok
        // says whether the download must succeed.
        std::optional<int> cutAfter;
        int cutResult;
        int extra;
        bool cancel;
        bool ok;
    };
    const Case cases[] = {
        {"whole", std::nullopt, GP_OK, 0, false, true},
        {"cut with an I/O error", 2, GP_ERROR_IO_READ, 0, false, false},
        {"cut and reported as success", 2, GP_OK, 0, false, false},
        {"longer than the file", std::nullopt, GP_OK, 10, false, false},
        {"cancelled", std::nullopt, GP_OK, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.fake.Add("/store/DCIM", "P1.JPG", file);
        rig.fake.CutAfterChunks = c.cutAfter;
        rig.fake.CutResult = c.cutResult;
        rig.fake.ExtraBytes = c.extra;
        // A pointer is kept before ownership moves into the wrapper, so the progress callback can
        // still cancel; lib is declared after rig, so it is destroyed before the fake.
        GPhotoCamera* camera = rig.camera.get();
        TZephDLL lib(std::move(rig.camera));
        lib.Connect();
        // Seeds the wrapper's buffer and name so a failed download can be shown to leave both as
        // they were.
        lib.PictureData.write("before");
        lib.CameraFileName = "OLD.JPG";
        std::vector<int> received;
        lib.OnProgress = [&](void*, int got, int other) {
            received.push_back(got);
            EXPECT_EQ(other, file.size());
            if (c.cancel && received.size() == 2)
                camera->RequestCancel();
        };
        if (c.ok) {
            // -1 downloads the newest picture, the only one here.
            lib.DownloadPicture(-1);
            EXPECT_EQ(lib.PictureData.data(), file);
            EXPECT_EQ(lib.CameraFileName, "P1.JPG");
            // Five steps of the camlib's own units become bytes of the file; the end is always reported.
            EXPECT_EQ(received, (std::vector<int>{900, 1800, 2700, 3600, 4500, 4500}));
        } else {
            EXPECT_THROW(lib.DownloadPicture(-1), EZephError);
            EXPECT_EQ(lib.PictureData.data(), "before") << "a failed transfer leaves the last picture";
            EXPECT_EQ(lib.CameraFileName, "OLD.JPG");
        }
    }
}

TEST(GPhotoCamera, SettingsGoByNameAndLabelAndSkipWhatTheCameraLacks)
{
    Rig rig;
    rig.cameraType = 6; // long white-balance list
    // Each widget gives name, type, choices and current value, then optionally a read-only flag
    // and, for ranges, the limits, such as focal length from 7.1 to 21.3.
    rig.fake.Widgets = {
        {"iso", GP_WIDGET_RADIO, {"100", "200", "400", "Auto"}, "100"},
        {"whitebalance", GP_WIDGET_RADIO, {"Automatic", "Daylight", "Tungsten", "Fluorescent", "Shade", "Cloudy"}, "Automatic"},
        {"exposurecompensation", GP_WIDGET_RADIO, {"-1", "-0.667", "-0.333", "0", "0.333", "0.667", "1"}, "0"},
        {"exposuremetermode", GP_WIDGET_MENU, {"Average", "Center Weighted", "Spot"}, "Average"},
        {"flashmode", GP_WIDGET_RADIO, {"Automatic Flash", "Flash off", "Fill flash", "Red-eye automatic"}, "Automatic Flash"},
        {"focusmode", GP_WIDGET_RADIO, {"Manual", "Automatic", "Automatic Macro"}, "Automatic"},
        {"imagesize", GP_WIDGET_RADIO, {"640x480", "2048x1536", "1024x768"}, "640x480", true},
        {"imagequality", GP_WIDGET_RADIO, {"JPEG Basic", "JPEG Normal", "JPEG Fine"}, "JPEG Basic"},
        {"focallength", GP_WIDGET_RANGE, {}, "7.1", false, 7.1f, 21.3f, 0.1f},
        {"focusdistance", GP_WIDGET_RANGE, {}, "0", false, 0, 1000, 1},
        {"viewfinder", GP_WIDGET_TOGGLE, {}, "0"},
    };
    rig.Connect();
    // Each case runs one setter through the ZephLibrary interface and names the widget and the
    // label it must leave behind.
    struct Case {
        const char* what;
        std::function<void(ZephLibrary&)> call;
        const char* widget;
        QString value;
    };
    // Bias is in tenths of a stop: -7 is -0.7, nearest -0.667, and 20 is 2 stops, past the top so
    // clamped to 1; zoom is in tenths of a millimetre, so 150 is 15 mm and 229 stops at 21.3;
    // focus 240 ends at the range's maximum 1000.
    const Case cases[] = {
        {"ISO auto", [](ZephLibrary& l) { l.SetPropIsoSpeed(0, 0); }, "iso", "Auto"},
        {"ISO 400", [](ZephLibrary& l) { l.SetPropIsoSpeed(0, 3); }, "iso", "400"},
        {"overcast", [](ZephLibrary& l) { l.SetPropWhiteBalance(0, 255); }, "whitebalance", "Cloudy"},
        {"tungsten, long list", [](ZephLibrary& l) { l.SetPropWhiteBalance(0, 3); }, "whitebalance", "Tungsten"},
        {"-2/3 stop", [](ZephLibrary& l) { l.SetPropExpoBias(0, -7); }, "exposurecompensation", "-0.667"},
        {"+2 stops, clamped", [](ZephLibrary& l) { l.SetPropExpoBias(0, 20); }, "exposurecompensation", "1"},
        {"spot", [](ZephLibrary& l) { l.SetPropMetering(0, 3); }, "exposuremetermode", "Spot"},
        {"flash off", [](ZephLibrary& l) { l.SetPropFlash(0, 2); }, "flashmode", "Flash off"},
        {"macro", [](ZephLibrary& l) { l.SetPropFocusMode(0, 1); }, "focusmode", "Automatic Macro"},
        {"manual focus", [](ZephLibrary& l) { l.SetPropFocusMode(0, 3); }, "focusmode", "Manual"},
        {"SHQ on the K-200W", [](ZephLibrary& l) { l.SetPropResolution(0, 16); }, "imagequality", "JPEG Fine"},
        {"test shot", [](ZephLibrary& l) { l.SetPropResolution(0, 1); }, "imagequality", "JPEG Basic"},
        {"zoom in tenths of a millimetre", [](ZephLibrary& l) { l.SetPropOpticalZoom(0, 150); }, "focallength", "15"},
        {"zoom beyond the lens", [](ZephLibrary& l) { l.SetPropOpticalZoom(0, 229); }, "focallength", "21.3"},
        {"focus at infinity", [](ZephLibrary& l) { l.SetPropFocusPosition(0, 240); }, "focusdistance", "1000"},
        {"live picture on", [](ZephLibrary& l) { l.SetLcdMode(0, 2); }, "viewfinder", "1"},
        {"live picture off", [](ZephLibrary& l) { l.SetLcdMode(0, 1); }, "viewfinder", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases run in order on one connected camera, so each sees the widgets as the earlier
        // cases left them.
        c.call(*rig.camera);
        EXPECT_EQ(rig.fake.Widget(c.widget)->Value, c.value);
    }
    // Zoom reads back as 213, the clamped 21.3 mm in tenths, and flash as code 2, matching the
    // Flash off label last written.
    EXPECT_EQ(rig.camera->GetPropOpticalZoom(0), 213);
    EXPECT_EQ(rig.camera->GetPropFlash(0), 2);
    // imagesize is marked read-only, and no single-widget write is issued for it.
    EXPECT_EQ(rig.fake.Widget("imagesize")->Value, "640x480") << "read-only: left alone";
    EXPECT_EQ(rig.fake.CountOf("SetSingleConfig imagesize"), 0);

    // A camera without the setting, or without a choice that fits, is not an error.
    rig.fake.Widgets.erase(rig.fake.Widgets.begin()); // no iso
    // The first widget, iso, has been removed, so the ISO setter finds nothing and returns without
    // raising.
    EXPECT_NO_THROW(rig.camera->SetPropIsoSpeed(0, 2));
    EXPECT_NO_THROW(rig.camera->SetPropWhiteBalance(0, 9)); // sunset: no such choice
    EXPECT_EQ(rig.fake.Widget("whitebalance")->Value, "Tungsten") << "sunset falls back to warm light";
}

TEST(GPhotoCamera, SettingsFallBackToTheWholeTreeAndFailuresReachTheWrapper)
{
    Rig rig;
    // The fake refuses single-widget access, so the camera works on the whole config tree, and one
    // SetConfig carries the ISO change.
    rig.fake.SingleConfig = false;
    rig.fake.Widgets = {{"iso", GP_WIDGET_RADIO, {"Auto", "100", "200"}, "Auto"}};
    GPhotoCamera* camera = rig.camera.get();
    TZephDLL lib(std::move(rig.camera));
    lib.Connect();
    // The wrapper's setter takes no camera index; code 2 picks the 200 label.
    lib.SetPropIsoSpeed(2);
    EXPECT_EQ(rig.fake.Widget("iso")->Value, "200");
    EXPECT_EQ(rig.fake.CountOf("SetConfig"), 1);

    // With tree reads failing, the wrapper turns the failure into a generic Error with a fixed
    // text, while the camera itself throws EGPhotoError carrying the libgphoto2 code and message.
    rig.fake.Fail("GetConfig", GP_ERROR_IO);
    try {
        lib.SetPropIsoSpeed(1);
        ADD_FAILURE() << "no failure";
    } catch (const lumivo::Error& e) {
        EXPECT_EQ(e.text(), "Error setting property");
    }
    try {
        camera->SetPropIsoSpeed(0, 1);
        ADD_FAILURE() << "no failure";
    } catch (const EGPhotoError& e) {
        EXPECT_EQ(e.Code(), GP_ERROR_IO);
        EXPECT_TRUE(e.text().contains("I/O problem")) << "libgphoto2's own words: " << e.text().toStdString();
    }
}

TEST(GPhotoCamera, ExposureRecordsGoToTheNearestChoicesAndAreReadBack)
{
    Rig rig;
    rig.fake.Widgets = {
        {"expprogram", GP_WIDGET_RADIO, {"M", "P", "A", "S"}, "P"},
        {"f-number", GP_WIDGET_RADIO, {"f/2.8", "f/4", "f/5.6", "f/8"}, "f/4"},
        {"shutterspeed", GP_WIDGET_RADIO, {"1/4000", "1/1000", "1/125", "1/30", "1", "30"}, "1/30"},
    };
    rig.Connect();
    // Mode 1, aperture 56 at scale 10 (f/5.6) and shutter 8000 microseconds (1/125); mode 1 writes
    // the M program.
    const TExposureProp manual{1, 56, 10, 8000, 0};
    rig.camera->SetExposureProp(0, &manual);
    EXPECT_EQ(rig.fake.Widget("expprogram")->Value, "M");
    EXPECT_EQ(rig.fake.Widget("f-number")->Value, "f/5.6");
    EXPECT_EQ(rig.fake.Widget("shutterspeed")->Value, "1/125");
    TExposureProp read{};
    // Reading back converts labels into the same units: f/5.6 to 56 at scale 10, and 1/125 to
    // 8000.
    rig.camera->GetExposureProp(0, &read);
    EXPECT_EQ(read.Mode, 1);
    EXPECT_EQ(read.Aperture, 56);
    EXPECT_EQ(read.ApertureScale, 10);
    EXPECT_EQ(read.ShutterTime, 8000);

    const TExposureProp nearest{1, 71, 10, 2000, 0}; // f/7.1 and 1/500: nearest are f/8 and 1/1000
    // Nearest by value: 7.1 is 0.9 from 8 and 1.5 from 5.6, and 2000 microseconds is 1000 from
    // 1/1000 and 6000 from 1/125.
    rig.camera->SetExposureProp(0, &nearest);
    EXPECT_EQ(rig.fake.Widget("f-number")->Value, "f/8");
    EXPECT_EQ(rig.fake.Widget("shutterspeed")->Value, "1/1000");

    rig.fake.Widget("expprogram")->ReadOnly = true; // the mode dial decides
    const TExposureProp programmed{2, 56, 10, 8000, 0};
    // A read-only program widget is not written and raises nothing, so the program stays M.
    EXPECT_NO_THROW(rig.camera->SetExposureProp(0, &programmed));
    EXPECT_EQ(rig.fake.Widget("expprogram")->Value, "M");
}

TEST(GPhotoCamera, APictureNotKeptOnTheCardIsTheOnlyPictureAndLeavesWhenErasedAfterItsDownload)
{
    // Runs once with a capture-target widget and once without, and both must behave the same apart
    // from that widget.
    for (const bool hasTarget : {true, false}) {
        SCOPED_TRACE(hasTarget ? "capture target" : "no capture target");
        Rig rig;
        if (hasTarget)
            rig.fake.Widgets = {{"capturetarget", GP_WIDGET_RADIO, {"Internal RAM", "Memory card"}, "Memory card"}};
        rig.fake.Add("/DCIM/100CAM", "OLD_0001.JPG", Bytes(5, 1));
        rig.fake.Captures.push_back({"/DCIM/100CAM", "NEW_0002.JPG", Bytes(30, 2)});
        TZephDLL lib(std::move(rig.camera));
        lib.Connect();
        TCaptureProp record{};
        lib.GetCaptureProp(record);
        // A fresh connection reads mode 1; writing mode 2 selects Internal RAM where the widget
        // exists.
        EXPECT_EQ(record.Mode, 1);
        record.Mode = 2;
        // Values[3] has no meaning to the camera but must survive the round trip.
        record.Values[3] = 77;
        lib.SetCaptureProp(record);
        TCaptureProp back{};
        lib.GetCaptureProp(back);
        EXPECT_EQ(back.Mode, 2);
        EXPECT_EQ(back.Values[3], 77) << "the uninterpreted values come back as written";
        if (hasTarget) {
            EXPECT_EQ(rig.fake.Widget("capturetarget")->Value, "Internal RAM");
        }
        // After this capture picture 1 is the new 30-byte file, not OLD_0001 already on the card.
        lib.Capture(0);
        lib.SetPropCurrentPicture(1);
        EXPECT_EQ(lib.GetPropPicSize(), 30);
        lib.DownloadPicture(-1);
        EXPECT_EQ(lib.CameraFileName, "NEW_0002.JPG");
        // The download deletes nothing; only ErasePicture afterwards removes the captured file,
        // with exactly one FileDelete, and the older file stays.
        EXPECT_TRUE(rig.fake.Card["/DCIM/100CAM"].contains("NEW_0002.JPG")) << "kept until the file is safe";
        EXPECT_EQ(rig.fake.CountOf("FileDelete"), 0);
        lib.ErasePicture();
        EXPECT_FALSE(rig.fake.Card["/DCIM/100CAM"].contains("NEW_0002.JPG"));
        EXPECT_TRUE(rig.fake.Card["/DCIM/100CAM"].contains("OLD_0001.JPG"));
        EXPECT_EQ(rig.fake.CountOf("FileDelete"), 1);
    }
}

TEST(GPhotoCamera, RemainingCountFromImagesThenShotsThenFreeSpace)
{
    Rig rig;
    // A second storage reports only 30 free images; the first still reports 120, so the sum is
    // 150.
    rig.fake.Storages.resize(2);
    rig.fake.Storages[1].fields = GP_STORAGEINFO_FREESPACEIMAGES;
    rig.fake.Storages[1].freeimages = 30;
    rig.Connect();
    EXPECT_EQ(rig.camera->GetRemainCount(0), 150) << "both cards count";

    // Clearing the free-images bit on both storages forces the next source, the availableshots
    // text widget.
    for (auto& storage : rig.fake.Storages)
        storage.fields = static_cast<CameraStorageInfoFields>(storage.fields & ~GP_STORAGEINFO_FREESPACEIMAGES);
    rig.fake.Widgets = {{"availableshots", GP_WIDGET_TEXT, {}, "42"}};
    EXPECT_EQ(rig.camera->GetRemainCount(0), 42);

    // With no widget either, free kilobytes are used: 500000 * 1024 = 512000000 bytes over 8388608
    // gives 61 by integer division.
    rig.fake.Widgets.clear();
    EXPECT_EQ(rig.camera->GetRemainCount(0), 500000 * 1024 / (8 << 20)) << "estimated from 8 MB a picture";
    // 1000 kB is 1024000 bytes, less than one 8 MiB picture, so the count is 0.
    rig.fake.Storages[0].freekbytes = 1000;
    EXPECT_EQ(rig.camera->GetRemainCount(0), 0) << "no room for one more is a full card";
    // A USB-find failure while reading storage info is raised, not turned into a count.
    rig.fake.Fail("GetStorageInfo", GP_ERROR_IO_USB_FIND);
    EXPECT_THROW(rig.camera->GetRemainCount(0), EGPhotoError) << "the watchdog learns the camera is gone";
}

TEST(GPhotoCamera, EraseAllFallsBackToSingleFiles)
{
    Rig rig;
    rig.fake.Add("/DCIM/100CAM", "A.JPG", Bytes(5, 1));
    rig.fake.Add("/DCIM/100CAM", "A.NEF", Bytes(5, 1));
    rig.fake.Add("/DCIM/101CAM", "B.JPG", Bytes(5, 2));
    rig.Connect();
    // FolderDeleteAll reports not supported, so each of the three files, the NEF included, is
    // deleted one by one.
    rig.fake.Fail("FolderDeleteAll", GP_ERROR_NOT_SUPPORTED);
    rig.camera->EraseAll(0);
    EXPECT_EQ(rig.fake.CountOf("FileDelete"), 3);
    EXPECT_EQ(rig.camera->GetPropPicCount(0), 0);
    for (const auto& folder : rig.fake.Card)
        EXPECT_TRUE(folder.isEmpty());
}

TEST(GPhotoCamera, AFailureAtAnyStepIsRaisedNeverSwallowed)
{
    // Each case names the fake call made to fail and a step that reaches it.
    struct Case {
        const char* call;
        std::function<void(ZephLibrary&)> run;
    };
    const Case cases[] = {
        {"Capture", [](ZephLibrary& l) { l.Capture(0, 0); }},
        {"WaitForEvent", [](ZephLibrary& l) { l.Capture(0, 0); }},
        {"ListFiles", [](ZephLibrary& l) { l.GetPropPicCount(0); }},
        {"ListFolders", [](ZephLibrary& l) { l.GetPropPicCount(0); }},
        {"FileGetInfo", [](ZephLibrary& l) { l.SetPropCurrentPicture(0, 1); l.GetPropPicSize(0); }},
        {"FileDelete", [](ZephLibrary& l) { l.EraseLast(0); }},
        {"GetStorageInfo", [](ZephLibrary& l) { l.GetRemainCount(0); }},
        {"GetSingleConfig", [](ZephLibrary& l) { l.SetPropFlash(0, 2); }},
        {"SetSingleConfig", [](ZephLibrary& l) { l.SetPropFlash(0, 2); }},
        {"CameraNew", [](ZephLibrary& l) { l.Connect(0); }},
        {"Exit", [](ZephLibrary& l) { l.DisConnect(0); }},
    };
    // A fresh rig per case, with a picture, a pending capture and a flash widget, so one failure
    // never carries into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Rig rig;
        rig.fake.Add("/DCIM", "A.JPG", Bytes(5, 1));
        rig.fake.Captures.push_back({"/DCIM", "B.JPG", Bytes(5, 2)});
        rig.fake.Widgets = {{"flashmode", GP_WIDGET_RADIO, {"Automatic Flash", "Flash off"}, "Automatic Flash"}};
        rig.Connect();
        rig.fake.Fail(c.call, GP_ERROR_IO);
        EXPECT_THROW(c.run(*rig.camera), EGPhotoError);
    }
    // Exit fails on disconnect, yet the camera is still released once and marked disconnected
    // while the error is thrown.
    Rig rig;
    rig.Connect();
    rig.fake.Fail("Exit", GP_ERROR_IO);
    EXPECT_THROW(rig.camera->DisConnect(0), EGPhotoError);
    EXPECT_EQ(rig.fake.CountOf("Unref"), 1) << "the camera is released even when closing it fails";
    EXPECT_FALSE(rig.camera->IsConnected());
}

TEST(GPhotoCamera, LivePreviewFramesComeFromTheCamera)
{
    Rig rig;
    rig.Connect();
    // The fake offers live preview, and the frame returned is exactly the bytes of the fake's
    // preview call.
    EXPECT_TRUE(rig.camera->HasLivePreview());
    EXPECT_EQ(rig.camera->CapturePreview(), QByteArray("\xFF\xD8\xFF\xD9", 4));
    rig.fake.Fail("CapturePreview", GP_ERROR_IO);
    EXPECT_THROW(rig.camera->CapturePreview(), EGPhotoError);
}

} // namespace
} // namespace lumivo::camera
