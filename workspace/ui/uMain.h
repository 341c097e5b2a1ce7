#pragma once

#include "camera/core/CaptureSequence.h"
#include "imaging/core/ScaleBar.h"
#include "imaging/core/uOptionsObject.h"
#include "platform/core/ProgressPacer.h"
#include "printing/core/PrintJob.h"
#include "workspace/core/PictureDocument.h"
#include "imaging/ui/uCalibrate.h"
#include "workspace/ui/WindowLinks.h"
#include "workspace/ui/uMeasure.h"
#include "workspace/ui/WindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QImage>
#include <QLabel>
#include <QLineF>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QFileDialog;
class QPrintDialog;
class QMenu;
class QProgressBar;
class QScrollArea;
class QStatusBar;
class QToolBar;

namespace lumivo::workspace {

// A rectangle as the view keeps it: (Left, Top) where a drag started, (Right, Bottom) where it is now; the corners
// are not ordered. Left == Right or Top == Bottom is empty.
struct TRectI {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool IsEmpty() const { return Left == Right || Top == Bottom; }
    bool operator==(const TRectI&) const = default;
};

// Custom cursor numbers of the view.
constexpr int crSelectArea = 100;
constexpr int crPanHand = 101;
// The view's cursors by number, loaded when the main window is created; the arrow for any other number.
QCursor ViewCursor(int number);

// The stretched picture of the view.
class TImageControl : public QWidget {
public:
    explicit TImageControl(QWidget* parent) : QWidget(parent) {}
    const QImage* Picture = nullptr;
    // Bytes the view keeps besides the picture: a scaled copy only while the view is reduced.
    qint64 CachedBytes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_cache;
    qint64 m_cacheKey = 0;
};

// The transparent box over the picture: draws the selection frame and takes the mouse.
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* parent);
    std::function<void(QPainter&)> OnPaint;
    std::function<void(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)> OnMouseDown;
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)> OnMouseUp;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The program's main window: an editor for one picture at a time, with a scrolling, zooming view, a preview
// panel and a status bar. Its window class for other copies of the program is "TfrmTwain".
class TfrmTwain : public QMainWindow {
    Q_OBJECT
public:
    // start: what the command line asks of the first activation.
    explicit TfrmTwain(const TStartRequest& start = {}, QWidget* parent = nullptr);
    // The camera panel this window owns goes first, while this window and every other still stand: it
    // disconnects the camera and writes its profiles.
    ~TfrmTwain() override;

    // The other windows of the run, used from the first showing on.
    void LinkWindows(const TWindowLinks& windows);
    const TWindowLinks& LinkedWindows() const { return m_windows; }
    // Takes the run's camera panel as a tool window of this one: a window manager keeps it above this window
    // instead of letting it fall behind at the first click in the picture. This window owns it from now on.
    void TakeCameraPanel(std::unique_ptr<camera::TfrmVeluraControl> panel);

    // --- document and view (fields named as the window keeps them) ---
    // The picture and everything known about it; the view shows its picture.
    PictureDocument& Document() { return m_document; }
    const PictureDocument& Document() const { return m_document; }
    bool CloseAfterSave = false;
    bool FitToWindow = true;
    double ZoomFactor = 1.0;
    bool FirstActivation = true;
    qint64 JpegSaveSource = 0;          // cache key of the picture handed to the quality dialog
    imaging::TPixelSize JpegSavePixelSize; // and its scale, written into the file the dialog gives
    TRectI SelectionRect;
    QPoint PanOrigin;
    // The line of the measuring tool in picture pixels, from where the drag started; none until one is drawn on
    // this picture.
    std::optional<QLineF> MeasureLine;
    bool MeasureDragging = false;
    // Where and how the bar over the view is drawn (read when the window is made and when the bar is switched).
    imaging::TScaleBarSettings ScaleBarSettings;
    QList<QPointer<QWidget>> FrontWindows;
    // Called when the window has agreed to close (the run ends then).
    std::function<void()> OnClosed;

    // --- controls ---
    QToolBar* ToolBar3 = nullptr;
    QWidget* pnlPreview = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* imgPreview = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblSizeX = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblSizeY = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblZoom = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* ScrollContent = nullptr;
    TImageControl* MainImage = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    QStatusBar* sbStatus = nullptr;
    QLabel* sbPanels[4] = {nullptr, nullptr, nullptr, nullptr};
    QProgressBar* pbAction = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* dlgSave = nullptr;
    QPrintDialog* PrintDialog = nullptr; // made on the first print

    // --- actions (Tag 1: needs a picture) ---
    QList<QAction*> ActionList;
    QAction* acFileOpen = nullptr;
    QAction* acFileSave = nullptr;
    QAction* acFilePrint = nullptr;
    QAction* acFilePrintSetup = nullptr;
    QAction* acFileInfo = nullptr;
    QAction* acFileExit = nullptr;
    QAction* acEditUndo = nullptr;
    QAction* acEditCopy = nullptr;
    QAction* acEditPaste = nullptr;
    QAction* acEditSelect = nullptr;
    QAction* acEditSelectAll = nullptr;
    QAction* acEditFlip = nullptr;
    QAction* acEditMirror = nullptr;
    QAction* acEditRotate90 = nullptr;
    QAction* acEditRotate270 = nullptr;
    QAction* acEditCrop = nullptr;
    QAction* acEditResize = nullptr;
    QAction* acEditColorBlance = nullptr;
    QAction* acEditContrast = nullptr;
    QAction* acEditMeasure = nullptr;
    QAction* acEditCalibrate = nullptr;
    QAction* acEditBurnScaleBar = nullptr;
    QAction* acShowScaleBar = nullptr;
    QAction* acShowMeasurements = nullptr;
    QAction* acCapture = nullptr;
    QAction* acShowPreview = nullptr;
    QAction* acShowZoomAll = nullptr;
    QAction* acShowZoom = nullptr;
    QAction* acShowZoomPlus = nullptr;
    QAction* acShowZoomMinus = nullptr;
    QActionGroup* PictureCommands = nullptr; // open, paste, save and the edits: off while the camera is busy
    QAction* Npovda2 = nullptr;
    QAction* Oproduktu1 = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuHelp = nullptr;

    static int Tag(const QAction* action);

    // --- view (uMain.cpp) ---
    void UpdateView();
    void SetZoom(double factor);
    // The zoom change keeping the picture point under anchor (a point of the visible area) in place; without an
    // anchor, the picture point at the centre of the visible area stays at its centre.
    void SetZoomAt(double factor, std::optional<QPoint> anchor);
    // Ctrl+wheel: one zoom step in or out at the mouse (viewport coordinates).
    void ZoomWheel(int angleDelta, QPoint anchor);
    void UpdatePictureInfo();
    void ShowFileName(const QString& name);
    void ApplyCursorRule();
    bool IsPictureEmpty() const { return m_document.IsEmpty(); }
    // Thumbnail size of the preview for a picture size.
    static QSize ThumbnailSize(int width, int height);

    // --- life cycle ---
    void FormShow();
    void FormActivate();
    // Before the first showing: the places of the last run (lumivo.ini), else the first places, the camera panel
    // (when this run shows it) beside the main window. Runs once; the first activation runs it when the start-up
    // did not.
    void PlaceWindows();
    // Once the main window is shown: the first places again, now with the window manager's frames known, so both
    // windows with their frames fit the screen. Places taken from the last run stay as they are.
    void FitFirstPlacesToFrames();
    void SaveWindowPlaces();
    // The camera panel this run shows; null when the command line keeps it closed.
    QWidget* ShownPanel() const;
    void FormDeactivate();
    bool FormCloseQuery();

    // --- actions and messages (uMain.cpp) ---
    void EnablePictureActions(bool enabled);
    // The undo command is on exactly while the document has an edit to undo.
    void UpdateUndoAction();
    // While the camera captures and downloads, the commands that would replace, change or save the picture
    // are off, and open, paste, save and a drop refuse if run anyway: the download replaces the picture the
    // user agreed to give up.
    void SetCameraBusy(bool busy);
    bool CameraBusy = false;
    void RegisterFrontWindows();
    void RaiseFrontWindows();
    void btnZoomAllClick();
    void acShowZoomExecute();
    void acShowZoomPlusExecute();
    void acShowZoomMinusExecute();
    void btnPreviewClick();
    void acFileExitExecute();
    void acFilePrintSetupExecute();
    void acCaptureExecute();
    void Npovda2Click();
    void Oproduktu1Click();
    void btnPrintClick();
    // What a print of the current picture takes: the picture, its name, the time and the stored settings.
    printing::TPrintJob PrintJobOfPicture() const;
    void ClipboardChanged();
    void HandleConfigChanged();
    void HandleActionProgress(long long wParam, long long lParam);
    // Key handler of the window (sees keys before the focused control). True when the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Runs a command handler; its error is shown as the standard error box.
    void Run(const std::function<void()>& handler);
    // Sends the long operations' progress to this window as WM_ACTION_PROGRESS, synchronously.
    std::function<void(int, int)> ProgressSink();

    // --- selection and mouse tools (uMainSelection.cpp) ---
    void SetSelection(const TRectI& rect);
    static TRectI NormalizeRect(const TRectI& rect);
    void DrawSelectionFrame(QPainter& painter, const TRectI& rect);
    TRectI SelectionInPicture() const;
    void PaintBox1Paint();
    void PaintBox1MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBox1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBox1MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBox1DblClick();
    void acEditSelectExecute();
    void acEditSelectAllExecute();
    void SelectionEscape();

    // --- measuring, calibration and the scale bar (uMainMeasure.cpp) ---
    // The measuring tool: on, a drag in the view draws a line whose length and angle the status bar shows, and
    // each line drawn joins the picture's measurements. It stays on until switched off or the selection tool
    // is chosen.
    void acEditMeasureExecute();
    // "Kalibrace…": the pixel size from the measured line or typed in; the picture shown takes it.
    void acEditCalibrateExecute();
    // "Vložit měřítko": the scale bar burned into the picture as one undoable edit.
    void acEditBurnScaleBarExecute();
    // "Zobrazit měřítko": the bar painted over the view at one size on screen, whatever the zoom.
    void acShowScaleBarExecute();
    // "Měření": the list of the measurements made on the picture.
    void acShowMeasurementsExecute();
    // The scale bar commands follow the picture's calibration; the list window follows the measurements.
    void UpdateMeasureState();
    // A point of the view (the paint box) in picture pixels, and back.
    QPointF ViewToPicture(QPoint pos) const;
    QPointF PictureToView(QPointF point) const;
    void DrawMeasureOverlay(QPainter& painter);
    // Forgets the line drawn on the picture before (a new picture or a change of its pixels).
    void ForgetMeasureLine();
    imaging::TfrmCalibrate* CalibrateDialog();
    TfrmMeasure* MeasureWindow() const { return m_frmMeasure; }

    // --- edit commands and undo (uMainEdit.cpp) ---
    void BeginEdit(TEditKind kind);
    void acEditUndoExecute();
    void UndoLastEdit();
    void btnFlipClick();
    void btnMirrorClick();
    void btnRotateClick();
    void btnRotateClkClick();
    void btnCropClick();
    void acEditCopyExecute();
    void acEditPasteExecute();
    void btnResizeClick();
    void ApplyResize();
    void btnAdjustRGBClick();
    void btnAdjustBCClick();
    void ApplyAdjustment();

    // --- opening, dropping, downloading, saving, information (uMainFile.cpp) ---
    void btnOpenClick();
    void OpenPicture(const QString& fileName);
    void FileDropDrop(const QStringList& files);
    void TakeDownloadedPicture(const camera::TDownloadedPicture& downloaded);
    void btnSaveClick();
    void dlgSaveTypeChange();
    void SaveUnchanged(const QString& fileName);
    void SaveEncoded(const QString& fileName);
    void StartJpegSave(const QString& fileName);
    void SaveTiff(const QString& fileName);
    void FinishJpegSave(QObject* sender);
    void CloseWhenSaved();
    // Before a capture or paste replaces such a picture: "Uložit obrázek?" Yes saves first, No gives it up,
    // Cancel keeps it. True when the picture may be replaced now.
    bool ConfirmReplacePicture();
    // With the auto-save option on: writes the camera's bytes into the save folder under the camera's name, or a
    // numbered name when that exists. A failure is reported and leaves the picture unsaved.
    void AutoSaveDownload();
    void acFileInfoExecute();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateMenusAndToolBar();
    void CreateControls();
    QAction* MakeAction(const QString& name, int tag, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut, const QIcon& icon, void (TfrmTwain::*handler)());
    void ConnectDialogCallbacks();

    PictureDocument m_document;
    QPointer<imaging::TfrmCalibrate> m_frmCalibrate; // made on first use
    QPointer<TfrmMeasure> m_frmMeasure;              // made on first use
    TStartRequest m_start;
    TWindowLinks m_windows;
    bool m_shownOnce = false;
    TWindowPlacement m_placement;
    TProgressPacer m_progressPacer;
    int m_progressFigure = 0; // the last step's percentage; the bar takes it when the pacer lets it paint
};

// Guards UpdateView against re-entry from layout changes.
extern bool ViewUpdating;

} // namespace lumivo::workspace
