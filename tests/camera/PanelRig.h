#pragma once

// A camera panel over a virtual camera for the panel's tests.
#include "camera/core/CameraController.h"
#include "camera/core/CaptureSequence.h"
#include "camera/core/VirtualCamera.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"
#include "tests/support/FindPart.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// Readable QString output in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace lumivo::camera {

using lumivo::test::Choose;
using lumivo::test::ChooseAgain;
using lumivo::test::Find;
using lumivo::test::Fire;
using lumivo::test::MovedTo;

// A capture runs on the camera's thread and ends with a queued report: the events are run until the camera is
// free again (the report handled) or the time is up.
inline void WaitForCamera(TfrmVeluraControl& panel, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (panel.Busy() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.Busy()) << "the capture did not end";
}

inline const QString kNotFound = QStringLiteral(
    "Kamera nebyla nalezena.\n\r1. Ujistěte se, že je kamera zapnuta, propojena kabelem s počítačem a přepnuta do "
    "režimu pro ovlávání z PC.\n\r2. Pokračujte tlačítkem Připojit.");
inline const QString kLost = QStringLiteral("Kamera byla odpojena.");

// A panel over a virtual camera, with its own home folder, options and message recorder.
struct PanelRig {
    lumivo::test::TTempHome home;
    TRecordingPresenter messages;
    TScopedPresenter scope{&messages};
    VirtualCamera* camera = nullptr;
    // The progress window start-up hands the panel.
    TfrmProgress progress;
    std::unique_ptr<TfrmVeluraControl> panel;

    // makeCamera, when given, makes the camera (a virtual camera with a changed behaviour).
    using TMakeCamera = std::function<std::unique_ptr<VirtualCamera>(TVirtualCameraConfig, std::function<int()>)>;

    explicit PanelRig(const QString& faults = QString(), int cameraType = 0, QStringList args = {},
                      TMakeCamera makeCamera = {}, int profile = 1)
    {
        config::Options = new config::TOptions();
        config::Options->CameraType = cameraType;
        config::Options->Profile = profile;
        panel = std::make_unique<TfrmVeluraControl>(args, [this, faults, makeCamera]() -> std::unique_ptr<ZephLibrary> {
            auto model = [] { return config::Options->CameraType; };
            auto config = TVirtualCameraConfig::FromString(faults);
            std::unique_ptr<VirtualCamera> owned =
                makeCamera ? makeCamera(config, model) : std::make_unique<VirtualCamera>(config, model);
            camera = owned.get();
            return owned;
        });
        panel->frmProgress = &progress;
    }
    ~PanelRig()
    {
        panel.reset();
        delete config::Options;
        config::Options = nullptr;
    }

    // Shows the panel (which connects) and forgets the calls made so far.
    void Connect()
    {
        panel->show();
        ASSERT_TRUE(panel->Controller().Connected());
        camera->ClearCalls();
    }

    // A capture from start to end.
    void Capture()
    {
        panel->CapturePicture();
        camera::WaitForCamera(*panel);
    }
    void WaitForCamera() { camera::WaitForCamera(*panel); }

    QList<QWidget*> Tagged(int tag) const
    {
        QList<QWidget*> result;
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (TfrmVeluraControl::TagOf(w) == tag)
                result << w;
        return result;
    }

    // The settings a capture sends before it takes the picture (between switching the live picture off and the
    // capture's own set-up).
    QStringList SettingsSentByCapture()
    {
        camera->ClearCalls();
        Capture();
        const QStringList calls = camera->CallTexts();
        const qsizetype first = calls.indexOf(QStringLiteral("SetLcdMode(0, 1)")) + 1;
        const qsizetype end = calls.indexOf(QStringLiteral("GetCaptureProp(0)"));
        EXPECT_GT(first, 0);
        EXPECT_GE(end, first);
        return calls.mid(first, end - first);
    }

    // Whether one of the profile buttons is pressed (a setting changed by hand releases them all).
    bool ProfileMarked() const
    {
        for (const char* name : {"acStandard", "acMicroscope", "acMakro", "acUser"})
            if (Find<QAction>(*panel, name)->isChecked())
                return true;
        return false;
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& m : messages.Messages)
            texts << m.Text;
        return texts;
    }
};

} // namespace lumivo::camera
