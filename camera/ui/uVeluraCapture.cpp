// The camera panel's capture, card erasing and profiles: the window steps around the sequences of
// camera/core/CaptureSequence, which the command line runs too.
#include "camera/core/CaptureSequence.h"
#include "camera/core/GPhotoCamera.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/Rounding.h"

#include <algorithm>

#include <QAction>
#include <QEventLoop>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

namespace lumivo::camera {

// The panel's side of a capture and of a profile application: its progress display, and its lists and
// sliders, whose handlers send each setting.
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
    void StepProgress() override { p.StepProgress(); }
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
        progress.show();
        progress.pbScan->setMaximum(6);
        progress.Label1->setText(tr("Snímání obrázku"));
    }
}

void TfrmVeluraControl::HideProgress()
{
    EndDownloadBar();
    pnlFullscreenProgress->hide();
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
    QCoreApplication::processEvents();
}

void TfrmVeluraControl::DownloadProgress(void*, int received, int)
{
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
    label->repaint();
    bar->repaint();
    // A slow transfer must not freeze the windows: they repaint, input waits until the capture is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

void TfrmVeluraControl::CapturePicture()
{
    // Ctrl+Enter stays live while the message loop runs between the steps: a second capture, or one
    // in the middle of a profile, would interleave its camera commands with the running ones.
    if (!Connected || m_capturing || ApplyingProfile)
        return;
    // The editor may hold a picture that exists nowhere else: it is saved or given up first, or nothing is taken.
    if (OnBeforeCapture && !OnBeforeCapture())
        return;
    m_capturing = true;
    Busy = true;
    const bool lcdWasOn = acLCD->isChecked();
    const bool wasModified = ProfileModified;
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
            QCoreApplication::processEvents();
            // Executing the checked action switches the camera's live picture off.
            acLCD->setChecked(true);
            ExecuteAction(acLCD);

            TPanelSteps steps(*this);
            std::optional<TDownloadedPicture> downloaded =
                CaptureAndDownload(*CameraLib, Opt().CameraType, Opt().PicOnCard, PicCount, *PictureStream, steps);
            if (downloaded) {
                try {
                    Picture = std::make_unique<QImage>(std::move(downloaded->Picture));
                    PictureFileName = downloaded->FileName;
                    PictureKeptOnCard = Opt().CameraType == 2 || Opt().PicOnCard;
                    if (OnPictureCaptured)
                        OnPictureCaptured(this);
                    // A picture the card is not to keep leaves the camera only once the editor took it.
                    if (!PictureKeptOnCard && !Picture)
                        EraseDownloadedPicture();
                } catch (...) {
                    PictureStream->seek(0);
                    throw;
                }
                PictureStream->seek(0);
            }
        }
    } catch (const ECardFullError&) {
        // The camera is still there: the card ran full while it took the picture.
        RemainCount = 0;
        HideProgress();
        WarnCardFull();
    } catch (const std::exception&) {
        HandleCameraLost();
    }

    if (Connected) {
        // Executing the action toggles it back to the state it had before the capture.
        acLCD->setChecked(!lcdWasOn);
        ExecuteAction(acLCD);
        ShowLivePicture(true);
        EnableControls(-1, true);
        cbExposureMeteringChange();
        ProfileModified = wasModified;
        if (!wasModified)
            CheckProfileByTag(Opt().Profile);
    }
    HideProgress();
    Busy = false;
    m_capturing = false;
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
    Busy = true;
    try {
        EraseCard(*CameraLib, Opt().CameraType);
    } catch (const std::exception&) {
        HandleCameraLost();
    }
    Busy = false;
}

void TfrmVeluraControl::acStandardExecute(QAction* action)
{
    ApplyProfile(TagOf(action));
    CheckProfileAction(action);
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
