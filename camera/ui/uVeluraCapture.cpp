// The camera panel's capture, card erasing and profiles. A capture runs on the camera controller's thread and
// reports back; a profile steps around the sequences of camera/core/CaptureSequence, which the command line runs too.
#include "camera/core/CameraController.h"
#include "camera/core/CaptureSequence.h"
#include "camera/core/GPhotoCamera.h"
#include "camera/core/ProfileObjective.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/Rounding.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace lumivo::camera {

// The panel's side of a profile application: its progress display, and its lists and sliders, whose handlers
// send each setting.
class TPanelSteps : public TProfileSteps {
public:
    explicit TPanelSteps(TfrmVeluraControl& panel) : p(panel) {}

    bool Connected() const override { return p.Connected; }

    void SendAllSettings() override
    {
        p.SendAllSettings();
        if (p.cbCameraMode->currentIndex() == 2)
            p.tbFocusChange();
    }
    // A profile's camera commands keep the window thread waiting: the progress window is painted at each step.
    void StepProgress() override
    {
        p.StepProgress();
        if (p.frmProgress && p.frmProgress->isVisible())
            p.frmProgress->repaint();
    }
    void ProgressText(const QString& text) override { p.Progress().Label1->setText(text); }
    void PictureSizeKnown(int size) override { p.PictureSize = size; }

    void SelectMetering(int entry) override
    {
        Select(p.cbExposureMetering, entry);
        p.cbExposureMeteringChange();
    }
    void SelectSensitivity(int entry) override
    {
        Select(p.cbSensitivity, entry);
        p.cbSensitivityChange();
    }
    void SelectCameraMode(int entry) override
    {
        Select(p.cbCameraMode, entry);
        p.cbCameraModeChange();
    }
    void SelectWhiteBalance(int entry) override
    {
        Select(p.cbWB, entry);
        p.cbWBChange();
    }
    void SelectCorrection(int entry) override
    {
        Select(p.cbExposureAdjustment, entry);
        p.cbExposureAdjustmentChange();
    }
    void SetZoom(int position) override
    {
        p.tbZoom->setValue(position);
        p.tbZoomChange();
    }
    void SetFocus(int position) override
    {
        p.tbFocus->setValue(position);
        if (p.cbCameraMode->currentIndex() == 2)
            p.tbFocusChange();
    }
    void SelectAperture(int value) override
    {
        const int entry = p.cbAperture->findData(value);
        if (entry >= 0)
            p.cbAperture->setCurrentIndex(entry);
    }
    void SelectShutter(int microseconds) override
    {
        for (size_t position = 0; position < ShutterSpeeds.size(); ++position) {
            if (ShutterSpeeds[position].Value == microseconds) {
                // The slider clamps a position beyond its model's range; the label keeps the profile's time.
                p.tbShutter->setValue(static_cast<int>(position));
                p.Label33->setText(QString::fromLatin1(ShutterSpeeds[position].Text));
                return;
            }
        }
    }
    void RefreshCardState(int& remainCount, int& picCount) override
    {
        p.RefreshCardState();
        remainCount = p.RemainCount;
        picCount = p.PicCount;
    }
    void WarnCardFull() override { p.WarnCardFull(); }
    void SelectFlash(int entry) override
    {
        Select(p.cbFlash, entry);
        p.cbFlashChange();
    }
    void SelectResolution(int entry) override
    {
        Select(p.cbResolution, entry);
        p.cbResolutionChange();
    }

private:
    // Selecting by program runs no handler; a position outside the list leaves it without a selection.
    static void Select(QComboBox* box, int entry) { box->setCurrentIndex(entry >= 0 && entry < box->count() ? entry : -1); }

    TfrmVeluraControl& p;
};

TfrmProgress& TfrmVeluraControl::Progress()
{
    if (!frmProgress) {
        m_ownProgress = std::make_unique<TfrmProgress>();
        frmProgress = m_ownProgress.get();
    }
    return *frmProgress;
}

bool TfrmVeluraControl::FullscreenMode() const { return acFullscreen->isChecked(); }

void TfrmVeluraControl::ShowLivePicture(bool visible)
{
    if (VideoCapture)
        VideoCapture->setVisible(visible);
}

void TfrmVeluraControl::ShowCaptureProgress()
{
    if (FullscreenMode()) {
        pbFullscreen->setMaximum(6);
        PlaceFullscreenProgress();
        pnlFullscreenProgress->show();
        pnlFullscreenProgress->raise();
        pbFullscreen->setValue(0);
    } else {
        TfrmProgress& progress = Progress();
        progress.OnCancel = [this] { CancelCapture(); };
        progress.btnCancel->show();
        progress.show();
        progress.pbScan->setMaximum(6);
        progress.Label1->setText(tr("Snímání obrázku"));
    }
}

void TfrmVeluraControl::HideProgress()
{
    EndDownloadBar();
    pnlFullscreenProgress->hide();
    if (frmProgress) {
        frmProgress->btnCancel->hide();
        frmProgress->OnCancel = nullptr;
    }
    if (frmProgress && frmProgress->isVisible())
        frmProgress->close();
}

void TfrmVeluraControl::WarnCardFull()
{
    // The progress window stays on top of every window, the message box too: it steps aside while the box is up.
    const bool progressShown = frmProgress && frmProgress->isVisible();
    const int step = progressShown ? frmProgress->pbScan->value() : 0;
    if (progressShown)
        frmProgress->hide();
    ShowProgramMessage(CardFullMessage() + QStringLiteral("\n\r") + tr("Tlačítko „Smazat“ na tomto panelu smaže obsah karty."),
                       mkWarning);
    if (progressShown) {
        frmProgress->show();
        frmProgress->pbScan->setValue(step); // showing starts the bar again
    }
}

void TfrmVeluraControl::StepProgress()
{
    EndDownloadBar();
    if (FullscreenMode()) {
        // The bar repaints itself at once for a step of this size.
        pbFullscreen->setValue(std::min(pbFullscreen->value() + 1, pbFullscreen->maximum()));
    } else {
        Progress().StepIt();
    }
}

void TfrmVeluraControl::DownloadProgress(int received, int total)
{
    if (total > 0)
        PictureSize = total;
    if (PictureSize <= 0)
        return;
    const int percent = RoundInt(static_cast<double>(received) / PictureSize * 100.0);
    if (percent == m_downloadPercent)
        return;
    QLabel* label = Progress().Label1;
    label->setText(tr("Stahování obrázku") + QString::asprintf(" %d%%", percent));
    // While the picture comes in, the bar shows the same figure as the text; the steps take over afterwards.
    QProgressBar* bar = DownloadBar();
    if (m_downloadPercent < 0) {
        m_stepsBeforeDownload = bar->value();
        m_stepsMaximum = bar->maximum();
        bar->setRange(0, 100);
    }
    m_downloadPercent = percent;
    bar->setValue(std::clamp(percent, 0, 100));
}

QProgressBar* TfrmVeluraControl::DownloadBar() { return FullscreenMode() ? pbFullscreen : Progress().pbScan; }

void TfrmVeluraControl::EndDownloadBar()
{
    if (m_downloadPercent < 0)
        return;
    m_downloadPercent = -1;
    QProgressBar* bar = DownloadBar();
    bar->setRange(0, m_stepsMaximum);
    bar->setValue(m_stepsBeforeDownload);
}

void TfrmVeluraControl::acCaptureExecute() { CapturePicture(); }

// The capture itself runs on the camera's thread: this starts it and returns; FinishCapture ends it when the
// camera reports back. A capture that is refused or never starts ends here at once.
void TfrmVeluraControl::CapturePicture()
{
    // One capture at a time: a request while the camera works (Ctrl+Enter again) is refused.
    if (!Connected || m_camera->Busy())
        return;
    // The editor may hold a picture that exists nowhere else: it is saved or given up first, or nothing is taken.
    if (OnBeforeCapture && !OnBeforeCapture())
        return;
    if (!Connected || m_camera->Busy())
        return;
    m_lcdWasOn = acLCD->isChecked();
    m_profileWasModified = ProfileModified;
    PictureSize = 0;
    try {
        RefreshCardState();
        if (!Connected) {
            // The card could not be read: the camera is lost and already reported.
        } else if (RemainCount == 0) {
            WarnCardFull();
        } else {
            ShowCaptureProgress();
            EnableControls(-1, false);
            ShowLivePicture(false);
            // Executing the checked action switches the camera's live picture off.
            acLCD->setChecked(true);
            ExecuteAction(acLCD);
            if (Connected) {
                TCaptureRequest request;
                request.CameraType = Opt().CameraType;
                request.PicOnCard = Opt().PicOnCard;
                request.PicCount = PicCount;
                request.Shown = ShownSettings();
                request.ResolutionCodes = ResolutionCodes;
                request.WBListKind = WBListKind;
                request.Objective = Objective;
                if (request.Shown.CameraMode == 2) {
                    LogValue(QStringLiteral("Focus"), request.Shown.Focus);
                    tbFocus->setToolTip(QString::number(request.Shown.Focus));
                }
                if (m_camera->RequestCapture(request))
                    return;
            }
        }
    } catch (const std::exception&) {
        HandleCameraLost();
    }
    FinishCapture();
}

void TfrmVeluraControl::CancelCapture() { m_camera->Cancel(); }

bool TfrmVeluraControl::Busy() const { return m_camera->Busy(); }

void TfrmVeluraControl::PictureDownloaded(const TDownloadedPicture& downloaded)
{
    // The editor takes the picture, the camera's exact bytes and the name as one value.
    const bool taken = OnPictureCaptured && OnPictureCaptured(downloaded);
    // A picture the card is not to keep leaves the camera only once the editor took it, when the camera takes
    // requests again at the capture's end.
    m_eraseWhenCaptureEnds = !downloaded.KeptOnCard && taken;
}

void TfrmVeluraControl::CaptureEnded(TCaptureOutcome outcome, int picCount)
{
    PicCount = picCount;
    switch (outcome) {
    case TCaptureOutcome::CardFull:
        // The camera is still there: the card ran full while it took the picture.
        RemainCount = 0;
        HideProgress();
        WarnCardFull();
        break;
    case TCaptureOutcome::Lost:
        HandleCameraLost();
        break;
    case TCaptureOutcome::Cancelled:
        Log(QStringLiteral("Capture cancelled"));
        break;
    case TCaptureOutcome::Downloaded:
        if (m_eraseWhenCaptureEnds)
            EraseDownloadedPicture();
        break;
    case TCaptureOutcome::NoPicture:
        break;
    }
    m_eraseWhenCaptureEnds = false;
    FinishCapture();
}

// After a capture, whether or not it took a picture: the live picture, the controls and the profile's mark as
// they were before it.
void TfrmVeluraControl::FinishCapture()
{
    if (Connected) {
        // Executing the action toggles it back to the state it had before the capture.
        acLCD->setChecked(!m_lcdWasOn);
        ExecuteAction(acLCD);
        ShowLivePicture(true);
        EnableControls(-1, true);
        cbExposureMeteringChange();
        ProfileModified = m_profileWasModified;
        if (!m_profileWasModified)
            CheckProfileByTag(Opt().Profile);
    }
    HideProgress();
}

void TfrmVeluraControl::EraseDownloadedPicture()
{
    // The picture is in the editor: a camera that cannot erase it only keeps a copy, which is no failure.
    try {
        CameraLib->ErasePicture();
    } catch (const std::exception& e) {
        Log(QStringLiteral("ErasePicture: ") + QString::fromUtf8(e.what()));
    }
}

void TfrmVeluraControl::acDeleteCardExecute()
{
    if (!Connected)
        return;
    TQuestion question;
    question.Caption = QStringLiteral("Lumivo");
    question.Text = tr("Smazat obsah paměťové karty?");
    question.Buttons = qbYesNoCancel;
    question.DefaultButton = anNo;
    question.Icon = qiQuestion;
    if (AskQuestion(question) != anYes)
        return;
    try {
        EraseCard(*CameraLib, Opt().CameraType);
    } catch (const ECameraBusy&) {
        // Refused while a capture runs; nothing was erased.
    } catch (const std::exception&) {
        HandleCameraLost();
    }
}

void TfrmVeluraControl::acStandardExecute(QAction* action)
{
    ApplyProfile(TagOf(action));
    CheckProfileAction(action);
    // A profile stored with an objective brings it back; one never stored with one leaves the choice alone.
    if (const std::optional<QString> objective = ReadProfileObjective(TagOf(action)))
        SelectObjective(*objective);
}

void TfrmVeluraControl::ApplyProfile(int slot)
{
    if (!Connected)
        return;
    if (slot < 0 || slot >= config::kProfileCount)
        slot = config::kSlotMicroscope;
    const config::TProfile& profile = *Profiles[static_cast<size_t>(slot)];
    LogValue(QStringLiteral("Profile"), slot);
    ApplyingProfile = true;
    Opt().Profile = slot;
    try {
        EnableControls(-1, false);
        TfrmProgress& progress = Progress();
        progress.show();
        progress.Label1->setText(tr("Nastavení profilu"));
        progress.pbScan->setMaximum(8);

        TPanelSteps steps(*this);
        if (!ApplyProfileSettings(*CameraLib, profile, Opt().CameraType, steps)) {
            // Stopped at a connection check: the loss has been handled; nothing is being applied any more.
            ApplyingProfile = false;
            HideProgress();
            return;
        }
        HideProgress();
        EnableControls(-1, true);
        ApplyingProfile = false;
        cbExposureMeteringChange();
        ProfileModified = false;
        acRefreshLCD->setEnabled(acLCD->isChecked());
        ToolButton2->setEnabled(acRefreshLCD->isEnabled());
    } catch (const std::exception&) {
        ApplyingProfile = false;
        EnableControls(-1, true);
        HandleCameraLost();
    }
}

} // namespace lumivo::camera
