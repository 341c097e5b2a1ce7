#include "camera/ui/uVeluraControl.h"

#include "camera/core/CameraBackend.h"
#include "camera/core/CameraController.h"
#include "camera/core/CaptureSequence.h"
#include "camera/core/ProfileObjective.h"
#include "camera/core/ZephDLL.h"
#include "camera/ui/uLiveView.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/GPhotoLiveView.h"
#include "video/core/VideoCapture.h"
#include "config/core/uOptions.h"
#include "config/core/uXMLConfig.h"
#include "imaging/core/ScaleBar.h"
#include "platform/core/AppFolder.h"
#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/Rounding.h"
#include "platform/ui/uAuxUtils.h"
#include "video/core/GraphConfig.h"
#include "video/core/VideoCapture.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <algorithm>

namespace lumivo::camera {

namespace {

const char* const kTag = "Tag";
const char* const kCategory = "Category";
const char* const kActionProfile = "ActionProfile";

QString NotFoundMessage()
{
    return QStringLiteral("Kamera nebyla nalezena.\n\r1. Ujistěte se, že je kamera zapnuta, propojena kabelem s "
                          "počítačem a přepnuta do režimu pro ovlávání z PC.\n\r2. Pokračujte tlačítkem Připojit.");
}

// The panel's controls in a panel narrower than them: they scroll sideways, so the live picture above keeps the
// panel's width. As tall as the controls, with room for the scroll bar while it shows.
class TSidewaysScroll : public QScrollArea {
public:
    explicit TSidewaysScroll(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        viewport()->installEventFilter(this);
    }
    QSize sizeHint() const override { return {widget() ? widget()->sizeHint().width() : 0, Height()}; }
    QSize minimumSizeHint() const override { return {0, Height()}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The controls came or went: the height they need may be another.
        if ((watched == widget() || watched == viewport()) && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        if (m_barShown != NeedsBar()) {
            m_barShown = NeedsBar();
            updateGeometry();
        }
    }

private:
    bool NeedsBar() const { return widget() && widget()->minimumSizeHint().width() > width(); }
    int Height() const
    {
        if (!widget())
            return 0;
        const int controls = std::max(widget()->sizeHint().height(), widget()->minimumSizeHint().height());
        return controls + (NeedsBar() ? horizontalScrollBar()->sizeHint().height() : 0);
    }

    bool m_barShown = false;
};

} // namespace

int TfrmVeluraControl::TagOf(const QObject* object)
{
    const QVariant tag = object ? object->property(kTag) : QVariant();
    return tag.isValid() ? tag.toInt() : 0;
}

config::TOptions& TfrmVeluraControl::Opt() const
{
    if (!config::Options)
        throw lumivo::Error("Options not created");
    return *config::Options;
}

template <typename T> T* TfrmVeluraControl::Control(T* control, int tag)
{
    if (tag != 0)
        control->setProperty(kTag, tag);
    m_controls.push_back(control);
    return control;
}

QAction* TfrmVeluraControl::MakeAction(const QString& caption, const QString& hint, int tag)
{
    auto* action = new QAction(caption, this);
    if (!hint.isEmpty())
        action->setToolTip(hint);
    if (tag != 0)
        action->setProperty(kTag, tag);
    addAction(action);
    return action;
}

// Executing an action runs its handler only while the action is enabled.
void TfrmVeluraControl::ExecuteAction(QAction* action)
{
    if (action->isEnabled())
        action->trigger();
}

TfrmVeluraControl::TfrmVeluraControl(const QStringList& args, TLibraryFactory factory, QWidget* parent)
    : QWidget(parent, Qt::Window), m_factory(std::move(factory))
{
    // Creation, in the order of the form's own start-up.
    Opt();
    BuildControls();
    NameParts();
    acScaleBar->setChecked(imaging::ReadScaleBarSettings().Shown);
    RefreshObjectives();
    // Full screen is reached by double-clicking the picture; the action's buttons disappear.
    acFullscreen->setVisible(false);
    btnFullscreen->setVisible(false);

    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    pcControl->setMinimumHeight(RoundInt(dpi * 123.0 / 96.0));
    pcControl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(sizeHint().expandedTo(QSize(dpi * 610 / 96, 652)));

    Cap = new video::TVideoCapture(this);
    GraphConfig = std::make_unique<video::TGraphConfig>();

    DebugMode = args.size() >= 2 && args[0].toUpper() == QLatin1String("DEBUG");

    NoCameraLibrary = false;
    m_camera = std::make_unique<CameraController>();
    connect(m_camera.get(), &CameraController::CaptureStep, this, [this] { StepProgress(); });
    connect(m_camera.get(), &CameraController::CaptureText, this, [this](const QString& text) { Progress().Label1->setText(text); });
    connect(m_camera.get(), &CameraController::TransferProgress, this, [this](int received, int total) { DownloadProgress(received, total); });
    connect(m_camera.get(), &CameraController::PictureDownloaded, this,
            [this](const TDownloadedPicture& picture) { RunGuarded([&] { PictureDownloaded(picture); }); });
    connect(m_camera.get(), &CameraController::CaptureEnded, this,
            [this](TCaptureOutcome outcome, int picCount) { RunGuarded([&] { CaptureEnded(outcome, picCount); }); });
    TLibraryFactory make = m_factory ? m_factory : TLibraryFactory([] {
        return CreateCameraLibrary(DefaultCameraName(), [] { return config::Options ? config::Options->CameraType : 0; });
    });
    bool initialised = m_camera->Open(make);
    if (initialised) {
        CameraLib = &m_camera->Lib();
        try {
            CameraLib->InitControl();
        } catch (const std::exception&) {
            initialised = false;
        }
    }
    if (initialised) {
        Log(QStringLiteral("Init"));
    } else {
        CameraLib = nullptr;
        ShowProgramMessage(QStringLiteral("Není zaregistrována komponenta pro snímání z fotoaparátu"), mkError);
        EnableControls(10, false);
        NoCameraLibrary = true;
    }

    ConnectVideo();

    // A connected camera with live view over USB is a video source of the live picture.
    video::RegisterVideoSourceProvider(QString::fromLatin1(GPhotoLiveView::kSourceKey), [this]() -> std::vector<video::TVideoDevicePtr> {
        if (!Connected || !CameraLib || !GPhotoLiveView::Offered(*m_camera))
            return {};
        return {std::make_shared<GPhotoLiveView>(*m_camera)};
    });

    NormaliseProfile();
    for (int slot = 0; slot < config::kProfileCount; ++slot)
        Profiles[static_cast<size_t>(slot)] = std::make_unique<config::TProfile>(config::kSlotKinds[static_cast<size_t>(slot)]);

    // The far end of the focus scale; the form's Symbol-font character stands for the infinity sign.
    lblFocusMax->setText(QStringLiteral("\u221E"));

    WBListKind = 2;
    const int type = Opt().CameraType;
    LoadWhiteBalanceList(type == 5 || type == 6 ? 1 : 0);

    WireHandlers();
    qApp->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

TfrmVeluraControl::~TfrmVeluraControl()
{
    qApp->removeEventFilter(this);
    Timer1->stop();
    tmRescan->stop();
    if (CameraCount > 0 && Connected) {
        DisconnectCamera();
        try {
            SaveLiveImageSettings(platform::AppFile(QStringLiteral("config.xml")));
        } catch (const std::exception&) {
        }
    }
    // Freeing the profiles writes them to config.xml.
    for (auto& profile : Profiles)
        profile.reset();
    try {
        SaveLiveImageSettings(platform::AppFile(QStringLiteral("config.xml")));
    } catch (const std::exception&) {
    }
    // The preview stops before the camera that feeds the virtual grabber or the live view goes.
    video::UnregisterVideoSourceProvider(QString::fromLatin1(GPhotoLiveView::kSourceKey));
    Cap->ReleaseDevices();
    CameraLib = nullptr;
    m_camera.reset();
    Log(QStringLiteral("Free"));
}

void TfrmVeluraControl::NameParts()
{
    // Each part can be found by its name in the object tree.
    const std::pair<QObject*, const char*> parts[] = {
        {ScrollBox, "ScrollBox"}, {pnlMain, "pnlMain"}, {CoolBar2, "CoolBar2"}, {ToolBar3, "ToolBar3"},
        {CoolBar2Band1, "CoolBar2Band1"}, {lblNotConnected, "lblNotConnected"}, {ToolBar1, "ToolBar1"},
        {btnConnect, "btnConnect"}, {btnLCD, "btnLCD"}, {ToolButton2, "ToolButton2"}, {btnErase, "btnErase"},
        {btnSetup, "btnSetup"}, {btnStandard, "btnStandard"}, {btnMicroscope, "btnMicroscope"},
        {btnMakro, "btnMakro"}, {btnUser, "btnUser"}, {pnlVideo, "pnlVideo"}, {pcControl, "pcControl"},
        {tbCamera, "tbCamera"}, {tsAdjustLiveImage, "tsAdjustLiveImage"}, {btnCapture, "btnCapture"},
        {Label5, "Label5"}, {cbResolution, "cbResolution"}, {Label3, "Label3"}, {cbSensitivity, "cbSensitivity"},
        {Label7, "Label7"}, {cbWB, "cbWB"}, {Label6, "Label6"}, {Label8, "Label8"}, {Label12, "Label12"},
        {tbZoom, "tbZoom"}, {Shape1, "Shape1"}, {lblFocus, "lblFocus"}, {lblFocusMin, "lblFocusMin"},
        {lblFocusMax, "lblFocusMax"}, {tbFocus, "tbFocus"}, {Label13, "Label13"}, {cbFlash, "cbFlash"},
        {Label2, "Label2"}, {cbCameraMode, "cbCameraMode"}, {Label4, "Label4"},
        {cbExposureMetering, "cbExposureMetering"}, {Label10, "Label10"},
        {cbExposureAdjustment, "cbExposureAdjustment"}, {pShutter, "pShutter"}, {Label25, "Label25"},
        {tbShutter, "tbShutter"}, {Label33, "Label33"}, {Label27, "Label27"}, {cbAperture, "cbAperture"},
        {btnFullscreen, "btnFullscreen"}, {pnlFullscreenProgress, "pnlFullscreenProgress"},
        {pbFullscreen, "pbFullscreen"}, {CapView, "CapView"}, {pnlFullscreenCapture, "pnlFullscreenCapture"},
        {tbFullscreenCapture, "tbFullscreenCapture"}, {bbCapture, "bbCapture"}, {bbRefreshLCD, "bbRefreshLCD"},
        {bbFullscreen, "bbFullscreen"}, {tbBrightness, "tbBrightness"}, {tbContrast, "tbContrast"},
        {tbHue, "tbHue"}, {tbSaturation, "tbSaturation"}, {btnDefault, "btnDefault"},
        {tbBorderZoom, "tbBorderZoom"}, {acConnect, "acConnect"}, {acLCD, "acLCD"}, {acRefreshLCD, "acRefreshLCD"},
        {acDeleteCard, "acDeleteCard"}, {acSetup, "acSetup"}, {acStandard, "acStandard"},
        {acMicroscope, "acMicroscope"}, {acMakro, "acMakro"}, {acUser, "acUser"}, {acCapture, "acCapture"},
        {acCapture2, "acCapture2"}, {acFullscreen, "acFullscreen"}, {acScaleBar, "acScaleBar"},
        {btnScaleBar, "btnScaleBar"}, {lblObjective, "lblObjective"}, {cbObjective, "cbObjective"}, {Timer1, "Timer1"}, {tmRescan, "tmRescan"},
    };
    for (const auto& [part, name] : parts)
        part->setObjectName(QLatin1String(name));
}

void TfrmVeluraControl::BuildControls()
{
    setWindowTitle(tr("Ovládací panel digitálního fotoaparátu"));

    // Actions.
    acConnect = MakeAction(tr("Připojit"), tr("Připojit kameru"));
    acLCD = MakeAction(tr("Živý obraz"), QString(), 10);
    acLCD->setCheckable(true);
    acRefreshLCD = MakeAction(tr("Obnovit"), tr("Obnovit živý obraz"), 10);
    acRefreshLCD->setEnabled(false);
    acDeleteCard = MakeAction(tr("Smazat"), tr("Smazat paměťovou kartu"), 10);
    acSetup = MakeAction(tr("Nastavení"), QString());
    acStandard = MakeAction(tr("Standard"), tr("Vybrat profil Standard"), 0);
    acMicroscope = MakeAction(tr("Mikroskop"), tr("Vybrat profil Mikroskop"), 1);
    acMakro = MakeAction(tr("Makro"), tr("Vybrat profil Makro"), 2);
    acUser = MakeAction(tr("Vlastní"), tr("Vybrat profil Vlastní"), 3);
    for (QAction* a : {acStandard, acMicroscope, acMakro, acUser}) {
        a->setCheckable(true);
        a->setProperty(kCategory, QString::fromLatin1(kActionProfile));
    }
    acStandard->setChecked(true);
    acCapture = MakeAction(tr("     Nasnímat     "), tr("Nasnímat obrázek"));
    acCapture2 = MakeAction(tr("Nasnímat"), tr("Nasnímat obrázek"));
    acCapture2->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    acFullscreen = MakeAction(tr("Celá obrazovka"), tr("Zvětšit obraz na celou obrazovku"));
    acFullscreen->setCheckable(true);
    acScaleBar = MakeAction(tr("Měřítko"), tr("Zobrazit měřítko v živém obrazu"));
    acScaleBar->setCheckable(true);
    ActionList = {acConnect, acLCD, acRefreshLCD, acDeleteCard, acSetup, acStandard, acMicroscope,
                  acMakro,   acUser, acCapture2, acFullscreen};

    Timer1 = new QTimer(this);
    Timer1->setInterval(2500);
    tmRescan = new QTimer(this);
    tmRescan->setInterval(2000);

    // The content scrolls in a window smaller than it, as on a small screen or at a large scale, so the window
    // always fits the screen and no control is squeezed below its text.
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    window->addWidget(ScrollBox);
    auto* content = new QWidget(ScrollBox);
    // The form's 610 x 683 is a floor under what the content needs, given as struts of the layouts: a minimum set
    // on a widget would replace the content's own and let the layout squeeze the labels below their texts with
    // larger fonts or in English. The floor never exceeds the screen (less a window frame), so the picture
    // area rather than the controls gives way there, also in full screen; the controls scroll sideways.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    auto* floorHeight = new QHBoxLayout(content);
    floorHeight->setContentsMargins(0, 0, 0, 0);
    floorHeight->addStrut(std::max(std::min(683, area.height() - 48), 0));
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    // Nor more than half its width, so the main window keeps room beside the panel.
    outer->addStrut(std::max(std::min(610, area.width() / 2 - 16), 0));
    floorHeight->addLayout(outer);
    pnlMain = Control(new QWidget(content));
    outer->addWidget(pnlMain);
    auto* main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    // Tool bars: connection and card on band 0, the profiles on band 1.
    CoolBar2 = Control(new QFrame(pnlMain));
    auto* bands = new QGridLayout(CoolBar2);
    bands->setContentsMargins(2, 2, 2, 2);
    bands->setVerticalSpacing(0);
    ToolBar3 = Control(new QToolBar(CoolBar2));
    ToolBar3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto toolButton = [this](QToolBar* bar, QAction* action, int tag) {
        auto* button = Control(new QToolButton(bar), tag);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(button);
        return button;
    };
    btnConnect = toolButton(ToolBar3, acConnect, 0);
    btnLCD = toolButton(ToolBar3, acLCD, 10);
    ToolButton2 = toolButton(ToolBar3, acRefreshLCD, 10);
    // Enabled with its action alone (an objective with a calibration), not with the camera's controls.
    btnScaleBar = new QToolButton(ToolBar3);
    btnScaleBar->setDefaultAction(acScaleBar);
    btnScaleBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar3->addWidget(btnScaleBar);
    btnErase = toolButton(ToolBar3, acDeleteCard, 10);
    btnSetup = toolButton(ToolBar3, acSetup, 0);
    bands->addWidget(ToolBar3, 0, 0, 1, 2);
    lblNotConnected = new QLabel(tr("Fotoaparát není připojen"), CoolBar2);
    QFont bold = lblNotConnected->font();
    bold.setBold(true);
    lblNotConnected->setFont(bold);
    bands->addWidget(lblNotConnected, 0, 2, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    CoolBar2Band1 = new QLabel(CoolBar2);
    CoolBar2Band1->setMinimumWidth(CoolBar2Band1->fontMetrics().horizontalAdvance(tr("Profily")) + 8);
    bands->addWidget(CoolBar2Band1, 1, 0);
    ToolBar1 = Control(new QToolBar(CoolBar2));
    btnStandard = toolButton(ToolBar1, acStandard, 0);
    btnMicroscope = toolButton(ToolBar1, acMicroscope, 0);
    btnMakro = toolButton(ToolBar1, acMakro, 0);
    btnUser = toolButton(ToolBar1, acUser, 0);
    bands->addWidget(ToolBar1, 1, 1);
    // The objective belongs to the microscope, not to the camera: it can be chosen with no camera connected.
    lblObjective = Control(new QLabel(tr("Objektiv"), CoolBar2));
    bands->addWidget(lblObjective, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    cbObjective = Control(new QComboBox(CoolBar2));
    cbObjective->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblObjective->setBuddy(cbObjective);
    bands->addWidget(cbObjective, 1, 3);
    bands->setColumnStretch(1, 1);
    main->addWidget(CoolBar2);

    // The live picture area stays black until the live video fills it.
    pnlVideo = Control(new QFrame(pnlMain));
    pnlVideo->setAutoFillBackground(true);
    QPalette black = pnlVideo->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlVideo->setPalette(black);
    pnlVideo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    main->addWidget(pnlVideo, 1);
    CapView = new TLiveView(pnlVideo);
    VideoCapture = CapView;
    pnlVideo->installEventFilter(this);

    // Full screen keeps a small tool bar at the top left of the picture: capture and refresh.
    pnlFullscreenCapture = new QFrame(pnlVideo);
    auto* fullscreenBar = new QHBoxLayout(pnlFullscreenCapture);
    fullscreenBar->setContentsMargins(0, 0, 0, 0);
    tbFullscreenCapture = new QToolBar(pnlFullscreenCapture);
    fullscreenBar->addWidget(tbFullscreenCapture);
    auto barButton = [this](QAction* action, bool visible) {
        auto* button = new QToolButton(tbFullscreenCapture);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tbFullscreenCapture->addWidget(button)->setVisible(visible);
        return button;
    };
    bbCapture = barButton(acCapture2, true);
    bbRefreshLCD = barButton(acRefreshLCD, true);
    bbFullscreen = barButton(acFullscreen, false); // invisible like its action
    // The tool bar keeps the window's usual colours over the black picture area.
    QPalette barColours = pnlFullscreenCapture->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
        barColours.setColor(role, QApplication::palette().color(role));
    pnlFullscreenCapture->setPalette(barColours);
    pnlFullscreenCapture->setAutoFillBackground(true);
    pnlFullscreenCapture->hide();

    pnlFullscreenProgress = new QFrame(pnlVideo);
    auto* fullscreenLayout = new QHBoxLayout(pnlFullscreenProgress);
    fullscreenLayout->setContentsMargins(0, 0, 0, 0);
    pbFullscreen = new QProgressBar(pnlFullscreenProgress);
    pbFullscreen->setRange(0, 7);
    pbFullscreen->setTextVisible(false);
    fullscreenLayout->addWidget(pbFullscreen);
    pnlFullscreenProgress->hide();

    pcControl = Control(new QTabWidget(pnlMain));
    pcControl->tabBar()->hide();
    tbCamera = Control(new QWidget);
    tsAdjustLiveImage = Control(new QWidget);
    pcControl->addTab(tbCamera, tr("Snímek"));
    pcControl->addTab(tsAdjustLiveImage, tr("Živý obraz"));
    auto* controls = new TSidewaysScroll(pnlMain);
    controls->setObjectName(QStringLiteral("ControlsScroll"));
    controls->setWidget(pcControl);
    main->addWidget(controls);

    auto* grid = new QGridLayout(tbCamera);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    auto combo = [this](const QStringList& items) {
        auto* box = Control(new QComboBox(tbCamera), 10);
        box->addItems(items);
        return box;
    };
    auto label = [this](const QString& text, int tag = 0) { return Control(new QLabel(text, tbCamera), tag); };

    btnCapture = Control(new QPushButton(acCapture->text(), tbCamera));
    btnCapture->setToolTip(acCapture->toolTip());
    btnCapture->setMinimumHeight(48);
    grid->addWidget(btnCapture, 0, 0, 4, 1);

    Label5 = label(tr("Kvalita"));
    cbResolution = combo({QStringLiteral("SHQ"), QStringLiteral("HQ"), QStringLiteral("SQ1"), QStringLiteral("SQ2"), QStringLiteral("TIFF")});
    Label3 = label(tr("Citlivost"));
    cbSensitivity = combo({tr("Auto"), QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("400")});
    Label7 = label(tr("Vyvážení bílé barvy"));
    cbWB = combo({});
    Label13 = label(tr("Režim blesku"));
    cbFlash = combo({tr("Auto "), tr("Vynucený"), tr("Vypnutý"), tr("Redukce č. očí")});
    Label2 = label(tr("Režim ostření"));
    cbCameraMode = combo({tr("Makro"), tr("Auto"), tr("Manuální")});
    Label4 = label(tr("Měření expozice"));
    cbExposureMetering = combo({tr("Digitální ESP"), tr("Bodové")});
    Label10 = label(tr("Korekce expozice"));
    cbExposureAdjustment = combo({QStringLiteral("- 2"), QStringLiteral("- 1 2/3"), QStringLiteral("- 1 1/3"),
                                  QStringLiteral("- 1"), QStringLiteral("- 2/3"), QStringLiteral("- 1/3"),
                                  QStringLiteral("0"), QStringLiteral("+ 1/3"), QStringLiteral("+ 2/3"),
                                  QStringLiteral("+ 1 "), QStringLiteral("+ 1 1/3"), QStringLiteral("+ 1 2/3"),
                                  QStringLiteral("+ 2")});
    cbExposureAdjustment->setCurrentIndex(6); // no correction
    // Four columns of lists, labels above; the zoom slider runs below them.
    grid->addWidget(Label5, 0, 1);
    grid->addWidget(cbResolution, 1, 1);
    grid->addWidget(Label3, 0, 2);
    grid->addWidget(cbSensitivity, 1, 2);
    grid->addWidget(Label7, 0, 3);
    grid->addWidget(cbWB, 1, 3);
    grid->addWidget(Label10, 0, 4);
    grid->addWidget(cbExposureAdjustment, 1, 4);
    grid->addWidget(Label13, 2, 1);
    grid->addWidget(cbFlash, 3, 1);
    grid->addWidget(Label2, 2, 2);
    grid->addWidget(cbCameraMode, 3, 2);
    grid->addWidget(Label4, 2, 3);
    grid->addWidget(cbExposureMetering, 3, 3);
    for (QComboBox* box : {cbResolution, cbSensitivity, cbWB, cbExposureAdjustment, cbFlash, cbCameraMode, cbExposureMetering}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(6);
    }

    // Zoom with its Min/Max labels; Shape1 is the K-200W's mark drawn over the slider.
    auto* zoomBox = new QWidget(tbCamera);
    auto* zoomLayout = new QHBoxLayout(zoomBox);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    Label6 = Control(new QLabel(tr("Zoom"), zoomBox));
    Label8 = Control(new QLabel(tr("Min"), zoomBox));
    Label12 = Control(new QLabel(tr("Max"), zoomBox));
    tbZoom = Control(new QSlider(Qt::Horizontal, zoomBox), 10);
    tbZoom->setRange(71, 213);
    tbZoom->setValue(71);
    tbZoom->setSingleStep(30);
    tbZoom->setPageStep(30);
    tbZoom->setTickInterval(30);
    zoomLayout->addWidget(Label6);
    zoomLayout->addWidget(Label8);
    zoomLayout->addWidget(tbZoom, 1);
    zoomLayout->addWidget(Label12);
    Shape1 = Control(new QFrame(tbZoom));
    Shape1->setAutoFillBackground(true);
    QPalette highlight = Shape1->palette();
    highlight.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    Shape1->setPalette(highlight);
    Shape1->resize(3, 33);
    Shape1->hide();
    grid->addWidget(zoomBox, 4, 1, 1, 4);

    // Exposure time and aperture: shown, never enabled for the user.
    pShutter = Control(new QFrame(tbCamera), 10);
    auto* shutterLayout = new QGridLayout(pShutter);
    shutterLayout->setContentsMargins(0, 0, 0, 0);
    shutterLayout->setVerticalSpacing(0);
    Label25 = Control(new QLabel(tr("Expoziční čas"), pShutter), 10);
    tbShutter = Control(new QSlider(Qt::Horizontal, pShutter), 10);
    tbShutter->setRange(0, 42);
    tbShutter->setSingleStep(5);
    tbShutter->setPageStep(5);
    Label33 = Control(new QLabel(QString::fromLatin1(ShutterSpeeds[0].Text), pShutter), 10);
    Label27 = Control(new QLabel(tr("Clona"), pShutter), 10);
    cbAperture = Control(new QComboBox(pShutter), 10);
    shutterLayout->addWidget(Label25, 0, 0);
    shutterLayout->addWidget(Label33, 0, 1);
    shutterLayout->addWidget(tbShutter, 1, 0, 1, 2);
    shutterLayout->addWidget(Label27, 0, 2);
    shutterLayout->addWidget(cbAperture, 1, 2);
    grid->addWidget(pShutter, 2, 4, 2, 1);

    // Manual focus: near end (0.2 m) at the top, infinity at the bottom.
    lblFocus = label(tr("Zaostření"), 5);
    lblFocusMin = label(QStringLiteral("0.2 m"), 5);
    lblFocusMax = label(QString(), 5);
    tbFocus = Control(new QSlider(Qt::Vertical, tbCamera), 5);
    tbFocus->setInvertedAppearance(true);
    tbFocus->setRange(1, 240);
    tbFocus->setPageStep(20);
    tbFocus->setTickInterval(10);
    tbFocus->setTickPosition(QSlider::TicksRight);
    tbFocus->setValue(121);
    grid->addWidget(lblFocus, 0, 5);
    grid->addWidget(lblFocusMin, 1, 5);
    grid->addWidget(tbFocus, 0, 6, 5, 1);
    grid->addWidget(lblFocusMax, 4, 5);

    btnFullscreen = Control(new QPushButton(acFullscreen->text(), tbCamera));
    btnFullscreen->setToolTip(acFullscreen->toolTip());
    grid->addWidget(btnFullscreen, 4, 0);
    for (int column = 1; column <= 4; ++column)
        grid->setColumnStretch(column, 1);

    BuildLiveImagePage();
    ScrollBox->setWidget(content);
}

QSize TfrmVeluraControl::sizeHint() const
{
    // The whole content, where the scroll area alone would offer a part of it.
    const QWidget* content = ScrollBox->widget();
    return content->sizeHint().expandedTo(content->minimumSizeHint()) + QSize(2, 2) * ScrollBox->frameWidth();
}

// The live picture's page: four picture controls, their default button and the border zoom. The page's tab
// is never shown; the sliders hold the values all the same.
void TfrmVeluraControl::BuildLiveImagePage()
{
    auto* page = new QGridLayout(tsAdjustLiveImage);
    page->setContentsMargins(4, 2, 4, 2);
    page->setVerticalSpacing(0);
    auto slider = [this, page](const QString& caption, int column, int tag, const QString& top) {
        page->addWidget(Control(new QLabel(caption, tsAdjustLiveImage)), 0, column, Qt::AlignHCenter);
        page->addWidget(Control(new QLabel(top, tsAdjustLiveImage)), 1, column, Qt::AlignHCenter);
        auto* bar = Control(new QSlider(Qt::Vertical, tsAdjustLiveImage));
        bar->setProperty(kTag, tag);
        // The smallest position at the top, so the largest value is there.
        bar->setInvertedAppearance(true);
        bar->setTickPosition(QSlider::TicksRight);
        page->addWidget(bar, 2, column, Qt::AlignHCenter);
        page->addWidget(Control(new QLabel(QStringLiteral("_"), tsAdjustLiveImage)), 3, column, Qt::AlignHCenter);
        return bar;
    };
    tbBrightness = slider(tr("Jas"), 0, 0, QStringLiteral("+"));
    tbContrast = slider(tr("Kontrast"), 1, 1, QStringLiteral("+"));
    tbSaturation = slider(tr("Sytost"), 2, 3, QStringLiteral("+"));
    tbHue = slider(tr("Odstín"), 3, 2, QStringLiteral("+"));
    btnDefault = Control(new QPushButton(tr("Původní hodnoty"), tsAdjustLiveImage));
    page->addWidget(btnDefault, 2, 4, Qt::AlignCenter);
    tbBorderZoom = slider(tr("Okraje"), 5, 0, QStringLiteral("0"));
    tbBorderZoom->setProperty(kTag, QVariant());
    tbBorderZoom->setRange(0, 100);
    tbBorderZoom->setTickInterval(5);
    tbBorderZoom->setValue(10);
    page->setColumnStretch(4, 1);
}

void TfrmVeluraControl::WireHandlers()
{
    connect(acConnect, &QAction::triggered, this, [this] { RunGuarded([this] { acConnectExecute(); }); });
    connect(acSetup, &QAction::triggered, this, [this] { acSetupExecute(); });
    // Qt has already flipped the check of a checkable action; the handler flips it itself.
    connect(acLCD, &QAction::triggered, this, [this] {
        acLCD->setChecked(!acLCD->isChecked());
        acLCDExecute();
    });
    connect(acRefreshLCD, &QAction::triggered, this, [this] { acRefreshLCDExecute(); });
    connect(btnCapture, &QPushButton::clicked, this, [this] { ExecuteAction(acCapture); });
    connect(acCapture, &QAction::triggered, this, [this] { acCaptureExecute(); });
    connect(acCapture2, &QAction::triggered, this, [this] { acCaptureExecute(); });
    connect(acDeleteCard, &QAction::triggered, this, [this] { acDeleteCardExecute(); });
    for (QAction* profile : {acStandard, acMicroscope, acMakro, acUser})
        connect(profile, &QAction::triggered, this, [this, profile] { acStandardExecute(profile); });
    connect(btnFullscreen, &QPushButton::clicked, this, [this] { ExecuteAction(acFullscreen); });
    connect(cbObjective, &QComboBox::activated, this, [this] { RunGuarded([this] { cbObjectiveChange(); }); });
    connect(acScaleBar, &QAction::triggered, this, [this] { RunGuarded([this] { acScaleBarExecute(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(tmRescan, &QTimer::timeout, this, [this] { RunGuarded([this] { tmRescanTimer(); }); });

    // Lists run their handlers when the user picks an entry; sliders whenever the position changes.
    connect(cbResolution, &QComboBox::activated, this, [this] { cbResolutionChange(); });
    connect(cbSensitivity, &QComboBox::activated, this, [this] { cbSensitivityChange(); });
    connect(cbWB, &QComboBox::activated, this, [this] { cbWBChange(); });
    connect(cbFlash, &QComboBox::activated, this, [this] { cbFlashChange(); });
    connect(cbCameraMode, &QComboBox::activated, this, [this] { cbCameraModeChange(); });
    connect(cbExposureAdjustment, &QComboBox::activated, this, [this] { cbExposureAdjustmentChange(); });
    connect(cbExposureMetering, &QComboBox::activated, this, [this] { cbExposureMeteringChange(); });
    connect(cbAperture, &QComboBox::activated, this, [this] { cbApertureChange(); });
    connect(tbZoom, &QSlider::valueChanged, this, [this] { tbZoomChange(); });
    connect(tbFocus, &QSlider::valueChanged, this, [this] { tbFocusChange(); });
    connect(tbShutter, &QSlider::valueChanged, this, [this] { cbApertureChange(); });

    connect(acFullscreen, &QAction::triggered, this, [this] {
        // Qt has already flipped the check; the handler flips it itself.
        acFullscreen->setChecked(!acFullscreen->isChecked());
        RunGuarded([this] { acFullscreenExecute(); });
    });
    CapView->OnDoubleClick = [this] { RunGuarded([this] { acFullscreenExecute(); }); };
    connect(tbBorderZoom, &QSlider::valueChanged, this, [this] { RunGuarded([this] { tbBorderZoomChange(); }); });
    for (QSlider* slider : {tbBrightness, tbContrast, tbHue, tbSaturation})
        connect(slider, &QSlider::valueChanged, this, [this, slider] { RunGuarded([this, slider] { VideoProcAmpChange(slider); }); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDefaultClick(); }); });
}

void TfrmVeluraControl::ShowPanel()
{
    show();
    raise();
    activateWindow();
}

// --- Showing, closing, keys ---

void TfrmVeluraControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmVeluraControl::FormShow()
{
    if (!TogglingFullscreen) {
        CoolBar2Band1->setText(tr("Profily"));
        Cap->RefreshDevices();
        NoVideoDevice = Cap->VideoCaptureDevices().isEmpty();
        const bool hadDevice = !NoVideoDevice;
        // Without a device, connecting starts the live picture on the camera's own live view where it has one.
        RunGuarded([this] { acConnectExecute(); });
        if (hadDevice)
            RunGuarded([this] { InitLiveVideo(); });
    }
    pcControl->setCurrentIndex(0);
    // The model's controls came and went while connecting: the pages' minimum is asked for again.
    pcControl->updateGeometry();
    PlaceShape1();
    RunGuarded([this] { pnlVideoResize(); });
}

void TfrmVeluraControl::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TfrmVeluraControl::FormClose()
{
    tmRescan->stop();
    if (Connected)
        DisconnectCamera();
    RunGuarded([this] { SaveLiveImageSettings(platform::AppFile(QStringLiteral("config.xml"))); });
}

void TfrmVeluraControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Brings the settings dialog and the video device dialog to the front when they are visible.
void TfrmVeluraControl::FormActivate()
{
    if (OnActivated)
        OnActivated();
}

void TfrmVeluraControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceShape1();
    PlaceFullscreenProgress();
}

// Along the top edge of the live picture, from x 69 (or the end of the full-screen tool bar when its texts
// need more room) to the right edge, 17 pixels high.
void TfrmVeluraControl::PlaceFullscreenProgress()
{
    pnlFullscreenCapture->adjustSize();
    const int left = std::max(69, pnlFullscreenCapture->sizeHint().width());
    pnlFullscreenProgress->setGeometry(left, 0, std::max(pnlVideo->width() - left, 1), 17);
}

// The mark stands at 73 % of the slider's length (x 495 of a slider spanning 424 to 521 on the form).
void TfrmVeluraControl::PlaceShape1()
{
    Shape1->setGeometry(tbZoom->width() * 71 / 97, 0, 3, std::min(33, std::max(tbZoom->height(), 1)));
}

bool TfrmVeluraControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlVideo) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            RunGuarded([this] { acFullscreenExecute(); });
            return true;
        }
        if (event->type() == QEvent::Resize) {
            // The content may change its size inside the scroll area while the window keeps its own.
            PlaceShape1();
            PlaceFullscreenProgress();
            RunGuarded([this] { pnlVideoResize(); });
        }
        return QWidget::eventFilter(watched, event);
    }
    // Key preview: the panel sees keys before its controls.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // A key passed on from a child to its parent comes through here again: take it only at its
        // first receiver, the focus widget of this window (the window itself when none has focus).
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        QWidget* first = focus && focus->window() == this ? focus : this;
        if (widget && widget == first && !key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress)
                FormKeyDown(key->key(), key->modifiers());
            else
                FormKeyUp(key->key(), key->modifiers());
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The log is shown while Ctrl+Alt+L or Ctrl+Alt+F2 is held; most Linux desktops take Ctrl+Alt+F2 for a switch
// to a text console, so it rarely reaches the program.
static bool IsLogViewKey(int key) { return key == Qt::Key_L || key == Qt::Key_F2; }

void TfrmVeluraControl::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F1) {
        platform::ShowHelpContents();
        return;
    }
    // Esc stops a capture or download that runs, else leaves full screen.
    if (key == Qt::Key_Escape && Busy()) {
        CancelCapture();
        return;
    }
    if (key == Qt::Key_Escape && acFullscreen->isChecked()) {
        RunGuarded([this] { acFullscreenExecute(); });
        return;
    }
    const bool ctrlAlt = modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
    if (IsLogViewKey(key) && ctrlAlt && !LogView) {
        pnlVideo->hide();
        LogView = new QListWidget(pnlMain);
        LogView->setObjectName(QStringLiteral("LogView"));
        LogView->addItems(LogLines);
        static_cast<QVBoxLayout*>(pnlMain->layout())->insertWidget(1, LogView, 1);
        LogView->show();
    }
}

void TfrmVeluraControl::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrlAlt = modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
    if (!IsLogViewKey(key) || !ctrlAlt)
        return;
    setFocus();
    if (LogView) {
        delete LogView;
        LogView = nullptr;
        WriteLogFile();
    }
    pnlVideo->show();
}

// --- Connection ---

void TfrmVeluraControl::acConnectExecute()
{
    // A question while connecting runs a message loop, in which the rescan or the button may ask again.
    if (Connected || m_camera->State() == TCameraState::Connecting)
        return;
    m_camera->SetState(TCameraState::Connecting);
    try {
        Connected = ConnectCamera();
    } catch (...) {
        m_camera->SetState(TCameraState::NoCamera);
        WatchForCamera();
        throw;
    }
    m_camera->SetState(Connected ? TCameraState::Idle : TCameraState::NoCamera);
    WatchForCamera();
    StartCameraLiveView();
}

// A camera's live view over USB is a video device only while the camera is connected: with no other device, the
// live picture starts on it once the camera connects. Beside other devices it is one more entry of their list.
void TfrmVeluraControl::StartCameraLiveView()
{
    if (!Connected || !NoVideoDevice || !isVisible() || !CameraLib || !GPhotoLiveView::Offered(*m_camera))
        return;
    Cap->RefreshDevices();
    NoVideoDevice = Cap->VideoCaptureDevices().isEmpty();
    if (!NoVideoDevice)
        InitLiveVideo();
}

void TfrmVeluraControl::WatchForCamera()
{
    const bool watch = !Connected && !NoCameraLibrary && CameraLib && isVisible() && m_camera->IsGPhoto();
    if (!watch)
        tmRescan->stop();
    else if (!tmRescan->isActive())
        tmRescan->start();
}

// The look for attached cameras runs on the camera's thread; its answer comes back to RescanAnswered.
void TfrmVeluraControl::tmRescanTimer()
{
    if (Connected || !CameraLib || !m_camera->IsGPhoto() || !isVisible()) {
        tmRescan->stop();
        return;
    }
    if (m_camera->State() == TCameraState::Connecting)
        return;
    CameraController* controller = m_camera.get();
    QPointer<TfrmVeluraControl> self(this);
    controller->Post([controller, self](TZephDLL&) {
        QStringList ports;
        try {
            for (const TDetectedCamera& camera : static_cast<GPhotoCamera*>(controller->Library())->AttachedCameras())
                ports << camera.Port;
        } catch (const std::exception&) {
            ports.clear();
        }
        QMetaObject::invokeMethod(controller, [self, ports] {
            if (self)
                RunGuarded([&] { self->RescanAnswered(ports); });
        }, Qt::QueuedConnection);
    });
}

void TfrmVeluraControl::RescanAnswered(const QStringList& ports)
{
    // The camera may have been connected (by the button) while the look was on its way.
    if (Connected || m_camera->State() == TCameraState::Connecting || !isVisible())
        return;
    const bool appeared = m_seenPorts && std::any_of(ports.begin(), ports.end(), [this](const QString& port) {
                              return !m_seenPorts->contains(port);
                          });
    m_seenPorts = ports;
    if (appeared) {
        Log(QStringLiteral("Camera attached"));
        acConnectExecute();
    }
}

void TfrmVeluraControl::acSetupExecute()
{
    if (OnShowSetup)
        OnShowSetup();
}

bool TfrmVeluraControl::ConnectCamera()
{
    Log(QStringLiteral("Connect Camera"));
    if (NoCameraLibrary) {
        EnableControls(10, false);
        acConnect->setEnabled(false);
        return false;
    }
    for (;;) {
        // A camera that cannot even be counted is not there.
        try {
            CameraCount = CameraLib->GetCameraCount();
        } catch (const std::exception&) {
            CameraCount = 0;
        }
        LogValue(QStringLiteral("CameraCount"), CameraCount);
        // None found: any camera that turns up is new. One found but not opened: the rescan learns its port.
        if (CameraCount > 0)
            m_seenPorts.reset();
        else
            m_seenPorts = QStringList();
        if (CameraCount <= 0) {
            ShowProgramMessage(NotFoundMessage(), mkWarning);
            EnableControls(10, false);
            Connected = false;
            return false;
        }
        m_connectProblem.clear();
        OpenCamera();
        if (Connected)
            break;
        EnableControls(10, false);
        if (m_connectProblem.isEmpty()) {
            ShowProgramMessage(NotFoundMessage(), mkWarning);
            return false;
        }
        // A camera that is there but cannot be opened says why (claimed by another program, no permission, not
        // answering); the user can mend that and try again at once.
        TQuestion question;
        question.Caption = QStringLiteral("Lumivo");
        question.Text = m_connectProblem;
        question.Buttons = qbRetryClose;
        question.DefaultButton = anCancel;
        question.Icon = qiWarning;
        if (AskQuestion(question) != anRetry)
            return false;
        Log(QStringLiteral("Retry"));
    }
    // A camera lost while reading the card stays disconnected with its controls disabled.
    RefreshCardState();
    if (!Connected)
        return false;
    EnableControls(10, true);
    Timer1->start();
    FillApertureList();
    NormaliseProfile();
    ApplyProfile(Opt().Profile);
    CheckProfileByTag(Opt().Profile);
    acLCD->setChecked(false);
    ExecuteAction(acLCD);
    return Connected;
}

void TfrmVeluraControl::OpenCamera()
{
    if (CameraCount <= 0) {
        Connected = false;
        return;
    }
    try {
        CameraLib->Connect();
        Log(QStringLiteral("Connect"));
        ApplyCameraType(-1);
        InitialZoom = CameraLib->GetPropOpticalZoom();
        LogValue(QStringLiteral("InitialZoom"), InitialZoom);
        Connected = true;
        try {
            CameraLib->SetPropIsoSpeed(0);
            LogValue(QStringLiteral("isospeed"), 0);
        } catch (const std::exception&) {
            Connected = false;
            try {
                CameraLib->SetPropOpticalZoom(InitialZoom);
                CameraLib->DisConnect();
            } catch (const std::exception&) {
            }
            HideProgress();
            EnableControls(10, false);
            Timer1->stop();
        }
    } catch (const ECameraAccessError& e) {
        Connected = false;
        m_connectProblem = e.text();
    } catch (const std::exception&) {
        Connected = false;
    }
}

void TfrmVeluraControl::RefreshCardState()
{
    if (!Connected || CameraCount <= 0)
        return;
    try {
        RemainCount = CameraLib->GetRemainCount();
        PicCount = CameraLib->GetPropPicCount();
    } catch (const std::exception&) {
        HandleCameraLost();
    }
}

void TfrmVeluraControl::Timer1Timer()
{
    // A capture has the camera to itself; it reports a loss on its own.
    if (!Connected || m_camera->Busy())
        return;
    try {
        RemainCount = CameraLib->GetRemainCount();
    } catch (const std::exception&) {
        Timer1->stop();
        HandleCameraLost();
    }
}

void TfrmVeluraControl::HandleCameraLost()
{
    if (Connected) {
        Connected = false;
        try {
            CameraLib->SetPropOpticalZoom(InitialZoom);
            CameraLib->DisConnect();
        } catch (const std::exception&) {
        }
        HideProgress();
        ShowProgramMessage(CameraLostMessage(), mkError);
    }
    HideProgress();
    Connected = false;
    m_camera->SetState(TCameraState::Lost);
    if (acFullscreen->isChecked())
        acFullscreenExecute();
    EnableControls(-1, true);
    EnableControls(10, false);
    Timer1->stop();
    // The camera may still be attached after a failure: the rescan connects it again only once it is plugged in
    // anew (a new port), else "Připojit" does.
    m_seenPorts.reset();
    WatchForCamera();
}

void TfrmVeluraControl::DisconnectCamera()
{
    Timer1->stop();
    try {
        CameraLib->SetLcdMode(1);
        LogValue(QStringLiteral("LCD"), 1);
        CameraLib->SetPropOpticalZoom(InitialZoom);
        LogValue(QStringLiteral("Zoom"), CameraLib->GetPropOpticalZoom());
        CameraLib->DisConnect();
        Log(QStringLiteral("Disconnect"));
    } catch (const std::exception&) {
    }
    Connected = false;
    m_camera->SetState(TCameraState::NoCamera);
}

void TfrmVeluraControl::EnableControls(int tag, bool enabled)
{
    for (QWidget* control : m_controls)
        if (tag == -1 || TagOf(control) == tag)
            control->setEnabled(enabled);
    acSetup->setEnabled(true);
    EnablePanelChildren(pShutter, false);
    Label10->setEnabled(enabled);
    cbExposureAdjustment->setEnabled(enabled);
    if (Connected) {
        const bool manual = enabled && cbCameraMode->currentIndex() == 2;
        for (QWidget* control : m_controls)
            if (TagOf(control) == 5)
                control->setEnabled(manual);
    } else {
        for (QWidget* control : m_controls)
            if (TagOf(control) == 5)
                control->setEnabled(false);
        CoolBar2->setEnabled(true);
        ToolBar3->setEnabled(true);
    }
    // Profiles are settings sent to the camera: without a connection they wait like the other camera controls,
    // and the panel says in words that the camera is not connected.
    for (QAction* profile : {acStandard, acMicroscope, acMakro, acUser}) {
        if (!Connected)
            profile->setEnabled(false);
        else if (tag == -1 || tag == 0 || tag == 10)
            profile->setEnabled(enabled);
    }
    lblNotConnected->setVisible(!Connected);
    acConnect->setEnabled(!Connected);
    btnConnect->setEnabled(!Connected);
    acCapture->setEnabled(Connected && enabled);
    btnCapture->setEnabled(Connected && enabled);
    acFullscreen->setEnabled(enabled && !NoVideoDevice);
    btnFullscreen->setEnabled(enabled && !NoVideoDevice);
}

void TfrmVeluraControl::EnablePanelChildren(QWidget* panel, bool enabled)
{
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

// --- Log ---

void TfrmVeluraControl::Log(const QString& text)
{
    LogLines << QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(": ") + text;
    if (DebugMode)
        WriteLogFile();
}

void TfrmVeluraControl::LogValue(const QString& name, int number)
{
    Log(name + QStringLiteral(" = ") + QString::number(number));
}

// A log that cannot be written must not count as a camera failure: it is left as it was.
void TfrmVeluraControl::WriteLogFile()
{
    try {
        QByteArray bytes;
        for (const QString& line : LogLines)
            bytes += line.toUtf8() + '\n';
        platform::WriteFileAtomically(platform::AppFile(QStringLiteral("ZVTest.log")), bytes);
    } catch (const std::exception&) {
    }
}

// --- Model and lists ---

config::TProfile& TfrmVeluraControl::CurrentProfile()
{
    NormaliseProfile();
    return *Profiles[static_cast<size_t>(Opt().Profile)];
}

void TfrmVeluraControl::NormaliseProfile()
{
    // The options load it in range; this keeps the profile array safe from a slot set any other way.
    Opt().Profile = config::ProfileInRange(Opt().Profile);
}

void TfrmVeluraControl::ApplyCameraType(int type)
{
    if (type != -1)
        Opt().CameraType = type;
    const int cameraType = Opt().CameraType;
    const ModelLayout& layout = CameraModelLayout(cameraType);
    tbZoom->setRange(layout.ZoomMin, layout.ZoomMax);
    Shape1->setVisible(layout.ShowShape1);
    LoadWhiteBalanceList(layout.WhiteBalanceKind);
    Apertures = *layout.Apertures;
    tbShutter->setMaximum(layout.ShutterMax);
    FillApertureList();
    if (const auto codes = ResolutionCodesFor(cameraType))
        ResolutionCodes = *codes;
    setWindowTitle(tr("Ovládací panel digitálního fotoaparátu VELURA ") + Opt().CameraModelName());
}

void TfrmVeluraControl::LoadWhiteBalanceList(int kind)
{
    if (kind == WBListKind)
        return;
    cbWB->clear();
    for (const WhiteBalanceEntry& entry : WhiteBalanceList(kind))
        cbWB->addItem(QString::fromUtf8(entry.Text), entry.Code);
    WBListKind = kind;
    const int wb = Profiles[0] ? CurrentProfile().WB : 0;
    cbWB->setCurrentIndex(wb >= 0 && wb < cbWB->count() ? wb : -1);
}

void TfrmVeluraControl::FillApertureList()
{
    cbAperture->clear();
    for (const Aperture& a : UsableApertures(Apertures))
        cbAperture->addItem(QString::fromLatin1(a.Text), a.Value);
    cbAperture->setCurrentIndex(cbAperture->count() > 0 ? 0 : -1);
}

void TfrmVeluraControl::MarkProfileModified()
{
    ProfileModified = true;
    for (QAction* action : ActionList)
        if (action->property(kCategory).toString() == QLatin1String(kActionProfile))
            action->setChecked(false);
}

void TfrmVeluraControl::CheckProfileAction(QAction* action)
{
    if (!action)
        ProfileModified = true;
    for (QAction* a : ActionList) {
        if (a == action)
            a->setChecked(true);
        else if (a->property(kCategory).toString() == QLatin1String(kActionProfile))
            a->setChecked(false);
    }
}

void TfrmVeluraControl::StoreProfileObjective(int slot) { WriteProfileObjective(slot, Objective.Name); }

// --- Objectives and the scale bar ---

void TfrmVeluraControl::RefreshObjectives() { ShowObjectives(imaging::ReadCurrentObjective().Name); }

void TfrmVeluraControl::ShowObjectives(const QString& current)
{
    const std::vector<imaging::TObjective> objectives = imaging::ReadObjectives();
    Objective = imaging::FindObjective(objectives, current);
    const QSignalBlocker quiet(cbObjective);
    cbObjective->clear();
    for (const imaging::TObjective& objective : objectives) {
        const QString shown = objective.Name == QLatin1String(imaging::kNoCalibration)
                                  ? QCoreApplication::translate("lumivo::imaging", imaging::kNoCalibration)
                                  : objective.Name;
        cbObjective->addItem(shown, objective.Name);
    }
    cbObjective->setCurrentIndex(std::max(0, cbObjective->findData(Objective.Name)));
    ShowScaleBarState();
}

void TfrmVeluraControl::SelectObjective(const QString& name)
{
    const imaging::TObjective chosen = imaging::FindObjective(imaging::ReadObjectives(), name);
    // A file that cannot be written keeps the choice for this run.
    imaging::WriteCurrentObjective(chosen.Name);
    ShowObjectives(chosen.Name);
}

void TfrmVeluraControl::cbObjectiveChange() { SelectObjective(cbObjective->currentData().toString()); }

void TfrmVeluraControl::acScaleBarExecute()
{
    imaging::TScaleBarSettings settings = imaging::ReadScaleBarSettings();
    settings.Shown = acScaleBar->isChecked();
    imaging::WriteScaleBarSettings(settings);
    ShowScaleBarState();
}

void TfrmVeluraControl::ShowScaleBarState()
{
    // Without a calibration there is no length to show; the switch keeps its state for the next objective.
    acScaleBar->setEnabled(Objective.Calibrated());
    imaging::TScaleBarSettings settings = imaging::ReadScaleBarSettings();
    settings.Shown = acScaleBar->isChecked();
    CapView->SetScaleBar(Objective, settings);
}

void TfrmVeluraControl::CheckProfileByTag(int tag)
{
    for (QAction* a : ActionList)
        if (a->property(kCategory).toString() == QLatin1String(kActionProfile))
            a->setChecked(TagOf(a) == tag);
}

// --- Setting handlers ---

// A setting handler works only while connected; any failure means the camera is lost.
template <typename F> void TfrmVeluraControl::RunSetting(F&& work)
{
    if (!Connected)
        return;
    try {
        work();
    } catch (const ECameraBusy&) {
        // A capture has the camera: the setting is refused, not lost; the capture takes the shown settings.
    } catch (const std::exception&) {
        HandleCameraLost();
    }
}

// A list without a selection (a stored profile position beyond the list) sends nothing.

void TfrmVeluraControl::cbResolutionChange()
{
    RunSetting([this] {
        if (const auto code = SendResolution(*CameraLib, ResolutionCodes, cbResolution->currentIndex()))
            LogValue(QStringLiteral("Resolution"), *code);
        MarkProfileModified();
    });
}

void TfrmVeluraControl::cbSensitivityChange()
{
    RunSetting([this] {
        MarkProfileModified();
        const int entry = cbSensitivity->currentIndex();
        if (!SendIsoSpeed(*CameraLib, entry))
            return;
        LogValue(QStringLiteral("IsoSpeed"), entry);
        ExecuteAction(acRefreshLCD);
    });
}

void TfrmVeluraControl::cbWBChange()
{
    RunSetting([this] {
        MarkProfileModified();
        if (cbWB->currentIndex() < 0)
            return;
        const int code = cbWB->currentData().toInt();
        CameraLib->SetPropWhiteBalance(code);
        LogValue(QStringLiteral("WB"), code);
        ExecuteAction(acRefreshLCD);
    });
}

void TfrmVeluraControl::cbFlashChange()
{
    RunSetting([this] {
        MarkProfileModified();
        if (const auto reported = SendFlash(*CameraLib, cbFlash->currentIndex()))
            LogValue(QStringLiteral("Flash"), *reported);
    });
}

void TfrmVeluraControl::cbCameraModeChange()
{
    RunSetting([this] {
        MarkProfileModified();
        const int entry = cbCameraMode->currentIndex();
        const bool manual = entry == 2;
        for (QWidget* w : {static_cast<QWidget*>(tbFocus), static_cast<QWidget*>(lblFocus),
                           static_cast<QWidget*>(lblFocusMax), static_cast<QWidget*>(lblFocusMin)})
            w->setEnabled(manual);
        if (const auto mode = SendFocusMode(*CameraLib, entry))
            LogValue(QStringLiteral("Focusmode"), *mode);
    });
}

void TfrmVeluraControl::cbExposureAdjustmentChange()
{
    RunSetting([this] {
        MarkProfileModified();
        const auto value = SendExpoBias(*CameraLib, cbExposureAdjustment->currentIndex());
        if (!value)
            return;
        LogValue(QStringLiteral("ExpoBias"), *value);
        ExecuteAction(acRefreshLCD);
    });
}

void TfrmVeluraControl::tbZoomChange()
{
    RunSetting([this] {
        MarkProfileModified();
        const int position = tbZoom->value();
        CameraLib->SetPropOpticalZoom(position);
        LogValue(QStringLiteral("Zoom"), position);
    });
}

void TfrmVeluraControl::tbFocusChange()
{
    RunSetting([this] {
        const int position = tbFocus->value();
        CameraLib->SetPropFocusPosition(position);
        LogValue(QStringLiteral("Focus"), position);
        tbFocus->setToolTip(QString::number(position));
    });
}

void TfrmVeluraControl::cbExposureMeteringChange()
{
    RunSetting([this] {
        MarkProfileModified();
        const int entry = cbExposureMetering->currentIndex();
        if (entry != 0 && entry != 1)
            return;
        EnablePanelChildren(pShutter, false);
        if (!ApplyingProfile) {
            Label10->setEnabled(true);
            cbExposureAdjustment->setEnabled(true);
        }
        SendMetering(*CameraLib, entry, false);
    });
}

void TfrmVeluraControl::cbApertureChange()
{
    const int position = tbShutter->value();
    if (position >= 0 && position < static_cast<int>(ShutterSpeeds.size()))
        Label33->setText(QString::fromLatin1(ShutterSpeeds[static_cast<size_t>(position)].Text));
    RunSetting([this, position] {
        SendManualExposure(*CameraLib, cbAperture->currentIndex() < 0 ? -1 : cbAperture->currentData().toInt(), position);
    });
}

void TfrmVeluraControl::acLCDExecute()
{
    RunSetting([this] {
        acLCD->setChecked(!acLCD->isChecked());
        const bool on = acLCD->isChecked();
        CameraLib->SetLcdMode(on ? 2 : 1);
        Log(QStringLiteral("LCD"));
        acRefreshLCD->setEnabled(on);
    });
}

// The flag is cleared whatever happens: a refresh that met a lost camera must not keep the
// watchdog silent after the next connection.
void TfrmVeluraControl::acRefreshLCDExecute()
{
    if (!Connected || ApplyingProfile)
        return;
    RunSetting([this] { CameraLib->SetLcdMode(2); });
}

TShownSettings TfrmVeluraControl::ShownSettings() const
{
    TShownSettings shown;
    shown.Resolution = cbResolution->currentIndex();
    shown.Sensitivity = cbSensitivity->currentIndex();
    shown.WhiteBalance = cbWB->currentIndex();
    shown.Flash = cbFlash->currentIndex();
    shown.CameraMode = cbCameraMode->currentIndex();
    shown.Correction = cbExposureAdjustment->currentIndex();
    shown.Metering = cbExposureMetering->currentIndex();
    shown.Zoom = tbZoom->value();
    shown.Focus = tbFocus->value();
    shown.Aperture = cbAperture->currentIndex() < 0 ? -1 : cbAperture->currentData().toInt();
    shown.Shutter = tbShutter->value();
    return shown;
}

// Raises on a camera failure: the capture handles it.
void TfrmVeluraControl::SendAllSettings()
{
    camera::SendAllSettings(*CameraLib, ShownSettings(), ResolutionCodes, WBListKind);
}

} // namespace lumivo::camera
