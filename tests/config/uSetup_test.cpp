/*
 * Tests for TfrmSetup, the settings window. SetupRig drives it over a camera panel on a virtual
 * camera, and LiveRig adds a video capture over three virtual grabbers. The window reaches the
 * camera, the profiles and the live image only through callbacks and pointers that the rig fills
 * in the way start-up does. This lets a test swap one of them (BrowseFolder, StartWizard,
 * ShowGraphConfig) for a recorder. Questions and messages go to a recording presenter whose
 * Answers list supplies the replies. The window loads the global Options when it is shown and
 * stores them on an accepted OK, while Cancel, Escape and a refused folder leave them as they
 * were.
 */
#include "config/ui/uSetup.h"

#include "camera/core/CameraCommands.h"
#include "camera/core/CameraController.h"
#include "camera/core/ProfileObjective.h"
#include "camera/core/VirtualCamera.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "config/core/uProfile.h"
#include "imaging/core/Calibration.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/ProgramSettings.h"
#include "platform/ui/uAuxUtils.h"
#include "tests/camera/PanelRig.h"
#include "tests/support/TempHome.h"
#include "video/core/V4l2Device.h"
#include "video/core/VideoCapture.h"
#include "video/core/VideoUtils.h"
#include "video/core/VirtualGrabber.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace lumivo::config {
namespace {

using camera::PanelRig;
using lumivo::test::Choose;
using lumivo::test::ChooseAgain;
using lumivo::test::Find;
using lumivo::test::Fire;
using camera::TfrmVeluraControl;

// The settings window over a camera panel on a virtual camera.
struct SetupRig : PanelRig {
    std::unique_ptr<TfrmSetup> setup;

    // faults and cameraType are passed to PanelRig. The tests show that cameraType becomes the
    // camera ticked when the window is shown; for example, 2 ticks row 2.
    explicit SetupRig(const QString& faults = QString(), int cameraType = 0) : PanelRig(faults, cameraType)
    {
        setup = std::make_unique<TfrmSetup>();
        // Linked as start-up links them.
        TfrmVeluraControl& p = *panel;
        // Connected is asked at each call rather than once, so the window sees a camera that is
        // unplugged after it was built.
        setup->Camera.Connected = [&p] { return p.Controller().Connected(); };
        setup->Camera.StoreShownSettings = [&p](TProfile& profile) {
            camera::StoreShownSettings(p.ShownSettings(), profile);
        };
        setup->Camera.StoreShownObjective = [&p](int slot) { p.StoreProfileObjective(slot); };
        // The window gets raw pointers to the panel's profiles, and the panel keeps ownership. The
        // pointers are valid only while the panel lives.
        for (int slot = 0; slot < kProfileCount; ++slot)
            setup->Profiles[static_cast<size_t>(slot)] = p.Profiles[static_cast<size_t>(slot)].get();
        // After a successful store, the panel checks the profile action of that slot. The tests
        // read this back through CheckedProfileActions.
        setup->ProfileStored = [&p](int slot) { p.CheckProfileByTag(slot); };
        setup->HasVideoDevice = [&p] { return !p.NoVideoDevice; };
        setup->CameraTypeChanged = [&p] { p.ApplyCameraType(-1); };
    }
    // Destroys the window first, because its callbacks capture the panel by reference and the
    // PanelRig base tears the panel down afterwards.
    ~SetupRig() { setup.reset(); }

    TProfile& Profile(int slot) { return *panel->Profiles[static_cast<size_t>(slot)]; }
    // Texts of the panel's four profile actions that are checked, in slot order. After a store
    // exactly one is expected.
    QStringList CheckedProfileActions() const
    {
        QStringList checked;
        for (QAction* a : {Find<QAction>(*panel, "acStandard"), Find<QAction>(*panel, "acMicroscope"), Find<QAction>(*panel, "acMakro"), Find<QAction>(*panel, "acUser")})
            if (a->isChecked())
                checked << a->text();
        return checked;
    }
    // Indexes of the camera rows whose box is ticked. The single-choice tests expect at most one.
    QList<int> CheckedCameras() const
    {
        QList<int> checked;
        for (int i = 0; i < setup->clbCameras->count(); ++i)
            if (setup->clbCameras->item(i)->checkState() == Qt::Checked)
                checked << i;
        return checked;
    }
};

// A plain copy of the thirteen profile values, so a whole profile compares in one EXPECT_EQ and a
// failure prints through the operator<< below.
struct ProfileValues {
    int Zoom, ZoomK200, ZoomK210, Flash, Exposure, Mode, Resolution, Sensitivity, Correction, WB, Focus,
        ApertureSize, ShutterSpeed;
    bool operator==(const ProfileValues&) const = default;
};

ProfileValues ValuesOf(const TProfile& p)
{
    return {p.Zoom, p.ZoomK200, p.ZoomK210, p.Flash, p.Exposure, p.Mode, p.Resolution, p.Sensitivity,
            p.Correction, p.WB, p.Focus, p.ApertureSize, p.ShutterSpeed};
}

std::ostream& operator<<(std::ostream& os, const ProfileValues& v)
{
    return os << "zoom " << v.Zoom << '/' << v.ZoomK200 << '/' << v.ZoomK210 << " flash " << v.Flash << " exposure "
              << v.Exposure << " mode " << v.Mode << " resolution " << v.Resolution << " sensitivity "
              << v.Sensitivity << " correction " << v.Correction << " wb " << v.WB << " focus " << v.Focus
              << " aperture " << v.ApertureSize << " shutter " << v.ShutterSpeed;
}

// Puts distinctive values on every control of the panel that a profile takes.
void SetPanelControls(camera::TfrmVeluraControl& panel)
{
    // Each control gets a value unlike the load defaults, so a stored profile can only match
    // kPanelValues if it really came from the panel.
    Find<QSlider>(panel, "tbZoom")->setValue(150);
    Find<QComboBox>(panel, "cbFlash")->setCurrentIndex(3);
    Find<QComboBox>(panel, "cbCameraMode")->setCurrentIndex(2);
    Find<QComboBox>(panel, "cbExposureMetering")->setCurrentIndex(1);
    Find<QComboBox>(panel, "cbResolution")->setCurrentIndex(4);
    Find<QComboBox>(panel, "cbExposureAdjustment")->setCurrentIndex(9);
    Find<QComboBox>(panel, "cbSensitivity")->setCurrentIndex(2);
    Find<QComboBox>(panel, "cbWB")->setCurrentIndex(1);
    Find<QSlider>(panel, "tbFocus")->setValue(77);
    Find<QComboBox>(panel, "cbAperture")->setCurrentIndex(2); // "3.5" on the K-120
    Find<QSlider>(panel, "tbShutter")->setValue(12);        // 1 second
}

// What SetPanelControls stores. Zoom 150 fills all three zoom fields. cbCameraMode 2 lands in
// Exposure, cbExposureMetering 1 in Mode, and cbExposureAdjustment 9 in Correction. Aperture index
// 2 stores 35 and shutter position 12 stores 1000000.
const ProfileValues kPanelValues{150, 150, 150, 3, 2, 1, 4, 2, 9, 1, 77, 35, 1000000};

// The window stores what the camera's settings record says, with no camera panel at all: it meets the camera
// only in its controller.
TEST(Setup, AProfileButtonStoresTheSettingsRecordWhileTheCameraIsConnected)
{
    // The window is built bare here. Only Connected, the user profile pointer, StoreShownSettings
    // and ProfileStored are set, which proves the store needs nothing else.
    test::TTempHome home;
    TRecordingPresenter messages;
    TScopedPresenter scope(&messages);
    // TfrmSetup reads the global Options, so the test creates one and deletes it at the end. This
    // happens after the inner scope, so the window is already gone.
    Options = new TOptions();
    {
        camera::CameraController controller;
        // Opening the controller does not yet count as connected. The first click below is refused
        // until SetState(Idle).
        ASSERT_TRUE(controller.Open([] { return std::make_unique<camera::VirtualCamera>(); }));
        TProfile user(kSlotKinds[kSlotUser]);
        TfrmSetup setup;
        setup.Camera.Connected = [&controller] { return controller.Connected(); };
        setup.Profiles[kSlotUser] = &user;
        // The same values as SetPanelControls, set in the settings record directly, so the result
        // must again be kPanelValues.
        camera::TShownSettings shown;
        shown.Zoom = 150;
        shown.Flash = 3;
        shown.CameraMode = 2;
        shown.Metering = 1;
        shown.Resolution = 4;
        shown.Correction = 9;
        shown.Sensitivity = 2;
        shown.WhiteBalance = 1;
        shown.Focus = 77;
        shown.Aperture = 35;
        shown.Shutter = 12;
        setup.Camera.StoreShownSettings = [&](TProfile& profile) { camera::StoreShownSettings(shown, profile); };
        int marked = -1;
        setup.ProfileStored = [&](int slot) { marked = slot; };

        messages.Answers = {anYes};
        setup.btnStandardClick(kSlotUser);
        // The refused click yields only the not-connected message and never calls ProfileStored.
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("Fotoaparát není připojen. Nastavení nelze uložit do profilu."))
            << "no camera connected yet";
        EXPECT_EQ(marked, -1);

        controller.SetState(camera::TCameraState::Idle);
        // Enables the profile bar again, since the window leaves it disabled after a click refused
        // for lack of a camera (see ProfilesNeedAConnectedCamera).
        setup.tbProfiles->setEnabled(true);
        messages.Messages.clear();
        messages.Answers = {anYes};
        setup.btnStandardClick(kSlotUser);
        EXPECT_EQ(ValuesOf(user), kPanelValues);
        EXPECT_EQ(marked, kSlotUser);
    }
    delete Options;
    Options = nullptr;
}

TEST(Setup, ProfileButtonStoresThePanelsSettingsOnlyOnYes)
{
    // Both No and Cancel record the question but leave the Makro values, the checked action and
    // the message list exactly as they were.
    for (TAnswer answer : {anNo, anCancel}) {
        SCOPED_TRACE(answer);
        SetupRig rig;
        rig.Connect();
        rig.setup->show();
        SetPanelControls(*rig.panel);
        const ProfileValues before = ValuesOf(rig.Profile(kSlotMakro));
        const QStringList checked = rig.CheckedProfileActions();
        rig.messages.Answers = {answer};
        rig.setup->btnMacro->click();
        ASSERT_EQ(rig.messages.Questions.size(), 1u);
        EXPECT_EQ(ValuesOf(rig.Profile(kSlotMakro)), before);
        EXPECT_EQ(rig.CheckedProfileActions(), checked);
        EXPECT_TRUE(rig.messages.Messages.empty());
    }

    // A fresh rig for the Yes path, so nothing stored by the loop above can make the check pass.
    SetupRig rig;
    rig.Connect();
    rig.setup->show();
    EXPECT_TRUE(rig.setup->tbProfiles->isEnabled());
    EXPECT_TRUE(rig.setup->btnRestore->isEnabled());
    SetPanelControls(*rig.panel);
    rig.messages.Answers = {anYes};
    // One click on Yes does four things: asks the question, stores into the Makro slot, checks the
    // Makro action and shows a success message.
    rig.setup->btnMacro->click();
    ASSERT_EQ(rig.messages.Questions.size(), 1u);
    const TQuestion& q = rig.messages.Questions[0];
    EXPECT_EQ(q.Text, QStringLiteral("Uložit aktuálni nastavení do profilu Makro?"));
    EXPECT_EQ(q.Caption, QStringLiteral("Lumivo"));
    EXPECT_EQ(q.Buttons, qbYesNoCancel);
    EXPECT_EQ(q.DefaultButton, anYes);
    EXPECT_EQ(q.Icon, qiQuestion);
    EXPECT_EQ(ValuesOf(rig.Profile(kSlotMakro)), kPanelValues);
    EXPECT_EQ(rig.CheckedProfileActions(), QStringList{QStringLiteral("Makro")});
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_EQ(rig.messages.Messages[0].Text, QStringLiteral("Nastavení proběhlo úspěšně."));
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkInformation);

    // Each button stores into its own slot; the user profile's question carries its stored name.
    rig.Profile(kSlotUser).Name = QStringLiteral("Moje");
    // The user profile's question uses its stored Name, so renaming the profile to "Moje" changes
    // the text.
    rig.messages.Answers = {anYes};
    rig.setup->btnUser->click();
    EXPECT_EQ(rig.messages.Questions.back().Text, QStringLiteral("Uložit aktuálni nastavení do profilu Moje?"));
    EXPECT_EQ(ValuesOf(rig.Profile(kSlotUser)), kPanelValues);
    EXPECT_EQ(rig.CheckedProfileActions(), QStringList{QStringLiteral("Vlastní")});
}

// The profile keeps the objective on the microscope beside its settings; a refused question stores neither.
TEST(Setup, StoringAProfileStoresTheObjectiveWithIt)
{
    SetupRig rig;
    // Stores a "10x" calibration objective, so the panel's objective list offers it after
    // RefreshObjectives.
    ASSERT_TRUE(imaging::StoreObjective({QStringLiteral("10x"), 0.5, 4000}));
    rig.panel->RefreshObjectives();
    rig.Connect();
    rig.setup->show();
    QComboBox* objective = Find<QComboBox>(*rig.panel, "cbObjective");
    Choose(objective, objective->findText(QStringLiteral("10x")));

    // No stores neither the settings nor the objective, so the Makro slot has no objective yet.
    rig.messages.Answers = {anNo};
    rig.setup->btnMacro->click();
    EXPECT_FALSE(camera::ReadProfileObjective(kSlotMakro).has_value());
    rig.messages.Answers = {anYes};
    rig.setup->btnMacro->click();
    // Yes stores the objective shown on the panel under the Makro slot. The other slots stay
    // empty.
    EXPECT_EQ(camera::ReadProfileObjective(kSlotMakro), std::optional<QString>(QStringLiteral("10x")));
    EXPECT_FALSE(camera::ReadProfileObjective(kSlotUser).has_value()) << "only the slot stored";
}

TEST(Setup, AListWithoutASelectionLeavesThatProfileValueAlone)
{
    SetupRig rig;
    rig.Connect();
    SetPanelControls(*rig.panel);
    // Index -1 means no selection. The profile must keep WB 4 and aperture 56, which are set below
    // just before the store.
    Find<QComboBox>(*rig.panel, "cbWB")->setCurrentIndex(-1);
    Find<QComboBox>(*rig.panel, "cbAperture")->setCurrentIndex(-1);
    TProfile& profile = rig.Profile(kSlotStandard);
    profile.WB = 4;
    profile.ApertureSize = 56;
    // Calls StoreShownSettings directly, without the window, so the rule is shown to live in the
    // store itself.
    camera::StoreShownSettings(rig.panel->ShownSettings(), profile);
    ProfileValues expected = kPanelValues;
    expected.WB = 4;
    expected.ApertureSize = 56;
    EXPECT_EQ(ValuesOf(profile), expected);
}

TEST(Setup, ProfilesNeedAConnectedCamera)
{
    // Shown without a camera: the profile bar and the restore button are disabled.
    {
        SetupRig rig(QStringLiteral("cameras=0"));
        rig.panel->show();
        rig.messages.Messages.clear();
        rig.setup->show();
        EXPECT_FALSE(rig.setup->tbProfiles->isEnabled());
        EXPECT_FALSE(rig.setup->btnRestore->isEnabled());
    }
    // The camera goes away while the window is open: the button explains once and stores nothing.
    SetupRig rig;
    rig.Connect();
    rig.setup->show();
    const ProfileValues before = ValuesOf(rig.Profile(kSlotMicroscope));
    // Unplugging alone is not noticed. Firing the panel's Timer1 lets the controller see the loss
    // before the button is pressed.
    rig.camera->Unplug();
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    ASSERT_FALSE(rig.panel->Controller().Connected());
    rig.messages.Messages.clear();
    rig.setup->btnStandardClick(kSlotMicroscope);
    // A second click adds no second message and no question. The warning comes once, the profile
    // bar stays disabled and the values are unchanged.
    rig.setup->btnStandardClick(kSlotMicroscope);
    EXPECT_TRUE(rig.messages.Questions.empty());
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_EQ(rig.messages.Messages[0].Text, QStringLiteral("Fotoaparát není připojen. Nastavení nelze uložit do profilu."));
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkWarning);
    EXPECT_FALSE(rig.setup->tbProfiles->isEnabled());
    EXPECT_EQ(ValuesOf(rig.Profile(kSlotMicroscope)), before);
}

TEST(Setup, RestorePutsTheBuiltInProfilesBackButNotTheUsersOwn)
{
    SetupRig rig;
    rig.Connect();
    rig.setup->show();
    // Every slot, the user one included, gets Focus 99 and Flash 3, so a restored slot can be told
    // apart from one that was skipped.
    for (int slot = 0; slot < kProfileCount; ++slot) {
        rig.Profile(slot).Focus = 99;
        rig.Profile(slot).Flash = 3;
    }
    // No and Cancel restore nothing. Unlike the profile buttons, this question's default button is
    // No.
    for (TAnswer answer : {anNo, anCancel}) {
        rig.messages.Answers = {answer};
        rig.setup->btnRestore->click();
        for (int slot = 0; slot < kProfileCount; ++slot)
            EXPECT_EQ(rig.Profile(slot).Focus, 99);
    }
    ASSERT_EQ(rig.messages.Questions.size(), 2u);
    const TQuestion& q = rig.messages.Questions[0];
    EXPECT_EQ(q.Text, QStringLiteral("Chystáte se obnovit původní nastavení programu.\n\rChcete provést nastavení?"));
    EXPECT_EQ(q.Caption, QStringLiteral("Lumivo"));
    EXPECT_EQ(q.Buttons, qbYesNoCancel);
    EXPECT_EQ(q.DefaultButton, anNo);
    EXPECT_EQ(q.Icon, qiQuestion);
    EXPECT_TRUE(rig.messages.Messages.empty());

    rig.messages.Answers = {anYes};
    rig.setup->btnRestore->click();
    // Built-in values: Standard and Makro focus 0, flash 0; Mikroskop flash 2 and, restored, focus 0.
    EXPECT_EQ(rig.Profile(kSlotStandard).Focus, 0);
    EXPECT_EQ(rig.Profile(kSlotStandard).Flash, 0);
    EXPECT_EQ(rig.Profile(kSlotMicroscope).Focus, 0);
    EXPECT_EQ(rig.Profile(kSlotMicroscope).Flash, 2);
    EXPECT_EQ(rig.Profile(kSlotMakro).Flash, 0);
    EXPECT_EQ(rig.Profile(kSlotUser).Focus, 99);
    EXPECT_EQ(rig.Profile(kSlotUser).Flash, 3);
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_EQ(rig.messages.Messages[0].Text, QStringLiteral("Původní nastavení bylo obnoveno."));
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkInformation);
}

TEST(Setup, CameraListIsASingleChoiceWithoutTheLastModel)
{
    // Camera type 2 is preset, so row 2 must be the ticked one on showing.
    SetupRig rig(QString(), 2);
    QStringList names;
    for (int i = 0; i < rig.setup->clbCameras->count(); ++i)
        names << rig.setup->clbCameras->item(i)->text();
    // The list offers seven models. Type 7 has no row (see
    // TheRemovedModelTicksNothingAndOkKeepsIt).
    EXPECT_EQ(names, QStringList({"Velura K-120", "Velura K-170", "Velura K-130", "Velura K-110", "Velura K-181",
                                  "Velura K-190", "Velura K-200W"}));
    EXPECT_EQ(rig.setup->PageControl1->currentIndex(), 0);
    rig.setup->show();
    EXPECT_EQ(rig.CheckedCameras(), QList<int>{2});

    // Ticking another item leaves only the focused one ticked; unticking it ticks it again.
    rig.setup->clbCameras->setCurrentRow(5);
    rig.setup->clbCameras->item(5)->setCheckState(Qt::Checked);
    EXPECT_EQ(rig.CheckedCameras(), QList<int>{5});
    rig.setup->clbCameras->item(5)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(rig.CheckedCameras(), QList<int>{5});

    // A click on the check box of an item that had no focus gives it the focus and the tick.
    QListWidget* list = rig.setup->clbCameras;
    rig.setup->PageControl1->setCurrentWidget(rig.setup->tsCamera);
    const QRect row = list->visualItemRect(list->item(6));
    // Clicks 10 px in from the row's left edge, where the check box sits, on a row that is not
    // current.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 10, row.center().y()));
    EXPECT_EQ(rig.CheckedCameras(), QList<int>{6});
    EXPECT_EQ(list->currentRow(), 6);

    // OK stores row 6 as CameraType and calls CameraTypeChanged, which gives the panel the K-200W
    // title.
    rig.setup->btnOk->click();
    EXPECT_EQ(Options->CameraType, 6);
    EXPECT_TRUE(rig.panel->windowTitle().endsWith(QStringLiteral("K-200W"))) << rig.panel->windowTitle().toStdString();
    EXPECT_FALSE(rig.setup->isVisible());
}

TEST(Setup, TheRemovedModelTicksNothingAndOkKeepsIt)
{
    // Camera type 7 has no row, so nothing is ticked. OK then keeps 7 instead of storing some row.
    SetupRig rig(QString(), 7);
    rig.setup->show();
    EXPECT_TRUE(rig.CheckedCameras().isEmpty());
    rig.setup->btnOk->click();
    EXPECT_EQ(Options->CameraType, 7);
}

TEST(Setup, OkStoresTheChoicesAndCancelDropsThem)
{
    SetupRig rig;
    // A real folder inside the temporary home, so OK can accept it without asking.
    const QString folder = QDir(rig.home.path()).filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString oldFolder = Options->SaveFolder;

    // The same choices are made twice: first dropped with Escape, then accepted with OK. Both
    // times the shown window must first reflect the stored options.
    auto choose = [&] {
        rig.setup->show();
        EXPECT_FALSE(rig.setup->cbPicOnCard->isChecked());
        EXPECT_EQ(rig.setup->eFolder->text(), oldFolder);
        rig.setup->cbPicOnCard->setChecked(true);
        rig.setup->eFolder->setText(folder);
        rig.setup->clbCameras->setCurrentRow(3);
        rig.setup->clbCameras->item(3)->setCheckState(Qt::Checked);
    };
    choose();
    // Escape closes the window like Cancel and stores none of the three choices.
    QTest::keyClick(rig.setup.get(), Qt::Key_Escape);
    EXPECT_FALSE(rig.setup->isVisible());
    EXPECT_FALSE(Options->PicOnCard);
    EXPECT_EQ(Options->SaveFolder, oldFolder);
    // 0 is the camera type SetupRig starts with.
    EXPECT_EQ(Options->CameraType, 0);

    choose(); // showing again shows the options, not the dropped choices
    rig.setup->btnOk->click();
    EXPECT_FALSE(rig.setup->isVisible());
    EXPECT_TRUE(Options->PicOnCard);
    EXPECT_EQ(Options->SaveFolder, folder);
    EXPECT_EQ(Options->CameraType, 3);
    // An existing folder needs no question and gives no message.
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST(Setup, ABadSaveFolderIsRefusedAndNothingIsStored)
{
    test::TTempHome scratch;
    // A plain file, offered where a folder is expected.
    const QString file = scratch.write(QStringLiteral("a-file"), "x");
    // Two missing levels under the scratch home, which leads to the create question.
    const QString missing = QDir(scratch.path()).filePath(QStringLiteral("new/pictures"));
    struct Case {
        const char* Name;
        QString Folder;
        QString Message; // empty: a question comes first
    } cases[] = {
        {"empty", QStringLiteral("   "), QStringLiteral("Zadejte adresář pro ukládání obrázků.")},
        {"relative", QStringLiteral("Images"),
         QStringLiteral("Zadejte úplnou cestu k adresáři pro ukládání obrázků (začíná znakem /).")},
        {"a file", file, QStringLiteral("\"%1\" je soubor, ne adresář. Zadejte adresář pro ukládání obrázků.").arg(file)},
        // Not even the super-user can make files here.
        {"not writable", QStringLiteral("/proc"),
         QStringLiteral("Do adresáře \"/proc\" nelze zapisovat. Zvolte jiný adresář.")},
        {"cannot be made", QStringLiteral("/proc/lumivo"), QString()},
        {"missing, not to be made", missing, QString()},
    };
    // Each case also ticks picture-on-card and camera 4. A refused folder must keep these from
    // being stored as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetupRig rig;
        const QString oldFolder = Options->SaveFolder;
        rig.setup->show();
        rig.setup->cbPicOnCard->setChecked(true);
        rig.setup->clbCameras->setCurrentRow(4);
        rig.setup->clbCameras->item(4)->setCheckState(Qt::Checked);
        rig.setup->eFolder->setText(c.Folder);
        // Only the missing-folder case answers No. The others answer Yes, so creating /proc/lumivo
        // is actually attempted and fails.
        rig.messages.Answers = {QString(c.Name) == "missing, not to be made" ? anNo : anYes};
        rig.setup->btnOk->click();

        EXPECT_TRUE(rig.setup->isVisible()) << "the window stays open for a better folder";
        EXPECT_EQ(Options->SaveFolder, oldFolder);
        EXPECT_FALSE(Options->PicOnCard);
        EXPECT_EQ(Options->CameraType, 0);
        // An empty Message marks the two cases where the folder does not exist, so the create
        // question comes first.
        if (c.Message.isEmpty()) {
            ASSERT_EQ(rig.messages.Questions.size(), 1u);
            EXPECT_EQ(rig.messages.Questions[0].Text,
                      QStringLiteral("Adresář \"%1\" neexistuje.\nChcete jej vytvořit?").arg(c.Folder));
        } else {
            EXPECT_TRUE(rig.messages.Questions.empty());
        }
        // Answering Yes for /proc/lumivo gives one failure message after the question.
        if (QString(c.Name) == "cannot be made") {
            ASSERT_EQ(rig.messages.Messages.size(), 1u);
            EXPECT_EQ(rig.messages.Messages[0].Text, QStringLiteral("Adresář \"/proc/lumivo\" nelze vytvořit."));
        } else if (!c.Message.isEmpty()) {
            ASSERT_EQ(rig.messages.Messages.size(), 1u);
            EXPECT_EQ(rig.messages.Messages[0].Text, c.Message);
            EXPECT_EQ(rig.messages.Messages[0].Kind, mkError);
        } else {
            // After No nothing is shown and no folder is created.
            EXPECT_TRUE(rig.messages.Messages.empty());
            EXPECT_FALSE(QFileInfo::exists(missing));
        }
    }
}

TEST(Setup, AMissingFolderIsMadeOnYesAndAnUnchangedOneIsNotAskedAbout)
{
    SetupRig rig;
    // The default folder beside the program does not exist yet; OK without touching it asks nothing.
    ASSERT_FALSE(QFileInfo::exists(Options->SaveFolder));
    rig.setup->show();
    rig.setup->btnOk->click();
    EXPECT_FALSE(rig.setup->isVisible());
    EXPECT_TRUE(rig.messages.Questions.empty());

    const QString missing = QDir(rig.home.path()).filePath(QStringLiteral("new/pictures"));
    rig.setup->show();
    rig.setup->eFolder->setText(missing);
    rig.messages.Answers = {anYes};
    rig.setup->btnOk->click();
    EXPECT_EQ(rig.messages.Questions.size(), 1u);
    // Yes creates both missing levels and stores the new folder.
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_EQ(Options->SaveFolder, missing);
    EXPECT_FALSE(rig.setup->isVisible());
}

TEST(Setup, AutoSaveIsStoredOnOkWithAFolderThatCanTakeThePictures)
{
    SetupRig rig;
    rig.setup->show();
    EXPECT_FALSE(rig.setup->cbAutoSave->isChecked());

    // Switching it on asks about the missing default folder; No stores nothing.
    ASSERT_FALSE(QFileInfo::exists(Options->SaveFolder));
    // Auto-save needs a folder that exists, so this OK asks about the missing default even though
    // the edit is unchanged.
    rig.setup->cbAutoSave->setChecked(true);
    rig.setup->cbPicOnCard->setChecked(true);
    // No to creating the folder blocks the whole OK. Auto-save and picture-on-card both stay
    // unstored and the window stays open.
    rig.messages.Answers = {anNo};
    rig.setup->btnOk->click();
    EXPECT_EQ(rig.messages.Questions.size(), 1u);
    EXPECT_TRUE(rig.setup->isVisible());
    EXPECT_FALSE(platform::ReadAutoSave());
    EXPECT_FALSE(Options->PicOnCard);

    rig.messages.Answers = {anYes};
    // OK is pressed again and asks again. This time Yes creates the folder and stores both
    // choices.
    rig.setup->btnOk->click();
    EXPECT_FALSE(rig.setup->isVisible());
    EXPECT_TRUE(QFileInfo(Options->SaveFolder).isDir());
    EXPECT_TRUE(platform::ReadAutoSave());
    EXPECT_TRUE(Options->PicOnCard);

    // Cancel drops the change; the next showing shows the stored option.
    rig.setup->show();
    EXPECT_TRUE(rig.setup->cbAutoSave->isChecked());
    rig.setup->cbAutoSave->setChecked(false);
    // Cancel drops the unticked auto-save, so the stored value stays on.
    rig.setup->btnCancel->click();
    EXPECT_TRUE(platform::ReadAutoSave());
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST(Setup, AnAutoSaveThatCannotBeStoredKeepsTheWindowOpenAndTheOptions)
{
    SetupRig rig;
    // The save folder exists, so no question is asked. A directory sits where the settings file
    // goes, so writing the auto-save setting fails.
    ASSERT_TRUE(QDir().mkpath(Options->SaveFolder));
    ASSERT_TRUE(QDir().mkpath(platform::ProgramSettingsFile())); // a folder where the file should be
    rig.setup->show();
    rig.setup->cbAutoSave->setChecked(true);
    rig.setup->cbPicOnCard->setChecked(true);
    rig.setup->btnOk->click();
    EXPECT_TRUE(rig.setup->isVisible());
    // PicOnCard stays unstored too: the options are not stored when auto-save cannot be written.
    EXPECT_FALSE(Options->PicOnCard);
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_EQ(rig.messages.Messages[0].Text,
              QStringLiteral("Nastavení automatického ukládání nelze uložit do souboru \"%1\".")
                  .arg(platform::ProgramSettingsFile()));
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkError);
}

TEST(Setup, FolderButtonPutsTheChosenFolderIntoTheEdit)
{
    SetupRig rig;
    rig.setup->show();
    rig.setup->eFolder->setText(QStringLiteral("/start"));
    QStringList starts;
    QString answer = QStringLiteral("/chosen/folder");
    // BrowseFolder is asked with the edit's current text. An empty result means the dialog was
    // cancelled.
    rig.setup->BrowseFolder = [&](const QString& start) {
        starts << start;
        return answer;
    };
    rig.setup->btnSelectFolder->click();
    EXPECT_EQ(rig.setup->eFolder->text(), QStringLiteral("/chosen/folder"));
    // Empty stands for a cancelled dialog, and the edit keeps the folder chosen before.
    answer.clear(); // cancelled
    rig.setup->btnSelectFolder->click();
    EXPECT_EQ(rig.setup->eFolder->text(), QStringLiteral("/chosen/folder"));
    // The second browse starts from the folder picked by the first.
    EXPECT_EQ(starts, QStringList({"/start", "/chosen/folder"}));
}

TEST(Setup, WizardStartsTheSetupProgramWithZFAndStaysOpen)
{
    SetupRig rig;
    rig.setup->show();
    // With no SetupWizard in the temporary home yet, the button looks beside the executable and
    // reports that none was found.
    rig.setup->btnWizard->click();
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_EQ(rig.messages.Messages[0].Text,
              QStringLiteral("Průvodce nastavením nebyl nalezen:\n%1")
                  .arg(QCoreApplication::applicationDirPath() + QStringLiteral("/SetupWizard")))
        << "without one in LUMIVO_HOME the set-up program is looked for beside the executable";
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkError);

    // A set-up program that records how it was started.
    const QString record = rig.home.file(QStringLiteral("wizard-args"));
    // The script writes its argument count and arguments to a temporary file, then renames it. The
    // poll below therefore never sees a half-written record.
    const QString wizard = rig.home.write(
        QStringLiteral("SetupWizard"), QStringLiteral("#!/bin/sh\necho \"$#:$*\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(record).toUtf8());
    // Gives the script the owner's execute bit, which it needs to be started.
    QFile::setPermissions(wizard, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    rig.messages.Messages.clear();
    rig.setup->btnWizard->click();
    // The wizard runs on its own. This polls for up to 1000 × 10 ms = 10 s until its record
    // appears.
    for (int i = 0; i < 1000 && !QFileInfo::exists(record); ++i)
        QThread::msleep(10);
    // "1:ZF" means one argument, ZF. The window stays open and shows nothing.
    EXPECT_EQ(rig.home.read(QStringLiteral("wizard-args")), QByteArray("1:ZF\n"));
    EXPECT_TRUE(rig.messages.Messages.empty());
    EXPECT_TRUE(rig.setup->isVisible());

    // A program that cannot be started says so.
    rig.setup->StartWizard = [](const QStringList&) { return false; };
    rig.setup->btnWizard->click();
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_EQ(rig.messages.Messages[0].Text, QStringLiteral("Průvodce nastavením nelze spustit:\n%1").arg(wizard));
}

TEST(Setup, ShowingAgainFollowsTheOptionsAndF1OpensTheHelp)
{
    SetupRig rig;
    rig.setup->show();
    Options->PicOnCard = true;
    Options->SaveFolder = QStringLiteral("/elsewhere");
    Options->CameraType = 4;
    rig.setup->FormShow(); // what the main window does after reloading the configuration
    EXPECT_TRUE(rig.setup->cbPicOnCard->isChecked());
    EXPECT_EQ(rig.setup->eFolder->text(), QStringLiteral("/elsewhere"));
    EXPECT_EQ(rig.CheckedCameras(), QList<int>{4});

    // F1 pressed in a child control opens the help window.
    QTest::keyClick(rig.setup->eFolder, Qt::Key_F1);
    ASSERT_NE(platform::HelpWindow(), nullptr);
    EXPECT_TRUE(platform::HelpWindow()->isVisible());
    // Closes the help window so it does not outlive this test.
    platform::CloseAllHelpWindows();
}

// The settings window with a video capture component over three virtual grabbers: an analog grabber
// ("usbtv"), a card ("EM2860/SAA711X Reference Design") and an analog grabber whose card name is the one the
// window drives through page buttons ("USB 2.0 Capture").
struct LiveRig : SetupRig {
    video::TVideoCapture capture;
    // Handles to the three grabbers, so tests can read their current standard and input or unplug
    // one.
    std::shared_ptr<video::VirtualGrabber> usbtv, em28xx, usb20;
    std::vector<video::TVideoDevicePtr> devices;
    std::vector<bool> pictureControls; // the useDefaults of each ReadPictureControls
    // stored counts StoreLiveImageState calls and applied counts ApplyVideoInput calls, the two
    // things OK and Cancel can do to the live image.
    int stored = 0;
    int applied = 0;

    LiveRig()
    {
        // The first two devices come from CreateVirtualGrabberDevice, which also hands back the
        // grabber it wraps.
        devices.push_back(video::CreateVirtualGrabberDevice(QStringLiteral("usbtv"), {}, &usbtv));
        devices.push_back(video::CreateVirtualGrabberDevice(QStringLiteral("em28xx"), {}, &em28xx));
        // The third is a usbtv grabber wrapped by hand in a V4l2Device whose card name is "USB 2.0
        // Capture", the name the window handles through page buttons.
        usb20 = video::VirtualGrabber::Create(QStringLiteral("usbtv"));
        devices.push_back(std::make_shared<video::V4l2Device>(
            usb20->Io(), video::TVideoDeviceInfo{QStringLiteral("USB 2.0 Capture"), QStringLiteral("usb-2"),
                                                 usb20->Path(), QStringLiteral("usbtv")}));
        for (const auto& grabber : {usbtv, em28xx, usb20})
            grabber->SetAutoFrames(false);
        // The lister returns the devices vector, which RefreshDevices reads. Index 0 is usbtv,
        // opened just below.
        capture.SetDeviceLister([this] { return devices; });
        capture.RefreshDevices();
        EXPECT_TRUE(capture.SetVideoCaptureIndex(0));
        // The recorded source is usbtv, the device that Cancel puts back.
        Options->CapSource = QStringLiteral("usbtv");
        // Clears the panel's no-device flag, so the window offers the live image page.
        panel->NoVideoDevice = false;
        setup->VideoCapture = &capture;
        setup->ReadPictureControls = [this](bool useDefaults) { pictureControls.push_back(useDefaults); };
        setup->StoreLiveImageState = [this] { ++stored; };
        setup->ApplyVideoInput = [this] { ++applied; };
    }
    // Destroys the window first, since it holds a pointer to capture, which is destroyed before
    // the SetupRig base.
    ~LiveRig() { setup.reset(); }

    QStringList Items(QComboBox* list) const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    // What the user does: pick an entry of a list.
    void Pick(QComboBox* list, const QString& text)
    {
        const int index = list->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        list->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt reserves for the user's choice and
        // which the window acts on, so it is emitted by hand.
        emit list->activated(index);
    }
};

TEST(SetupLiveImage, PageShowsTheDevicesStandardAndInput)
{
    LiveRig rig;
    rig.setup->show();
    // Tab 3 is the live image page. It shows only when a video device is there.
    EXPECT_TRUE(rig.setup->PageControl1->isTabVisible(3));
    EXPECT_EQ(rig.Items(rig.setup->cbDevices),
              QStringList({"usbtv", "EM2860/SAA711X Reference Design", "USB 2.0 Capture"}));
    EXPECT_EQ(rig.setup->cbDevices->currentText(), QStringLiteral("usbtv"));
    QStringList offered;
    // The window must offer exactly what GetTVStandardList gives, padded names included.
    for (const auto& entry : video::GetTVStandardList(rig.capture))
        offered << entry.first;
    EXPECT_TRUE(offered.contains(QStringLiteral("PAL-B   ")));
    EXPECT_EQ(rig.Items(rig.setup->cbTVFormats), offered);
    EXPECT_EQ(rig.setup->cbTVFormats->currentData().toInt(), video::GetTVStandard(rig.capture));
    EXPECT_TRUE(rig.setup->rbComposite->isChecked());
    EXPECT_TRUE(rig.setup->rgInput->isEnabled());
    // Showing reads the picture controls once, without defaults.
    EXPECT_EQ(rig.pictureControls, std::vector<bool>{false});

    // The user's choices act on the device at once.
    rig.Pick(rig.setup->cbTVFormats, QStringLiteral("NTSC-M  "));
    EXPECT_EQ(rig.usbtv->CurrentStandard() & V4L2_STD_NTSC_M, V4L2_STD_NTSC_M);
    EXPECT_EQ(rig.usbtv->CurrentStandard() & V4L2_STD_PAL, 0u);
    rig.setup->rbSVideo->click();
    EXPECT_EQ(rig.usbtv->CurrentInput(), 1);
    rig.setup->rbComposite->click();
    EXPECT_EQ(rig.usbtv->CurrentInput(), 0);

    // Restoring the device defaults: PAL-B, composite, and the page shows them.
    rig.setup->rbSVideo->click();
    // Back on S-Video, TntButton1 puts the device defaults back on the device and on the page.
    rig.setup->TntButton1->click();
    EXPECT_EQ(rig.usbtv->CurrentStandard() & V4L2_STD_PAL_B, V4L2_STD_PAL_B);
    EXPECT_EQ(rig.usbtv->CurrentInput(), 0);
    EXPECT_EQ(rig.setup->cbTVFormats->currentData().toInt(), 0x10);
    EXPECT_TRUE(rig.setup->rbComposite->isChecked());
}

TEST(SetupLiveImage, TheUsbGrabberIsDrivenThroughItsPageButtons)
{
    LiveRig rig;
    rig.setup->show();
    // Switching the device moves the capture to index 2 and applies PAL and composite to the new
    // device.
    rig.Pick(rig.setup->cbDevices, QStringLiteral("USB 2.0 Capture"));
    EXPECT_EQ(rig.capture.VideoCaptureIndex(), 2);
    // The device defaults went onto the newly chosen device: PAL and composite.
    EXPECT_NE(rig.usb20->CurrentStandard() & V4L2_STD_PAL, 0u);
    EXPECT_EQ(rig.usb20->CurrentInput(), 0);
    // For this card name the standard list is cut down to just PAL and NTSC.
    EXPECT_EQ(rig.Items(rig.setup->cbTVFormats), QStringList({"PAL", "NTSC"}));
    EXPECT_EQ(rig.setup->cbTVFormats->currentText(), QStringLiteral("PAL"));
    EXPECT_TRUE(rig.setup->rbComposite->isChecked());

    rig.Pick(rig.setup->cbTVFormats, QStringLiteral("NTSC"));
    EXPECT_NE(rig.usb20->CurrentStandard() & V4L2_STD_525_60, 0u);
    EXPECT_EQ(rig.usb20->CurrentStandard() & V4L2_STD_625_50, 0u);
    rig.setup->rbSVideo->click();
    EXPECT_EQ(rig.usb20->CurrentInput(), 1);
    // The page is read again from the device and still shows NTSC and S-Video, so the choices
    // reached the device.
    rig.setup->RefreshLiveImagePage();
    EXPECT_EQ(rig.setup->cbTVFormats->currentText(), QStringLiteral("NTSC"));
    EXPECT_TRUE(rig.setup->rbSVideo->isChecked());
}

TEST(SetupLiveImage, CancelPutsTheRecordedDeviceBackAndOkRecordsTheNewOne)
{
    {
        LiveRig rig;
        rig.setup->show();
        rig.Pick(rig.setup->cbDevices, QStringLiteral("EM2860/SAA711X Reference Design"));
        ASSERT_EQ(rig.capture.VideoCaptureIndex(), 1);
        // Drops the read made on showing, so only Cancel's read is counted.
        rig.pictureControls.clear();
        rig.setup->btnCancel->click();
        EXPECT_FALSE(rig.setup->isVisible());
        EXPECT_EQ(rig.capture.VideoCaptureDeviceName(), QStringLiteral("usbtv"));
        EXPECT_EQ(rig.pictureControls, std::vector<bool>{false});
        EXPECT_EQ(rig.applied, 1) << "the recorded standard and input go back on the device";
        // Cancel stores nothing; the state is restored instead.
        EXPECT_EQ(rig.stored, 0);
    }
    LiveRig rig;
    rig.setup->show();
    rig.Pick(rig.setup->cbDevices, QStringLiteral("EM2860/SAA711X Reference Design"));
    // OK keeps the device at index 1, stores the live image state once and applies nothing.
    rig.setup->btnOk->click();
    EXPECT_EQ(rig.capture.VideoCaptureIndex(), 1);
    EXPECT_EQ(rig.stored, 1);
    EXPECT_EQ(rig.applied, 0);
}

TEST(SetupLiveImage, ADeviceThatVanishedIsReportedAndTheWorkingOneStays)
{
    LiveRig rig;
    rig.setup->show();
    // Unplugged before it is picked, so opening it fails.
    rig.em28xx->Unplug();
    rig.Pick(rig.setup->cbDevices, QStringLiteral("EM2860/SAA711X Reference Design"));
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_TRUE(rig.messages.Messages[0].Text.startsWith(
        QStringLiteral("Zařízení pro živý obraz \"EM2860/SAA711X Reference Design\" nelze otevřít.")))
        << rig.messages.Messages[0].Text.toStdString();
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkError);
    // The capture falls back to usbtv, still open, and the list selects it again.
    EXPECT_EQ(rig.capture.VideoCaptureDeviceName(), QStringLiteral("usbtv"));
    EXPECT_TRUE(rig.capture.Device()->IsOpen());
    EXPECT_EQ(rig.setup->cbDevices->currentText(), QStringLiteral("usbtv"));
}

TEST(SetupLiveImage, AdvancedButtonHandsTheComponentToTheDeviceDialog)
{
    LiveRig rig;
    rig.setup->show();
    EXPECT_FALSE(rig.setup->Button1->isEnabled()) << "no device dialog to open";
    QDialog dialog;
    video::TVideoCapture* handed = nullptr;
    // A recorder that opens a dialog. FormShow then re-reads whether there is one, which enables
    // Button1.
    rig.setup->ShowGraphConfig = [&](video::TVideoCapture& capture) {
        handed = &capture;
        dialog.show();
        return &dialog;
    };
    rig.setup->FormShow();
    ASSERT_TRUE(rig.setup->Button1->isEnabled());
    rig.setup->Button1->click();
    EXPECT_EQ(handed, &rig.capture);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
    // The device dialog opens beside the settings window, which stays shown.
    EXPECT_TRUE(rig.setup->isVisible());
}

TEST(SetupLiveImage, WizardReleasesTheDeviceAndTakesItBackWhenItCannotStart)
{
    LiveRig rig;
    // An executable script exists, so the button goes on to call StartWizard, replaced below to
    // record its arguments.
    const QString wizard = rig.home.write(QStringLiteral("SetupWizard"), "#!/bin/sh\n");
    QFile::setPermissions(wizard, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    rig.setup->show();
    ASSERT_TRUE(rig.capture.IsPreviewing());
    QStringList started;
    bool starts = true;
    rig.setup->StartWizard = [&](const QStringList& arguments) {
        started = arguments;
        return starts;
    };
    rig.setup->btnWizard->click();
    EXPECT_EQ(started, QStringList{QStringLiteral("ZF")});
    EXPECT_FALSE(rig.capture.Device()->IsOpen()) << "the set-up program may open the device";

    // The first start left the device closed, so the preview is started again before the failing
    // attempt.
    rig.capture.StartPreview();
    starts = false;
    rig.setup->btnWizard->click();
    EXPECT_TRUE(rig.capture.IsPreviewing()) << "the live picture comes back when the wizard does not start";
    // The failed start shows one message.
    EXPECT_EQ(rig.messages.Messages.size(), 1u);
}

TEST(SetupLiveImage, PageHiddenWithoutAVideoDevice)
{
    SetupRig rig;
    // Without a video device the window hides the live image tab when it is shown.
    rig.panel->NoVideoDevice = true;
    rig.setup->show();
    EXPECT_FALSE(rig.setup->PageControl1->isTabVisible(3));
    // The hidden tab keeps its title.
    EXPECT_EQ(rig.setup->PageControl1->tabText(3), QStringLiteral("Živý obraz"));
    // Nothing on the page acts without a device, and OK and Cancel leave the live image alone.
    int calls = 0;
    rig.setup->StoreLiveImageState = [&] { ++calls; };
    rig.setup->ApplyVideoInput = [&] { ++calls; };
    rig.setup->ReadPictureControls = [&](bool) { ++calls; };
    // None of the three callbacks may run: not on refreshing the page, not on OK and not on
    // Cancel.
    rig.setup->RefreshLiveImagePage();
    rig.setup->btnOk->click();
    rig.setup->show();
    rig.setup->btnCancel->click();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace lumivo::config
