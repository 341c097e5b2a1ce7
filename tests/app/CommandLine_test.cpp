/*
 * Checks ParseCommandLine against tables of argument lists. Accepted lines must give the expected
 * TCommandLine fields, and refused lines must throw an Error with the exact text. CameraChoice
 * must prefer options on the line over the LUMIVO_CAMERA and LUMIVO_CAMERA_PORT environment
 * variables. Each table row runs under a SCOPED_TRACE of its joined arguments, so a failure names
 * the row.
 */
#include "app/core/CommandLine.h"

#include "platform/core/Error.h"

#include <gtest/gtest.h>

namespace lumivo::app {
namespace {

TEST(CommandLine, GoodLinesGiveTheirRecord)
{
    // Field order matches the brace-initialised rows below, so a new field has to go into every
    // row at the same position.
    struct Case {
        QStringList Args;
        QString Camera, Port, Model, Video, Language;
        bool AutoSave;
        std::optional<int> PostMessage;
        QStringList Arguments;
        bool NoCamera, DebugMode;
        QString Picture;
    };
    // The rows show several rules. -NOCAMERA matches in any case, and option values keep their
    // case ("Virtual"). Plain words and flags stay in Arguments in their order. DEBUG sets
    // DebugMode only when other arguments follow. A trailing plain word becomes PictureFile, but a
    // picture followed by -NOCAMERA gives neither a picture nor NoCamera. --auto-save may repeat.
    const Case cases[] = {
        {{}, "", "", "", "", "", false, {}, {}, false, false, ""},
        {{"--camera", "virtual", "-NOCAMERA"}, "virtual", "", "", "", "", false, {}, {"-NOCAMERA"}, true, false, ""},
        {{"-nocamera", "--camera=Virtual", "pic.jpg"}, "Virtual", "", "", "", "", false, {}, {"-nocamera", "pic.jpg"},
         true, false, "pic.jpg"},
        {{"DEBUG", "--camera", "gphoto2", "--camera-port", "usb:001,004", "--camera-model=Fake Camera", "pic.jpg"},
         "gphoto2", "usb:001,004", "Fake Camera", "", "", false, {}, {"DEBUG", "pic.jpg"}, false, true, "pic.jpg"},
        // "DEBUG" alone is the only argument, so it is taken as the picture's name and writes no log.
        {{"debug"}, "", "", "", "", "", false, {}, {"debug"}, false, false, "debug"},
        {{"--post-message", "40002"}, "", "", "", "", "", false, 40002, {}, false, false, ""},
        {{"--post-message=-1", "--lang=en"}, "", "", "", "", "en", false, -1, {}, false, false, ""},
        {{"--video", "virtual:uvc", "--auto-save", "--auto-save", "--lang", "cs", "a.jpg", "b.jpg"}, "", "", "", "virtual:uvc",
         "cs", true, {}, {"a.jpg", "b.jpg"}, false, false, "b.jpg"},
        {{"--video=none", "pic.jpg", "-NOCAMERA"}, "", "", "", "none", "", false, {}, {"pic.jpg", "-NOCAMERA"}, false,
         false, ""},
        // After "--" everything is an argument, also a picture whose name looks like an option.
        {{"-NOCAMERA", "--", "--camera"}, "", "", "", "", "", false, {}, {"-NOCAMERA", "--camera"}, true, false, "--camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TCommandLine line = ParseCommandLine(c.Args);
        EXPECT_EQ(line.Camera, c.Camera);
        EXPECT_EQ(line.CameraPort, c.Port);
        EXPECT_EQ(line.CameraModel, c.Model);
        EXPECT_EQ(line.Video, c.Video);
        EXPECT_EQ(line.Language, c.Language);
        EXPECT_EQ(line.AutoSave, c.AutoSave);
        // PostMessage is an optional, so the comparison checks both that it is absent and the
        // value when present, including the negative -1.
        EXPECT_EQ(line.PostMessage, c.PostMessage);
        EXPECT_EQ(line.Arguments, c.Arguments);
        EXPECT_EQ(line.NoCamera, c.NoCamera);
        EXPECT_EQ(line.DebugMode, c.DebugMode);
        EXPECT_EQ(line.PictureFile, c.Picture);
    }
}

// Messages are compared exactly, so rewording a Czech parse error means changing these rows.
TEST(CommandLine, BadLinesAreRefusedWithTheirReason)
{
    struct Case {
        QStringList Args;
        QString Message;
    };
    // The --camera --auto-save row shows that a following option is never taken as a value.
    // --camera= with an empty value counts as missing. A second --camera or --lang is refused even
    // when it repeats the same value.
    const Case cases[] = {
        {{"--foo"}, "Neznámá volba: --foo"},
        {{"pic.jpg", "--nocamera=1"}, "Neznámá volba: --nocamera"},
        {{"--camera"}, "Volba --camera vyžaduje hodnotu."},
        {{"--camera="}, "Volba --camera vyžaduje hodnotu."},
        {{"--camera", "--auto-save"}, "Volba --camera vyžaduje hodnotu."},
        {{"--camera-port"}, "Volba --camera-port vyžaduje hodnotu."},
        {{"--video"}, "Volba --video vyžaduje hodnotu."},
        {{"--camera", "gphoto"}, "Neznámý ovladač fotoaparátu: gphoto (možnosti: gphoto2, virtual)"},
        {{"--lang", "de"}, "Neznámý jazyk: de (možnosti: cs, en)"},
        {{"--post-message", "x"}, "Neplatné číslo zprávy: x"},
        {{"--auto-save=yes"}, "Volba --auto-save nemá hodnotu."},
        {{"--camera", "virtual", "--camera=gphoto2"}, "Volba --camera je uvedena vícekrát."},
        {{"--lang=cs", "--lang", "cs"}, "Volba --lang je uvedena vícekrát."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        try {
            ParseCommandLine(c.Args);
            // Reached only when ParseCommandLine returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), c.Message);
        }
    }
    // The video layer names its profiles itself.
    EXPECT_THROW(ParseCommandLine({"--video", "virtual:nosuch"}), Error);
}

TEST(CommandLine, CameraChoiceFallsBackToTheEnvironment)
{
    // The previous LUMIVO_CAMERA is saved so it can be put back once both parses below have run
    // while the variables are set.
    const QByteArray testBackend = qgetenv("LUMIVO_CAMERA");
    qputenv("LUMIVO_CAMERA", "virtual");
    qputenv("LUMIVO_CAMERA_PORT", "usb:009,009");
    // With no options, CameraChoice falls back to the variables: backend virtual and port
    // usb:009,009.
    const camera::TCameraChoice fromEnvironment = ParseCommandLine({}).CameraChoice();
    // Options on the line win over the variables set just above.
    const camera::TCameraChoice named = ParseCommandLine({"--camera", "gphoto2", "--camera-port", "usb:001,004"}).CameraChoice();
    qputenv("LUMIVO_CAMERA", testBackend);
    qunsetenv("LUMIVO_CAMERA_PORT");
    EXPECT_EQ(fromEnvironment.Backend, "virtual");
    EXPECT_EQ(fromEnvironment.Target.Port, "usb:009,009");
    EXPECT_EQ(named.Backend, "gphoto2");
    EXPECT_EQ(named.Target.Port, "usb:001,004");
}

} // namespace
} // namespace lumivo::app
