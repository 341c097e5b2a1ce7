// The camera panel's objective list, the objective each profile remembers, the pixel size a capture carries and
// the scale bar over the live picture.
#include "camera/core/CaptureSequence.h"
#include "camera/core/ProfileObjective.h"
#include "camera/ui/uLiveView.h"
#include "imaging/core/Calibration.h"
#include "imaging/core/ScaleBar.h"
#include "tests/camera/PanelRig.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <cmath>

namespace lumivo::camera {
namespace {

const QString kNone = QStringLiteral("Bez kalibrace");

// Two objectives stored as the calibration stores them: 10x gives 0.5 µm per pixel on a 4000-pixel-wide
// picture, 40x 0.125 µm.
void StoreTwoObjectives()
{
    ASSERT_TRUE(imaging::StoreObjective({QStringLiteral("10x"), 0.5, 4000}));
    ASSERT_TRUE(imaging::StoreObjective({QStringLiteral("40x"), 0.125, 4000}));
}

QStringList Entries(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Picks the entry with this text as the user does.
void ChooseObjective(TfrmVeluraControl& panel, const QString& name)
{
    QComboBox* box = Find<QComboBox>(panel, "cbObjective");
    const int entry = box->findText(name);
    ASSERT_GE(entry, 0) << name.toStdString();
    Choose(box, entry);
}

// A black frame with nothing in it but what is painted over it.
QImage BlackFrame(int width, int height)
{
    QImage frame(width, height, QImage::Format_BGR888);
    frame.fill(Qt::black);
    return frame;
}

// The pure white pixels of one row of a rendered view.
int WhiteInRow(const QImage& shown, int y)
{
    int count = 0;
    for (int x = 0; x < shown.width(); ++x)
        count += shown.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    return count;
}

int WhitePixels(const QImage& shown)
{
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        count += WhiteInRow(shown, y);
    return count;
}

TEST(VeluraObjective, TheListShowsTheStoredObjectivesAndKeepsTheChoice)
{
    PanelRig rig;
    TfrmVeluraControl& panel = *rig.panel;
    QComboBox* box = Find<QComboBox>(panel, "cbObjective");
    EXPECT_EQ(Entries(box), QStringList{kNone});
    EXPECT_EQ(Find<QLabel>(panel, "lblObjective")->text(), QStringLiteral("Objektiv"));

    // The calibration stored objectives and tells the panel.
    StoreTwoObjectives();
    panel.RefreshObjectives();
    EXPECT_EQ(Entries(box), (QStringList{kNone, QStringLiteral("10x"), QStringLiteral("40x")}));
    EXPECT_EQ(box->currentText(), kNone) << "the default";

    ChooseObjective(panel, QStringLiteral("40x"));
    EXPECT_EQ(imaging::ReadCurrentObjective().Name, QStringLiteral("40x"));

    // Another objective became the current one elsewhere; then the chosen one was removed.
    ASSERT_TRUE(imaging::WriteCurrentObjective(QStringLiteral("10x")));
    panel.RefreshObjectives();
    EXPECT_EQ(box->currentText(), QStringLiteral("10x"));
    ASSERT_TRUE(imaging::WriteObjectives({{QStringLiteral("40x"), 0.125, 4000}}));
    panel.RefreshObjectives();
    EXPECT_EQ(Entries(box), (QStringList{kNone, QStringLiteral("40x")}));
    EXPECT_EQ(box->currentText(), kNone);
}

// The objective is the microscope's, not the camera's: it can be chosen with no camera, and waits only while the
// camera takes a picture.
TEST(VeluraObjective, TheListIsUsableWhenIdleAndWaitsDuringACapture)
{
    {
        PanelRig rig(QStringLiteral("cameras=0"));
        rig.panel->show();
        EXPECT_TRUE(Find<QComboBox>(*rig.panel, "cbObjective")->isEnabled()) << "no camera";
    }
    PanelRig rig;
    rig.Connect();
    QComboBox* box = Find<QComboBox>(*rig.panel, "cbObjective");
    EXPECT_TRUE(box->isEnabled()) << "connected and idle";
    std::optional<bool> enabledDuringCapture;
    rig.panel->OnPictureCaptured = [&](const TDownloadedPicture&) {
        enabledDuringCapture = box->isEnabled();
        return true;
    };
    rig.Capture();
    ASSERT_TRUE(enabledDuringCapture.has_value());
    EXPECT_FALSE(*enabledDuringCapture);
    EXPECT_TRUE(box->isEnabled()) << "after the capture";
}

TEST(VeluraObjective, ADownloadCarriesThePixelSizeOfTheChosenObjective)
{
    PanelRig rig;
    StoreTwoObjectives();
    rig.panel->RefreshObjectives();
    rig.Connect();
    TDownloadedPicture got;
    int calls = 0;
    rig.panel->OnPictureCaptured = [&](const TDownloadedPicture& picture) {
        got = picture;
        ++calls;
        return true;
    };

    struct Case {
        const char* objective;
        double umAt4000; // 0 for none
    };
    for (const Case& c : {Case{"10x", 0.5}, Case{"40x", 0.125}, Case{"Bez kalibrace", 0.0}}) {
        SCOPED_TRACE(c.objective);
        ChooseObjective(*rig.panel, QString::fromUtf8(c.objective));
        calls = 0;
        got = {};
        rig.Capture();
        ASSERT_EQ(calls, 1);
        const int width = got.Picture.width();
        ASSERT_GT(width, 0);
        if (c.umAt4000 == 0) {
            EXPECT_FALSE(got.PixelSize.Calibrated());
            continue;
        }
        // The camera's picture covers the objective's field whatever its size in pixels.
        EXPECT_NEAR(got.PixelSize.X, c.umAt4000 * 4000 / width, 1e-12);
        EXPECT_NEAR(got.PixelSize.Y, c.umAt4000 * 4000 / width, 1e-12);
    }
}

TEST(VeluraObjective, AProfileBringsBackTheObjectiveItWasStoredWith)
{
    PanelRig rig;
    StoreTwoObjectives();
    rig.panel->RefreshObjectives();
    rig.Connect();
    QComboBox* box = Find<QComboBox>(*rig.panel, "cbObjective");

    ChooseObjective(*rig.panel, QStringLiteral("40x"));
    rig.panel->StoreProfileObjective(config::kSlotMakro);
    EXPECT_EQ(ReadProfileObjective(config::kSlotMakro), std::optional<QString>(QStringLiteral("40x")));
    ChooseObjective(*rig.panel, kNone);
    rig.panel->StoreProfileObjective(config::kSlotUser);

    struct Case {
        const char* action;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"acMakro", "10x", "40x"},
        {"acUser", "10x", "Bez kalibrace"},
        // Never stored with an objective: the choice stays.
        {"acStandard", "10x", "10x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ChooseObjective(*rig.panel, QString::fromUtf8(c.before));
        Find<QAction>(*rig.panel, c.action)->trigger();
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.after));
        EXPECT_EQ(imaging::ReadCurrentObjective().Name, QString::fromUtf8(c.after));
    }

    // A profile stored with an objective since removed falls back to no calibration.
    ASSERT_TRUE(WriteProfileObjective(config::kSlotMakro, QStringLiteral("100x olej")));
    ChooseObjective(*rig.panel, QStringLiteral("10x"));
    Find<QAction>(*rig.panel, "acMakro")->trigger();
    EXPECT_EQ(box->currentText(), kNone);
}

// The bar lies over the part of the view its parent shows, sized from the frame's field and the view's width.
TEST(LiveViewScaleBar, TheBarFollowsTheFieldAndStaysInTheShownPart)
{
    // 1 µm per pixel of a 640-pixel-wide frame: a field 640 µm wide.
    const imaging::TObjective objective{QStringLiteral("10x"), 1.0, 640};
    imaging::TScaleBarSettings shown;
    shown.Shown = true;

    struct Case {
        const char* what;
        QSize frame;
        QRect view;    // inside a 640 x 480 parent
        int barPixels; // the bar's length on screen
    };
    const Case cases[] = {
        // 640 µm over 640 pixels: the largest 1-2-5 length within 128 µm is 100 µm.
        {"whole", {640, 480}, {0, 0, 640, 480}, 100},
        // A larger frame of the same field shows the same bar.
        {"larger frame", {1280, 960}, {0, 0, 640, 480}, 100},
        // The same field over half the pixels: 2 µm each, the bar half as long.
        {"smaller view", {640, 480}, {0, 0, 320, 240}, 50},
        // The view reaches past its parent to crop the borders: 680 pixels for 640 µm, 100 µm is 106 pixels.
        {"cropped", {640, 480}, {-20, -15, 680, 510}, 106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        parent.resize(640, 480);
        TLiveView view(&parent);
        view.setGeometry(c.view);
        view.ShowFrame(BlackFrame(c.frame.width(), c.frame.height()));
        view.SetScaleBar(objective, shown);
        const imaging::TScaleBarLayout bar = view.ScaleBarLayout();
        ASSERT_TRUE(bar.Valid());
        EXPECT_EQ(bar.Micrometres, 100.0);
        EXPECT_EQ(bar.Label, QStringLiteral("100 µm"));
        EXPECT_EQ(bar.Bar.width(), c.barPixels);
        // Bottom right of what the parent shows.
        const QRect visible = QRect(-c.view.topLeft(), parent.size()) & view.rect();
        EXPECT_TRUE(visible.contains(bar.Bar)) << "inside the shown part";
        EXPECT_GT(bar.Bar.left(), visible.center().x());
        EXPECT_GT(bar.Bar.top(), visible.center().y());

        // What is painted: the bar's row is white for exactly its length (the frame is black).
        const QImage painted = view.grab().toImage();
        EXPECT_EQ(WhiteInRow(painted, bar.Bar.center().y()), c.barPixels);
    }
}

TEST(LiveViewScaleBar, NothingIsDrawnWithoutTheSwitchOrACalibration)
{
    imaging::TScaleBarSettings on;
    on.Shown = true;
    struct Case {
        const char* what;
        imaging::TObjective objective;
        imaging::TScaleBarSettings settings;
    };
    const Case cases[] = {
        {"switched off", {QStringLiteral("10x"), 1.0, 640}, {}},
        {"no calibration", {kNone, 0.0, 0}, on},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLiveView view;
        view.resize(640, 480);
        view.ShowFrame(BlackFrame(640, 480));
        view.SetScaleBar(c.objective, c.settings);
        EXPECT_FALSE(view.ScaleBarLayout().Valid());
        EXPECT_EQ(WhitePixels(view.grab().toImage()), 0);
    }
}

TEST(VeluraObjective, TheScaleBarSwitchFollowsTheObjectiveAndIsRemembered)
{
    PanelRig rig;
    StoreTwoObjectives();
    rig.panel->RefreshObjectives();
    rig.Connect();
    QAction* scaleBar = Find<QAction>(*rig.panel, "acScaleBar");
    EXPECT_EQ(scaleBar->text(), QStringLiteral("Měřítko"));
    EXPECT_TRUE(scaleBar->isCheckable());
    EXPECT_EQ(Find<QToolButton>(*rig.panel, "btnScaleBar")->defaultAction(), scaleBar);
    TLiveView* live = Find<TLiveView>(*rig.panel, "CapView");
    live->ShowFrame(BlackFrame(640, 480));

    EXPECT_FALSE(scaleBar->isEnabled()) << "Bez kalibrace";
    ChooseObjective(*rig.panel, QStringLiteral("10x"));
    ASSERT_TRUE(scaleBar->isEnabled());
    EXPECT_FALSE(live->ScaleBarLayout().Valid()) << "off until switched on";
    scaleBar->trigger();
    EXPECT_TRUE(scaleBar->isChecked());
    EXPECT_TRUE(imaging::ReadScaleBarSettings().Shown);
    const imaging::TScaleBarLayout bar = live->ScaleBarLayout();
    ASSERT_TRUE(bar.Valid()) << live->width() << "x" << live->height();
    // A 640-pixel frame under 10x: 0.5 µm x 4000 / 640 per pixel, a field of 2000 µm; the bar is 200 µm.
    EXPECT_EQ(bar.Micrometres, 200.0);

    ChooseObjective(*rig.panel, kNone);
    EXPECT_FALSE(scaleBar->isEnabled());
    EXPECT_FALSE(live->ScaleBarLayout().Valid());

    // The next run starts with the objective and the switch as they were left.
    ChooseObjective(*rig.panel, QStringLiteral("40x"));
    rig.panel.reset();
    rig.panel = std::make_unique<TfrmVeluraControl>(QStringList{}, [] {
        return std::make_unique<VirtualCamera>(TVirtualCameraConfig{}, [] { return config::Options->CameraType; });
    });
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbObjective")->currentText(), QStringLiteral("40x"));
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acScaleBar")->isChecked());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acScaleBar")->isEnabled());
}

} // namespace
} // namespace lumivo::camera
