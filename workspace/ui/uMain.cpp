/*
 * Builds and runs the main picture window: a preview panel sits beside a scroll area holding the
 * picture control, with a transparent overlay on top for the selection and measurements. Every
 * command is a QAction whose tag says when it is enabled, and the same actions are placed on the
 * menus and the tool bar. UpdateView sizes and places the picture from FitToWindow or ZoomFactor,
 * and the zoom commands, the wheel and the keys all end there. The constructor must make the
 * controls, then the actions, then the menus, since each step uses what the one before made.
 * Commands, mouse handlers and window events go through Run, and an application-wide event filter
 * lets the window see keys and wheel turns before the focused control does.
 */
#include "workspace/ui/uMain.h"

#include "platform/core/Messages.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/Rounding.h"
#include "platform/ui/uAuxUtils.h"
#include "workspace/core/ViewZoom.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/uVeluraControl.h"
#include "config/ui/uSetup.h"
#include "formats/ui/uCompress.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "printing/ui/uPrintSetup.h"
#include "video/ui/uGraphConfig.h"
#include "workspace/ui/uInfo.h"

#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <map>

namespace lumivo::workspace {

// Set while UpdateView runs; any call to UpdateView made while one is already running returns at
// once, so the geometry changes it makes cannot lay the view out again inside itself.
bool ViewUpdating = false;

namespace {

// Only marked for translation here, under the main window's context; each use passes it through
// tr() to get the translated title.
const char* const kTitle = QT_TRANSLATE_NOOP("lumivo::workspace::TfrmTwain", "Lumivo - Úprava a ukládání obrázku");

// Tool bar pictures: simple glyphs drawn at run time, crisp at any scale.
QIcon GlyphIcon(const QString& glyph, QColor color = QColor(40, 60, 90))
{
    // Every tool bar glyph is drawn on a 24 x 24 transparent canvas, so only the glyph's own
    // strokes show on the bar.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A glyph of several characters, such as "RGB", "1:1" or "µm", gets 11-pixel bold text so it
    // fits the 24-pixel width; a single symbol gets 18 pixels.
    font.setPixelSize(glyph.size() > 1 ? 11 : 18);
    font.setBold(glyph.size() > 1);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// Pictures with no fitting glyph in the usual fonts, drawn from lines and boxes.
enum class TDrawn { Print, Copy, Paste, Camera, ZoomAll, Preview };

// Each case draws with the same ink outline and sets its fill brush before each shape, so later
// shapes cover earlier ones; in Print, for example, the sheet drawn last lies over the printer
// body.
QIcon DrawnIcon(TDrawn kind)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 90);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case TDrawn::Print:
        p.drawRect(QRectF(7, 3, 10, 6));
        p.setBrush(QColor(210, 218, 230));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case TDrawn::Copy:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 3, 11, 13));
        p.drawRect(QRectF(9, 8, 11, 13));
        break;
    case TDrawn::Paste:
        p.setBrush(QColor(222, 200, 160));
        p.drawRoundedRect(QRectF(4, 4, 16, 18), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 2, 8, 4));
        p.drawRect(QRectF(7, 9, 10, 10));
        break;
    case TDrawn::Camera:
        p.setBrush(QColor(210, 218, 230));
        p.drawRoundedRect(QRectF(2, 7, 20, 13), 2, 2);
        p.drawRect(QRectF(8, 4, 7, 3));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 13.5), 4.5, 4.5);
        break;
    case TDrawn::ZoomAll:
        // Four corner brackets pointing inwards: dx and dy take the sign that leads towards the
        // middle, so the corner (21,3) gets dx = -5 and dy = 5 and its lines end at (16,3) and
        // (21,8).
        for (QPointF c : {QPointF(3, 3), QPointF(21, 3), QPointF(3, 21), QPointF(21, 21)}) {
            const qreal dx = c.x() < 12 ? 5 : -5;
            const qreal dy = c.y() < 12 ? 5 : -5;
            p.drawLine(c, QPointF(c.x() + dx, c.y()));
            p.drawLine(c, QPointF(c.x(), c.y() + dy));
        }
        p.setBrush(QColor(210, 218, 230));
        p.drawRect(QRectF(7, 8, 10, 8));
        break;
    case TDrawn::Preview:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 4, 18, 16));
        p.setBrush(QColor(210, 218, 230));
        p.drawRect(QRectF(3, 4, 6, 16));
        break;
    }
    return QIcon(pixmap);
}

// A small cross with its hot spot at (5,5) and a dashed rectangle below and right of it.
QCursor SelectAreaCursor()
{
    // In a bitmap cursor a pixel set in both maps is black, one set only in the mask is white, and
    // one clear in the mask is see-through; both maps start clear.
    QBitmap bits(32, 32);
    bits.fill(Qt::color0);
    QBitmap mask(32, 32);
    mask.fill(Qt::color0);
    // The same shapes go into both maps, thicker in the mask, so each thin black line has a white
    // border that keeps it visible on dark and light pictures.
    for (QBitmap* target : {&bits, &mask}) {
        QPainter p(target);
        p.setPen(QPen(Qt::color1, target == &mask ? 3 : 1));
        p.drawLine(5, 0, 5, 10);
        p.drawLine(0, 5, 10, 5);
        // The mask gets a solid line, so the gaps of the dashed rectangle show white rather than
        // the picture below.
        QPen dashed(Qt::color1, target == &mask ? 3 : 1, target == &mask ? Qt::SolidLine : Qt::DashLine);
        p.setPen(dashed);
        p.drawRect(10, 10, 18, 14);
    }
    // The hot spot is where the two lines of the cross meet.
    return QCursor(bits, mask, 5, 5);
}

// An open hand, hot spot (10,10) in the palm: black outline on a white hand.
QCursor PanHandCursor()
{
    QBitmap bits(32, 32);
    bits.fill(Qt::color0);
    QBitmap mask(32, 32);
    mask.fill(Qt::color0);
    const QRect fingers[] = {QRect(4, 3, 3, 9), QRect(8, 1, 3, 11), QRect(12, 1, 3, 11), QRect(16, 3, 3, 10)};
    // The mask gets filled shapes with a 2-pixel pen, which gives the white hand; the bits get
    // only 1-pixel outlines, which give the black edge.
    for (QBitmap* target : {&mask, &bits}) {
        QPainter p(target);
        const bool outline = target == &bits;
        p.setPen(outline ? QPen(Qt::color1, 1) : QPen(Qt::color1, 2));
        p.setBrush(outline ? Qt::NoBrush : QBrush(Qt::color1));
        for (const QRect& finger : fingers)
            p.drawRoundedRect(finger, 1.5, 1.5);
        p.drawLine(1, 11, 4, 15); // thumb
        p.drawRoundedRect(QRect(4, 10, 15, 11), 3, 3);
    }
    return QCursor(bits, mask, 10, 10);
}

// Built on first use and filled by the window's constructor; it maps a cursor number to the cursor
// drawn for it.
std::map<int, QCursor>& CursorTable()
{
    static std::map<int, QCursor> table;
    return table;
}

} // namespace

// A number that has no entry, for example before the constructor has registered the drawn cursors,
// gives the plain arrow.
QCursor ViewCursor(int number)
{
    const auto found = CursorTable().find(number);
    return found == CursorTable().end() ? QCursor(Qt::ArrowCursor) : found->second;
}


// ---------------------------------------------------------------------------------------------------------------
// View controls

void TImageControl::paintEvent(QPaintEvent* event)
{
    // Without a picture nothing is drawn, and whatever lies behind the control shows through.
    if (!Picture || Picture->isNull())
        return;
    QPainter painter(this);
    // The exposed area is clipped to the control, so the source rectangles below never reach past
    // its edge.
    const QRect exposed = event->rect() & rect();
    // At exactly the picture's size the exposed part is copied 1:1, the same rectangle in both,
    // with no scaling.
    if (size() == Picture->size()) {
        painter.drawImage(exposed.topLeft(), *Picture, exposed);
        return;
    }
    // A reduced view keeps one smoothly scaled copy, smaller than the picture, while size and picture hold:
    // scaling the whole picture on every repaint is slow, and a reduced view shows all of it anyway.
    if (qint64(width()) * height() < qint64(Picture->width()) * Picture->height()) {
        // The copy is made again only when the control's size changes or the image's cache key
        // changes, and Qt changes that key whenever the image is altered.
        if (m_cache.size() != size() || m_cacheKey != Picture->cacheKey()) {
            // The old copy is freed first, so the old and the new scaled copies are never held in
            // memory together.
            m_cache = QPixmap();
            // The aspect ratio is ignored because UpdateView has already given the control the
            // picture's own proportions.
            m_cache = QPixmap::fromImage(Picture->scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_cacheKey = Picture->cacheKey();
        }
        // The copy is exactly the control's size, so the exposed rectangle serves as the source
        // rectangle unchanged.
        painter.drawPixmap(exposed.topLeft(), m_cache, exposed);
        return;
    }
    // An enlarged view maps only the exposed part from the picture, pixel by pixel: no copy grows with the zoom,
    // and panning repaints just the strip that scrolled in.
    m_cache = QPixmap();
    painter.setClipRect(exposed);
    // The scale maps picture pixels onto control pixels: a 200 x 100 picture in a 600 x 300
    // control is scaled by 3, and the clip, set in control coordinates before scaling, limits the
    // drawing to the exposed area.
    painter.scale(double(width()) / Picture->width(), double(height()) / Picture->height());
    painter.drawImage(QPointF(0, 0), *Picture);
}

qint64 TImageControl::CachedBytes() const
{
    // Width times height times bits per pixel, over 8: an 800 x 600 copy at depth 32 takes
    // 1,920,000 bytes.
    return m_cache.isNull() ? 0 : qint64(m_cache.width()) * m_cache.height() * m_cache.depth() / 8;
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    // The overlay paints no background of its own, so the picture control placed beneath it at the
    // same geometry shows through, and only the selection frame and the measurements are drawn
    // over it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // With tracking off, Qt sends move events only while a mouse button is held down.
    setMouseTracking(false);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    // Without a callback the overlay stays fully transparent.
    if (!OnPaint)
        return;
    QPainter painter(this);
    OnPaint(painter);
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(e->button(), e->buttons(), e->modifiers(), e->position().toPoint());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(e->button(), e->buttons(), e->modifiers(), e->position().toPoint());
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent*)
{
    // The double-click callback takes no arguments, so its handler cannot tell which button was
    // used or where.
    if (OnDblClick)
        OnDblClick();
}

// ---------------------------------------------------------------------------------------------------------------
// Creation

TfrmTwain::TfrmTwain(const TStartRequest& start, QWidget* parent) : QMainWindow(parent), m_start(start)
{
    setObjectName(QStringLiteral("frmTwain"));
    setWindowTitle(tr(kTitle));
    resize(754, 486);
    setAcceptDrops(true);

    // The order matters: the actions are created before the menus and the tool bar that show them,
    // and the steps below use both the widgets and the actions.
    CreateControls();
    CreateActions();
    CreateMenusAndToolBar();

    FirstActivation = true;
    // The drawn cursors are registered here, before anything can ask ViewCursor for them.
    CursorTable()[crSelectArea] = SelectAreaCursor();
    CursorTable()[crPanHand] = PanHandCursor();
    PaintBox1->setCursor(Qt::ArrowCursor);
    // Every change of the document's file name updates the status bar and the window title.
    m_document.Options().OnFileNameChange = [this](const QString& name) { ShowFileName(name); };
    SetSelection(TRectI{});
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmTwain::ClipboardChanged);
    // Tag-1 commands need a picture, so they start disabled.
    EnablePictureActions(false);
    UpdateUndoAction();
    FitToWindow = true;
    // SetZoom clears FitToWindow again and unchecks "Celý obrázek", so the window starts at 100%,
    // not fitted.
    SetZoom(1.0);
    // The action starts checked; Qt unchecks it, the connected handler checks it again, and
    // btnPreviewClick then unchecks it and hides pnlPreview.
    acShowPreview->trigger(); // checked at design: the window starts with the preview hidden

    platform::InstallHelpKey(this);
    // As an application-wide filter, eventFilter sees key presses and wheel turns sent to any
    // widget before that widget handles them.
    qApp->installEventFilter(this);
}

TfrmTwain::~TfrmTwain()
{
    // Only a panel this window owns: a panel lent for a window run on its own stays its owner's.
    if (m_windows.frmVeluraControl && m_windows.frmVeluraControl->parent() == this)
        delete m_windows.frmVeluraControl.data();
    // The filter is removed first, so the application stops calling eventFilter on a window that
    // is being destroyed.
    qApp->removeEventFilter(this);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
}

void TfrmTwain::CreateControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The preview panel has no layout: its children sit at fixed positions, and the 90 x 120 frame
    // matches the largest thumbnail ThumbnailSize returns.
    pnlPreview = new QWidget(central);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setFixedWidth(105);
    Label8 = new QLabel(tr("Náhled"), pnlPreview);
    Label8->move(8, 8);
    auto* panel2 = new QFrame(pnlPreview);
    panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel2->setGeometry(7, 24, 90, 120);
    imgPreview = new QLabel(panel2);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setGeometry(1, 1, 88, 118);
    imgPreview->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(tr("Šířka:"), pnlPreview);
    Label1->move(9, 160);
    lblSizeX = new QLabel(pnlPreview);
    lblSizeX->setGeometry(18, 176, 86, 16);
    Label2 = new QLabel(tr("Výška:"), pnlPreview);
    Label2->move(9, 192);
    lblSizeY = new QLabel(pnlPreview);
    lblSizeY->setGeometry(18, 208, 86, 16);
    Label3 = new QLabel(tr("Zvětšení"), pnlPreview);
    Label3->move(8, 224);
    lblZoom = new QLabel(QStringLiteral("100%"), pnlPreview);
    lblZoom->setGeometry(16, 240, 86, 16);
    layout->addWidget(pnlPreview);

    ScrollBox1 = new QScrollArea(central);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The content widget is not resized by the scroll area; UpdateView sizes it, so the scroll
    // range follows the zoomed picture.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Black fills the area around a picture smaller than the view, both in the scroll area and in
    // its content widget.
    QPalette black = ScrollBox1->palette();
    black.setColor(QPalette::Window, Qt::black);
    ScrollBox1->setPalette(black);
    ScrollBox1->setBackgroundRole(QPalette::Window);
    ScrollBox1->setAutoFillBackground(true);
    ScrollContent = new QWidget;
    ScrollContent->setPalette(black);
    ScrollContent->setAutoFillBackground(true);
    MainImage = new TImageControl(ScrollContent);
    MainImage->setObjectName(QStringLiteral("MainImage"));
    // The control keeps a pointer to the document's picture and paints whatever that picture
    // currently holds; it never keeps its own copy of the image.
    MainImage->Picture = &m_document.Picture();
    // Made after MainImage as a sibling, the overlay stacks above it and receives the mouse.
    PaintBox1 = new TPaintBox(ScrollContent);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->OnPaint = [this](QPainter& painter) {
        // The selection is normalised before drawing, because a drag may run in any direction and
        // leave the corners swapped.
        if (!SelectionRect.IsEmpty())
            DrawSelectionFrame(painter, NormalizeRect(SelectionRect));
        DrawMeasureOverlay(painter);
    };
    PaintBox1->OnMouseDown = [this](Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m, QPoint p) {
        // Each mouse handler runs through Run, like every other command.
        Run([&] { PaintBox1MouseDown(b, bs, m, p); });
    };
    PaintBox1->OnMouseMove = [this](Qt::MouseButtons bs, Qt::KeyboardModifiers m, QPoint p) {
        Run([&] { PaintBox1MouseMove(bs, m, p); });
    };
    PaintBox1->OnMouseUp = [this](Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m, QPoint p) {
        Run([&] { PaintBox1MouseUp(b, bs, m, p); });
    };
    PaintBox1->OnDblClick = [this] { Run([&] { PaintBox1DblClick(); }); };
    ScrollBox1->setWidget(ScrollContent);
    ScrollBox1->installEventFilter(this); // its resize lays the view out again
    layout->addWidget(ScrollBox1, 1);
    setCentralWidget(central);

    sbStatus = statusBar();
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    // The panels hold, in order, the file name, the size text, the pixel dimensions and the zoom;
    // only the last one stretches.
    const int widths[4] = {200, 100, 100, 50};
    for (int i = 0; i < 4; ++i) {
        sbPanels[i] = new QLabel(sbStatus);
        sbPanels[i]->setMinimumWidth(widths[i]);
        sbStatus->addWidget(sbPanels[i], i == 3 ? 1 : 0);
    }
    // A permanent widget stays at the bar's right-hand end, and it is hidden until an operation
    // shows it.
    pbAction = new QProgressBar(sbStatus);
    pbAction->setObjectName(QStringLiteral("pbAction"));
    pbAction->setRange(0, 100);
    pbAction->setTextVisible(false);
    pbAction->hide();
    sbStatus->addPermanentWidget(pbAction, 1);

    OpenDialog = new QFileDialog(this, tr("Otevřít obrázek"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    dlgSave = new QFileDialog(this, tr("Uložit obrázek"));
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    dlgSave->setOption(QFileDialog::DontUseNativeDialog);
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own default of about 600 x 400 shows a handful of files beside the preview; the user may resize. On a
    // small screen (or at a large scale) the dialogs keep within it, their buttons and frame in sight.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The room is the screen's free area less 16 x 48 for the frame; boundedTo keeps the smaller
    // of each side. With 1366 x 728 free the dialogs keep 860 x 560, while with 800 x 600 free
    // they get 784 x 552.
    const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(860, 560);
    for (QFileDialog* dialog : {OpenDialog, dlgSave})
        dialog->resize(QSize(860, 560).boundedTo(room));
}

// The tag says who enables the action: EnablePictureActions switches the tag-1 actions,
// UpdateUndoAction handles the tag-2 undo command, and tag 0 is left to each command's own code.
QAction* TfrmTwain::MakeAction(const QString& name, int tag, const QString& caption, const QString& hint,
                               const QKeySequence& shortcut, const QIcon& icon, void (TfrmTwain::*handler)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("Tag", tag);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // A window-wide shortcut works while any widget in this window has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (!icon.isNull())
        action->setIcon(icon);
    // The connection's receiver is the window, which lets callers remove it later with
    // disconnect(action, triggered, this, nullptr).
    connect(action, &QAction::triggered, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
    // Added to the window itself, the shortcut works even where the action is on no visible menu
    // or tool bar.
    addAction(action);
    ActionList.append(action);
    return action;
}

// An action created without the property reads as tag 0.
int TfrmTwain::Tag(const QAction* action) { return action->property("Tag").toInt(); }

void TfrmTwain::CreateActions()
{
    using K = QKeySequence;
    acFileOpen = MakeAction("acFileOpen", 0, tr("&Otevřít"), tr("Otevřít obrázek"), K(Qt::CTRL | Qt::Key_O), style()->standardIcon(QStyle::SP_DialogOpenButton), &TfrmTwain::btnOpenClick);
    acFileSave = MakeAction("acFileSave", 1, tr("&Uložit"), tr("Uložit obrázek"), K(Qt::CTRL | Qt::Key_S), style()->standardIcon(QStyle::SP_DialogSaveButton), &TfrmTwain::btnSaveClick);
    acFilePrint = MakeAction("acFilePrint", 1, tr("&Tisk..."), tr("Tisk"), K(Qt::CTRL | Qt::Key_P), DrawnIcon(TDrawn::Print), &TfrmTwain::btnPrintClick);
    acFilePrintSetup = MakeAction("acFilePrintSetup", 1, tr("Nastavení tisku..."), tr("Nastavení tisku"), K(), QIcon(), &TfrmTwain::acFilePrintSetupExecute);
    acFileInfo = MakeAction("acFileInfo", 1, tr("Informace"), tr("Zobrazit informace o obrázku"), K(Qt::CTRL | Qt::Key_I), GlyphIcon("ℹ"), &TfrmTwain::acFileInfoExecute);
    acFileExit = MakeAction("acFileExit", 0, tr("Konec"), tr("Konec"), K(Qt::ALT | Qt::Key_X), QIcon(), &TfrmTwain::acFileExitExecute);
    acEditUndo = MakeAction("acEditUndo", 2, tr("&Zpět"), tr("Vrátit zpět poslední operaci"), K(Qt::CTRL | Qt::Key_Z), GlyphIcon("↶"), &TfrmTwain::acEditUndoExecute);
    acEditCopy = MakeAction("acEditCopy", 0, tr("&Kopírovat"), tr("Zkopírovat výběr do schránky"), K(Qt::CTRL | Qt::Key_C), DrawnIcon(TDrawn::Copy), &TfrmTwain::acEditCopyExecute);
    acEditPaste = MakeAction("acEditPaste", 0, tr("&Vložit"), tr("Vložit obrázek ze schránky"), K(Qt::CTRL | Qt::Key_V), DrawnIcon(TDrawn::Paste), &TfrmTwain::acEditPasteExecute);
    acEditSelect = MakeAction("acEditSelect", 1, tr("Vybrat"), tr("Vybrat oblast v obrázku"), K(), GlyphIcon("⬚"), &TfrmTwain::acEditSelectExecute);
    acEditSelect->setCheckable(true);
    // The handler toggles the checked state itself, as the command does everywhere it is run from.
    disconnect(acEditSelect, &QAction::triggered, this, nullptr);
    connect(acEditSelect, &QAction::triggered, this, [this] {
        acEditSelect->setChecked(!acEditSelect->isChecked());
        Run([this] { acEditSelectExecute(); });
    });
    acEditSelectAll = MakeAction("acEditSelectAll", 1, tr("Vybrat vše"), tr("Vybrat vše"), K(Qt::CTRL | Qt::Key_A), QIcon(), &TfrmTwain::acEditSelectAllExecute);
    acEditFlip = MakeAction("acEditFlip", 1, tr("&Vertikálně překlopit"), tr("Vertikálně překlopit"), K(), GlyphIcon("⇅"), &TfrmTwain::btnFlipClick);
    acEditMirror = MakeAction("acEditMirror", 1, tr("&Horizontálně překlopit"), tr("Horizontálně překlopit"), K(), GlyphIcon("⇆"), &TfrmTwain::btnMirrorClick);
    acEditRotate90 = MakeAction("acEditRotate90", 1, tr("Otočit doleva"), tr("Otočit doleva o 90°"), K(), GlyphIcon("⟲"), &TfrmTwain::btnRotateClick);
    acEditRotate270 = MakeAction("acEditRotate270", 1, tr("Otočit doprava"), tr("Otočit doprava o 90°"), K(), GlyphIcon("⟳"), &TfrmTwain::btnRotateClkClick);
    acEditCrop = MakeAction("acEditCrop", 0, tr("&Oříznout"), tr("Oříznout"), K(), GlyphIcon("✂"), &TfrmTwain::btnCropClick);
    acEditResize = MakeAction("acEditResize", 1, tr("&Velikost..."), tr("Změnit velikost obrázku"), K(), GlyphIcon("⤢"), &TfrmTwain::btnResizeClick);
    acEditColorBlance = MakeAction("acEditColorBlance", 1, tr("Upravit barvy"), tr("Upravit barvy"), K(), GlyphIcon("RGB", QColor(160, 40, 40)), &TfrmTwain::btnAdjustRGBClick);
    acEditContrast = MakeAction("acEditContrast", 1, tr("Upravit jas/kontrast"), tr("Upravit jas/kontrast"), K(), GlyphIcon("◐"), &TfrmTwain::btnAdjustBCClick);
    acCapture = MakeAction("acCapture", 0, tr("Nasnímat"), tr("Otevřít ovládací panel"), K(Qt::CTRL | Qt::Key_F), DrawnIcon(TDrawn::Camera), &TfrmTwain::acCaptureExecute);
    acShowPreview = MakeAction("acShowPreview", 0, tr("&Náhled"), tr("Zobrazit/skrýt náhled"), K(), DrawnIcon(TDrawn::Preview), &TfrmTwain::btnPreviewClick);
    acShowZoomAll = MakeAction("acShowZoomAll", 1, tr("Celý obrázek"), tr("Zobrazit celý obrázek"), K(), DrawnIcon(TDrawn::ZoomAll), &TfrmTwain::btnZoomAllClick);
    acShowZoom = MakeAction("acShowZoom", 1, tr("Skutečná velikost"), tr("Skutečná velikost"), K(), GlyphIcon("1:1"), &TfrmTwain::acShowZoomExecute);
    acShowZoomPlus = MakeAction("acShowZoomPlus", 1, tr("Zvětšit"), tr("Zvětšit"), K(), GlyphIcon("+"), &TfrmTwain::acShowZoomPlusExecute);
    acShowZoomMinus = MakeAction("acShowZoomMinus", 1, tr("Zmenšit"), tr("Zmenšit"), K(), GlyphIcon("−"), &TfrmTwain::acShowZoomMinusExecute);
    acEditMeasure = MakeAction("acEditMeasure", 1, tr("&Měřit"), tr("Změřit délku a úhel čáry v obrázku"), K(Qt::CTRL | Qt::Key_M), GlyphIcon("µm"), &TfrmTwain::acEditMeasureExecute);
    acEditCalibrate = MakeAction("acEditCalibrate", 1, tr("&Kalibrace..."), tr("Určit velikost obrazového bodu"), K(), QIcon(), &TfrmTwain::acEditCalibrateExecute);
    acEditBurnScaleBar = MakeAction("acEditBurnScaleBar", 0, tr("Vložit měřítko"), tr("Vložit měřítko do obrázku"), K(), QIcon(), &TfrmTwain::acEditBurnScaleBarExecute);
    acShowScaleBar = MakeAction("acShowScaleBar", 0, tr("Zobrazit měřítko"), tr("Zobrazit měřítko nad obrázkem"), K(), QIcon(), &TfrmTwain::acShowScaleBarExecute);
    acShowMeasurements = MakeAction("acShowMeasurements", 0, tr("Měření"), tr("Zobrazit seznam měření"), K(), QIcon(), &TfrmTwain::acShowMeasurementsExecute);
    // Read before the toggles below are set up, so the scale bar action can start with the saved
    // shown state.
    ScaleBarSettings = imaging::ReadScaleBarSettings();
    for (QAction* toggled : {acEditMeasure, acShowScaleBar}) {
        toggled->setCheckable(true);
        disconnect(toggled, &QAction::triggered, this, nullptr);
        void (TfrmTwain::*handler)() =
            toggled == acEditMeasure ? &TfrmTwain::acEditMeasureExecute : &TfrmTwain::acShowScaleBarExecute;
        connect(toggled, &QAction::triggered, this, [this, toggled, handler] {
            toggled->setChecked(!toggled->isChecked()); // the handler toggles it
            Run([this, handler] { (this->*handler)(); });
        });
    }
    // It starts with its saved checked state but disabled, like the burn-in command below.
    acShowScaleBar->setChecked(ScaleBarSettings.Shown);
    acShowScaleBar->setEnabled(false);
    acEditBurnScaleBar->setEnabled(false);

    // With no exclusion the group only switches its members on and off together; SetCameraBusy
    // uses it while the camera works.
    PictureCommands = new QActionGroup(this);
    PictureCommands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* action : {acFileOpen, acFileSave, acEditPaste, acEditUndo, acEditFlip, acEditMirror, acEditRotate90,
                            acEditRotate270, acEditCrop, acEditResize, acEditColorBlance, acEditContrast,
                            acEditBurnScaleBar})
        PictureCommands->addAction(action);

    // Toggling commands keep their checked state themselves: Qt must not flip it before the handler runs.
    for (QAction* toggled : {acShowPreview, acShowZoomAll}) {
        toggled->setCheckable(true);
        toggled->setChecked(true);
    }
    for (QAction* toggled : {acShowPreview, acShowZoomAll}) {
        disconnect(toggled, &QAction::triggered, this, nullptr);
        void (TfrmTwain::*handler)() = toggled == acShowPreview ? &TfrmTwain::btnPreviewClick : &TfrmTwain::btnZoomAllClick;
        connect(toggled, &QAction::triggered, this, [this, toggled, handler] {
            toggled->setChecked(!toggled->isChecked()); // undo Qt's own toggle
            Run([this, handler] { (this->*handler)(); });
        });
    }

    // The help actions are not made by MakeAction, so they carry no tag, are not in ActionList and
    // are never disabled by EnablePictureActions.
    Npovda2 = new QAction(tr("Nápověda"), this);
    Npovda2->setObjectName(QStringLiteral("Npovda2"));
    connect(Npovda2, &QAction::triggered, this, [this] { Npovda2Click(); });
    Oproduktu1 = new QAction(tr("O programu..."), this);
    Oproduktu1->setObjectName(QStringLiteral("Oproduktu1"));
    connect(Oproduktu1, &QAction::triggered, this, [this] { Oproduktu1Click(); });
}

void TfrmTwain::CreateMenusAndToolBar()
{
    mnuFile = menuBar()->addMenu(tr("&Soubor"));
    // The menus and the tool bar share the same action objects, so enabling, checking and
    // shortcuts stay in step in every place.
    mnuFile->addActions({acFileOpen, acFileSave});
    mnuFile->addSeparator();
    mnuFile->addAction(acCapture);
    mnuFile->addSeparator();
    mnuFile->addActions({acFilePrintSetup, acFilePrint});
    mnuFile->addSeparator();
    mnuFile->addAction(acFileExit);

    mnuEdit = menuBar()->addMenu(tr("&Upravit"));
    mnuEdit->addActions({acEditUndo, acEditPaste, acEditSelectAll, acEditSelect});
    mnuEdit->addSeparator();
    mnuEdit->addActions({acEditFlip, acEditMirror, acEditRotate90, acEditRotate270, acEditCrop, acEditResize});
    mnuEdit->addSeparator();
    mnuEdit->addActions({acEditColorBlance, acEditContrast});
    mnuEdit->addSeparator();
    mnuEdit->addActions({acEditMeasure, acEditCalibrate, acEditBurnScaleBar});

    mnuView = menuBar()->addMenu(tr("&Zobrazit"));
    mnuView->addActions({acFileInfo, acShowPreview});
    mnuView->addSeparator();
    mnuView->addActions({acShowZoomMinus, acShowZoomAll, acShowZoom, acShowZoomPlus});
    mnuView->addSeparator();
    mnuView->addActions({acShowScaleBar, acShowMeasurements});

    mnuHelp = menuBar()->addMenu(tr("&Nápověda"));
    mnuHelp->addActions({Npovda2, Oproduktu1});

    ToolBar3 = addToolBar(QStringLiteral("ToolBar3"));
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setMovable(false);
    ToolBar3->setFloatable(false);
    ToolBar3->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The copy command appears only here on the tool bar; its shortcut works through the window
    // even so.
    ToolBar3->addActions({acFileOpen, acFileSave, acFilePrint, acFileInfo});
    ToolBar3->addSeparator();
    ToolBar3->addActions({acEditUndo, acEditCopy, acEditPaste});
    ToolBar3->addSeparator();
    ToolBar3->addAction(acCapture);
    ToolBar3->addSeparator();
    ToolBar3->addActions({acEditSelect, acEditMeasure, acEditFlip, acEditMirror, acEditRotate90, acEditRotate270, acEditCrop, acEditResize});
    ToolBar3->addSeparator();
    ToolBar3->addActions({acEditColorBlance, acEditContrast});
    ToolBar3->addSeparator();
    ToolBar3->addActions({acShowZoomMinus, acShowZoomAll, acShowZoom, acShowZoomPlus});
    ToolBar3->addSeparator();
    ToolBar3->addAction(acShowPreview);
}

// ---------------------------------------------------------------------------------------------------------------
// View

void TfrmTwain::UpdateView()
{
    // Guards against a nested call; see ViewUpdating.
    if (ViewUpdating)
        return;
    ViewUpdating = true;

    const int boxW = ScrollBox1->width();
    const int boxH = ScrollBox1->height();
    // An empty picture counts as 0 x 0, which shrinks the picture control and the overlay to
    // nothing.
    const int picW = IsPictureEmpty() ? 0 : m_document.Picture().width();
    const int picH = IsPictureEmpty() ? 0 : m_document.Picture().height();
    int imgW = MainImage->width();
    int imgH = MainImage->height();
    int imgLeft = MainImage->x();
    int imgTop = MainImage->y();

    if (FitToWindow) {
        // A fitted view starts from the top-left corner, so no old scroll offset carries over.
        ScrollBox1->verticalScrollBar()->setValue(0);
        ScrollBox1->horizontalScrollBar()->setValue(0);
        // A picture smaller than the box in both directions is shown at its natural size, so
        // fitting never enlarges a picture.
        if (picH < boxH && picW < boxW) {
            imgW = picW;
            imgH = picH;
            ZoomFactor = 1.0;
        } else {
            // A box with no height gives an aspect of 0, which always takes the width-bound branch
            // below.
            const double boxAspect = boxH > 0 ? double(boxW) / double(boxH) : 0.0;
            // A zero-height picture leaves the previous size and position as they were.
            if (picH != 0) {
                const double picAspect = double(picW) / double(picH);
                // A box of 800 x 600 (1.33) and a picture of 2000 x 3000 (0.67) take this branch:
                // height 600, width 400, left 200, zoom 0.2. A picture of 4000 x 2000 (2.0) takes
                // the other one: width 800, height 400, top 100, zoom 0.2.
                if (boxAspect >= picAspect) {
                    imgH = boxH;
                    imgW = RoundInt(boxH * picAspect);
                    imgTop = 0;
                    imgLeft = (boxW - imgW) / 2;
                } else {
                    imgW = boxW;
                    imgH = RoundInt(1.0 / picAspect * boxW);
                    imgLeft = 0;
                    imgTop = (boxH - imgH) / 2;
                }
                // The fitted scale is kept, so a later zoom step starts from what is on screen.
                ZoomFactor = double(imgW) / double(picW);
            }
        }
    } else {
        // A manual zoom only scales: 640 x 480 at 1.44 gives 922 x 691.
        imgW = RoundInt(picW * ZoomFactor);
        imgH = RoundInt(picH * ZoomFactor);
    }

    // A fitted picture never needs the scroll bars; left on, a bar shown for the previous size would stay.
    const Qt::ScrollBarPolicy bars = FitToWindow ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    ScrollBox1->setHorizontalScrollBarPolicy(bars);
    ScrollBox1->setVerticalScrollBarPolicy(bars);
    // The scroll position is reset at every layout; SetZoomAt sets it again afterwards when it
    // must keep a point in place.
    ScrollBox1->verticalScrollBar()->setValue(0);
    ScrollBox1->horizontalScrollBar()->setValue(0);
    // A side smaller than the box is centred and a larger one starts at 0 and scrolls: a width of
    // 400 in a box of 800 starts at 200.
    imgTop = imgH < boxH ? (boxH - imgH) / 2 : 0;
    imgLeft = imgW < boxW ? (boxW - imgW) / 2 : 0;

    MainImage->setGeometry(imgLeft, imgTop, imgW, imgH);
    PaintBox1->setGeometry(imgLeft, imgTop, imgW, imgH);
    // The content is at least as big as the viewport, so the black background fills it all; it
    // grows past the viewport only where the picture does, and that sets the scroll range.
    ScrollContent->resize(std::max(imgLeft + imgW, ScrollBox1->viewport()->width()),
                          std::max(imgTop + imgH, ScrollBox1->viewport()->height()));
    ApplyCursorRule();

    if (!IsPictureEmpty()) {
        // The percentage comes from the size actually shown: 800 wide for a 4000-wide picture
        // shows 20%. An empty picture leaves the previous text.
        const int percent = RoundInt(double(imgW) / double(picW) * 100.0);
        lblZoom->setText(QString::asprintf("%d%%", percent));
        sbPanels[3]->setText(tr("Zvětšení: %1%").arg(percent));
    }
    MainImage->update();
    ViewUpdating = false;
}

void TfrmTwain::ApplyCursorRule()
{
    // The checks on the actions let the rule run before CreateActions has created them, for
    // example from an early resize of the scroll area. Select mode comes first, then measuring,
    // and only then the pan hand.
    if (acEditSelect && acEditSelect->isChecked()) {
        PaintBox1->setCursor(ViewCursor(crSelectArea));
        return;
    }
    if (acEditMeasure && acEditMeasure->isChecked()) {
        PaintBox1->setCursor(Qt::CrossCursor);
        return;
    }
    // The picture is compared with the whole scroll box, scroll bars included; only a picture
    // larger than the box gets the pan hand.
    const bool larger = MainImage->width() > ScrollBox1->width() || MainImage->height() > ScrollBox1->height();
    PaintBox1->setCursor(larger ? ViewCursor(crPanHand) : QCursor(Qt::ArrowCursor));
}

void TfrmTwain::SetZoom(double factor) { SetZoomAt(factor, std::nullopt); }

void TfrmTwain::SetZoomAt(double factor, std::optional<QPoint> anchor)
{
    QScrollBar* horizontal = ScrollBox1->horizontalScrollBar();
    QScrollBar* vertical = ScrollBox1->verticalScrollBar();
    // A function rather than a value, because the centre is taken once before and once after the
    // layout, and the viewport may change size between the two.
    const auto centre = [this] { return QPoint(ScrollBox1->viewport()->width() / 2, ScrollBox1->viewport()->height() / 2); };
    // Only a picture already laid out has a place worth keeping; otherwise the new zoom is simply
    // applied from the corner.
    const bool shown = !IsPictureEmpty() && MainImage->width() > 0;
    // The picture's position, the scroll values and the scale shown before the change, used to
    // work out the new scroll values.
    const TViewPlace before{MainImage->pos(), QPoint(horizontal->value(), vertical->value()),
                            shown ? double(MainImage->width()) / double(m_document.Picture().width()) : 1.0};
    const QPoint anchorBefore = anchor.value_or(centre());
    ZoomFactor = factor;
    FitToWindow = false;
    // Any explicit zoom leaves fit mode, and the toggle must show that.
    acShowZoomAll->setChecked(false);
    UpdateView();
    if (!shown || IsPictureEmpty())
        return;
    // The scroll bars may have come or gone with the new size; the centre is that of the area now visible.
    const QPoint scroll = ScrollKeepingAnchor(anchorBefore, before, anchor.value_or(centre()), MainImage->pos(),
                                              double(MainImage->width()) / double(m_document.Picture().width()));
    horizontal->setValue(scroll.x());
    vertical->setValue(scroll.y());
}

void TfrmTwain::ZoomWheel(int angleDelta, QPoint anchor)
{
    if (IsPictureEmpty() || angleDelta == 0)
        return;
    // Only the sign of the wheel turn counts, so one notch or a small touchpad step both zoom by
    // 1.2; a purely horizontal turn has a y of 0 and was rejected above.
    SetZoomAt(angleDelta > 0 ? ZoomFactor * 1.2 : ZoomFactor / 1.2, anchor);
}

// Fits the picture into 90 x 120 while keeping its proportions. Both 4000 x 3000 (ratio 0.75) and
// 1000 x 500 are bound by the width: 1000 x 500 gives 90 x 45. A 1000 x 2000 picture (ratio 2 >
// 4/3) is bound by the height and gives 60 x 120. The width must not be 0.
QSize TfrmTwain::ThumbnailSize(int width, int height)
{
    if (double(height) / double(width) <= 4.0 / 3.0)
        return QSize(90, RoundInt(double(height) * 90.0 / double(width)));
    return QSize(RoundInt(double(width) * 120.0 / double(height)), 120);
}

void TfrmTwain::UpdatePictureInfo()
{
    // An empty picture clears the thumbnail; the labels beside it keep their old text.
    if (IsPictureEmpty())
        imgPreview->setPixmap(QPixmap());
    sbPanels[2]->setText(QStringLiteral("%1 x %2").arg(m_document.Picture().width()).arg(m_document.Picture().height()));
    sbPanels[1]->setText(m_document.Options().SizeText());
    UpdateMeasureState();
    // A thumbnail is made only while the panel is shown; btnPreviewClick calls this again when the
    // panel comes back, so a hidden panel catches up then. The zero-width check also keeps
    // ThumbnailSize from dividing by 0.
    if (m_document.Picture().width() != 0 && acShowPreview->isChecked()) {
        const QSize thumb = ThumbnailSize(m_document.Picture().width(), m_document.Picture().height());
        // Black first, then a smooth scale of the whole picture drawn over it at exactly the
        // thumbnail size.
        QImage preview(thumb, QImage::Format_RGB32);
        preview.fill(Qt::black);
        {
            // The painter has its own scope so it finishes before the image is turned into a
            // pixmap.
            QPainter painter(&preview);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint(0, 0), thumb), m_document.Picture());
        }
        imgPreview->setPixmap(QPixmap::fromImage(preview));
        lblSizeX->setText(tr("%1 obr. bodů").arg(m_document.Picture().width()));
        lblSizeY->setText(tr("%1 obr. bodů").arg(m_document.Picture().height()));
        PaintBox1DblClick();
        ScrollBox1->update();
    }
}

void TfrmTwain::ShowFileName(const QString& name)
{
    sbPanels[0]->setText(name);
    // With no name the title is the program's title alone; otherwise the name follows it after " -
    // ".
    setWindowTitle(name.isEmpty() ? tr(kTitle) : tr(kTitle) + QStringLiteral(" - ") + name);
}

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

void TfrmTwain::showEvent(QShowEvent* event)
{
    // The base class runs first; the first show only then runs FormShow, and later shows skip it.
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        Run([this] { FormShow(); });
    }
}

void TfrmTwain::FormShow()
{
    RegisterFrontWindows();
    // Runs before the first layout and before the state set below.
    ConnectDialogCallbacks(); // the dialogs' callbacks, the panel's icon, the save folder
    UpdateView();
    m_document.Options().SetFileName(QString());
    ClipboardChanged(); // "Vložit" only while the clipboard holds a picture, from the start on
    EnablePictureActions(!IsPictureEmpty());
}

void TfrmTwain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Activation goes to FormActivate, loss of activation to FormDeactivate, which raises the
    // registered dialogs again so they stay in front.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            Run([this] { FormActivate(); });
        else
            Run([this] { FormDeactivate(); });
    } else if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Minimising the main window minimises the whole program, the camera panel with it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The window itself, hidden windows and windows already minimised are left alone.
            if (w != this && w->isVisible() && w->isWindow() && !w->isMinimized())
                w->showMinimized();
        }
    }
}

void TfrmTwain::FormDeactivate() { RaiseFrontWindows(); }

void TfrmTwain::closeEvent(QCloseEvent* event)
{
    // The close is refused unless FormCloseQuery actually runs and returns true.
    bool allow = false;
    Run([&] { allow = FormCloseQuery(); });
    if (allow) {
        // Window places are saved only when the close goes ahead, before OnClosed is told.
        SaveWindowPlaces();
        event->accept();
        if (OnClosed)
            OnClosed();
    } else
        event->ignore();
}

bool TfrmTwain::FormCloseQuery()
{
    // Set when the user chose to save before closing; a later close then goes through without
    // asking again.
    if (CloseAfterSave)
        return true;
    // Nothing to lose: no picture, or one already saved.
    if (IsPictureEmpty() || m_document.Saved())
        return true;
    TQuestion question;
    question.Caption = QString::fromUtf8(kTitle);
    question.Text = QStringLiteral("Uložit obrázek před ukončením?");
    question.Buttons = qbYesNoCancel;
    question.DefaultButton = anYes;
    question.Icon = qiQuestion;
    switch (AskQuestion(question)) {
    case anYes:
        // The close is refused for now; the flag lets the next close through, after the save
        // command has run.
        CloseAfterSave = true;
        acFileSave->trigger();
        return false;
    case anNo:
        return true;
    default:
        return false;
    }
}

bool TfrmTwain::ConfirmReplacePicture()
{
    // Nothing that would be lost means the replacement can go ahead without asking.
    if (!m_document.WouldBeLost())
        return true;
    TQuestion question;
    question.Caption = QString::fromUtf8(kTitle);
    question.Text = tr("Uložit obrázek?");
    question.Buttons = qbYesNoCancel;
    question.DefaultButton = anYes;
    question.Icon = qiQuestion;
    switch (AskQuestion(question)) {
    case anYes:
        // A copy of the camera's bytes is written at once; a JPEG waits for the quality dialog, and the capture
        // or paste is then given again once the picture is saved.
        btnSaveClick();
        // The replacement goes ahead only if the save has been done; if the save still waits, for
        // example for a JPEG quality dialog, the caller stops for now.
        return m_document.Saved();
    // The user gives up the current picture.
    case anNo:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Actions and messages

void TfrmTwain::Run(const std::function<void()>& handler) { RunGuarded(handler); }

void TfrmTwain::SetCameraBusy(bool busy)
{
    // The flag is set before the group is switched, so anything run by the switch already sees the
    // new state.
    CameraBusy = busy;
    // A disabled group keeps its actions' own states and gives them back when enabled again.
    PictureCommands->setEnabled(!busy);
}

void TfrmTwain::UpdateUndoAction() { acEditUndo->setEnabled(m_document.CanUndo()); }

void TfrmTwain::EnablePictureActions(bool enabled)
{
    // Only tag-1 actions follow the picture; tag-0 actions and the tag-2 undo command keep their
    // own states.
    for (QAction* action : ActionList) {
        if (Tag(action) == 1)
            action->setEnabled(enabled);
    }
}

void TfrmTwain::RegisterFrontWindows()
{
    const TWindowLinks& w = m_windows;
    // The list is rebuilt on every call; windows that do not exist yet are skipped, while the two
    // file dialogs are always added.
    FrontWindows.clear();
    for (QWidget* dialog : std::initializer_list<QWidget*>{w.frmInfo, w.frmCompress, w.frmAbout, w.frmResize, w.frmAdjust,
                                                           w.frmPrintSetup, w.frmSetup, w.frmGraphConfig, w.frmProgress}) {
        if (dialog)
            FrontWindows.append(dialog);
    }
    FrontWindows.append(OpenDialog);
    FrontWindows.append(dlgSave);
    if (PrintDialog)
        FrontWindows.append(PrintDialog);
}

void TfrmTwain::RaiseFrontWindows()
{
    for (const QPointer<QWidget>& window : FrontWindows) {
        // Stored as QPointer, so a dialog deleted since it was registered reads as null and is
        // skipped, as is a hidden one.
        if (window && window->isVisible())
            window->raise();
    }
}

void TfrmTwain::btnZoomAllClick()
{
    // The handler toggles the check itself, so it works the same from the tool bar, the menu and
    // Ctrl+0.
    acShowZoomAll->setChecked(!acShowZoomAll->isChecked());
    FitToWindow = acShowZoomAll->isChecked();
    UpdateView();
}

void TfrmTwain::acShowZoomExecute() { SetZoom(1.0); }

void TfrmTwain::acShowZoomPlusExecute()
{
    // Stops growing once the factor reaches 1000; the last allowed step can still take it a little
    // past that.
    if (ZoomFactor < 1000)
        SetZoom(ZoomFactor * 1.2);
}

void TfrmTwain::acShowZoomMinusExecute()
{
    // Stops shrinking at 0.1: from 0.11 one more step gives about 0.092, and after that this
    // command does nothing.
    if (ZoomFactor > 0.1)
        SetZoom(ZoomFactor / 1.2);
}

void TfrmTwain::btnPreviewClick()
{
    acShowPreview->setChecked(!acShowPreview->isChecked());
    pnlPreview->setVisible(acShowPreview->isChecked());
    if (acShowPreview->isChecked())
        UpdatePictureInfo();
}

void TfrmTwain::acFileExitExecute() { close(); }

void TfrmTwain::Npovda2Click() { platform::ShowHelpContents(); }

void TfrmTwain::Oproduktu1Click()
{
    // Nothing happens while the about window does not exist.
    if (QWidget* about = m_windows.frmAbout) {
        about->show();
        about->raise();
        about->activateWindow();
    }
}

void TfrmTwain::ClipboardChanged()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may hold no data at all; paste is enabled only for an image.
    acEditPaste->setEnabled(data && data->hasImage());
}

void TfrmTwain::HandleActionProgress(long long wParam, long long lParam)
{
    if (wParam == kProgressStep) {
        // The figure is kept at every step, but the bar takes it and repaints only as the pacer allows: a
        // repaint per row, or even per percent, would cost more than a fast operation itself (and QProgressBar
        // repaints itself whenever its figure moves).
        const int percent = int(std::clamp<long long>(lParam, 0, 100));
        m_progressFigure = percent;
        if (m_progressPacer.Step(percent)) {
            pbAction->setValue(percent);
            pbAction->repaint();
        }
    } else if (wParam == kProgressFinished) {
        // Finishing resets both the pacer and the kept figure, so the next operation starts from
        // nothing.
        m_progressPacer.Finished();
        m_progressFigure = 0;
        // Back to 0 without a paint at once: the command that ran hides the bar, and a bar still shown is
        // painted with the next events.
        pbAction->setUpdatesEnabled(false);
        pbAction->setValue(0);
        pbAction->setUpdatesEnabled(true);
    }
}

std::function<void(int, int)> TfrmTwain::ProgressSink()
{
    return [this](int wParam, int lParam) {
        // A step that repeats the figure changes nothing HandleActionProgress would show (at most it would
        // paint that figure a little later); most of an operation's thousands of steps are such and stop here,
        // without going through the event dispatch and the application's event filter; only the steps the bar
        // paints and the finished message become events.
        if (wParam == kProgressStep) {
            if (lParam == m_progressFigure)
                return;
            // A new figure that the pacer would not paint yet is only kept, as HandleActionProgress would.
            const int percent = int(std::clamp<long long>(lParam, 0, 100));
            if (!m_progressPacer.Due(percent)) {
                m_progressFigure = percent;
                return;
            }
        }
        // sendEvent delivers the event at once, in the calling thread, through event() below, so
        // the sink is meant to be called from the window's own thread.
        TWindowMessageEvent message(WM_ACTION_PROGRESS, wParam, lParam);
        QCoreApplication::sendEvent(this, &message);
    };
}

bool TfrmTwain::event(QEvent* e)
{
    // These message numbers are custom event types; an event of this type is taken to carry WParam
    // and LParam.
    if (int(e->type()) == WM_ACTION_PROGRESS) {
        auto* message = static_cast<TWindowMessageEvent*>(e);
        HandleActionProgress(message->WParam, message->LParam);
        return true;
    }
    if (int(e->type()) == WM_CONFIG_CHANGED) {
        // A configuration change goes through Run like a command; the progress message above does
        // not.
        Run([this] { HandleConfigChanged(); });
        return true;
    }
    return QMainWindow::event(e);
}

bool TfrmTwain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    bool used = false;
    // Each key is tested on its own; a key matches at most one of these tests, except Ctrl+0 and
    // F1, which are tested apart.
    if (key == Qt::Key_Escape) {
        SelectionEscape();
        used = true;
    }
    if (key == Qt::Key_Down) {
        // Arrows scroll by 20 pixels; the scroll bar keeps its value within its range, so
        // scrolling past either end stops there.
        ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() + 20);
        used = true;
    }
    if (key == Qt::Key_Up) {
        ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() - 20);
        used = true;
    }
    if (key == Qt::Key_Right) {
        ScrollBox1->horizontalScrollBar()->setValue(ScrollBox1->horizontalScrollBar()->value() + 20);
        used = true;
    }
    if (key == Qt::Key_Left) {
        ScrollBox1->horizontalScrollBar()->setValue(ScrollBox1->horizontalScrollBar()->value() - 20);
        used = true;
    }
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Besides the keypad keys, Ctrl with plus (or "=", plus without Shift), minus and 0 (fit), as elsewhere.
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    // Ctrl with "=" is accepted as well, for keyboards where plus needs Shift.
    if ((key == Qt::Key_Plus && keypad) || (control && (key == Qt::Key_Plus || key == Qt::Key_Equal))) {
        SetZoom(ZoomFactor * 1.2);
        used = true;
    }
    if ((key == Qt::Key_Minus && keypad) || (control && key == Qt::Key_Minus)) {
        SetZoom(ZoomFactor / 1.2);
        used = true;
    }
    // Clearing the check first makes btnZoomAllClick switch it on, so Ctrl+0 always fits rather
    // than toggles. Without a picture nothing changes, but the key still counts as used.
    if (control && key == Qt::Key_0) {
        if (!IsPictureEmpty()) {
            acShowZoomAll->setChecked(false);
            btnZoomAllClick();
        }
        used = true;
    }
    if (key == Qt::Key_F1) {
        platform::ShowHelpContents();
        used = true;
    }
    // A key counted as used is not passed on, here or from the event filter.
    return used;
}

void TfrmTwain::keyPressEvent(QKeyEvent* event)
{
    bool used = false;
    // Used is set only inside Run; a key not used goes to the base class as usual.
    Run([&] { used = FormKeyDown(event->key(), event->modifiers()); });
    if (!used)
        QMainWindow::keyPressEvent(event);
}

bool TfrmTwain::eventFilter(QObject* watched, QEvent* event)
{
    // Returns false, so the scroll area still handles its own resize; the layout is made again
    // from its new size.
    if (watched == ScrollBox1 && event->type() == QEvent::Resize) {
        Run([this] { UpdateView(); });
        return false;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Ctrl with the wheel over the scroll area or any widget inside it zooms around the cursor
        // point in viewport coordinates, and the event is eaten so the view does not also scroll;
        // without Ctrl the wheel scrolls as usual.
        if (wheel->modifiers().testFlag(Qt::ControlModifier) && widget &&
            (widget == ScrollBox1 || ScrollBox1->isAncestorOf(widget))) {
            const QPoint at = ScrollBox1->viewport()->mapFromGlobal(wheel->globalPosition().toPoint());
            Run([&] { ZoomWheel(wheel->angleDelta().y(), at); });
            return true;
        }
    }
    // Key preview: the window sees its keys before the focused control (the scroll box would eat the arrows).
    // Arrows and Escape are the view's only while the view has them; the menu bar and other controls keep theirs.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool viewKey = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left ||
                             key->key() == Qt::Key_Right || key->key() == Qt::Key_Escape;
        const bool inView = widget && (widget == ScrollBox1 || ScrollBox1->isAncestorOf(widget));
        // Only widgets of this window other than the window itself are handled here, since the
        // window's own keys reach keyPressEvent; handling them here as well would run each key
        // twice.
        if (widget && widget != this && widget->window() == this && (!viewKey || inView)) {
            bool used = false;
            Run([&] { used = FormKeyDown(key->key(), key->modifiers()); });
            return used;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmTwain::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; what the URLs point to is checked on the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmTwain::dropEvent(QDropEvent* event)
{
    QStringList files;
    // URLs that are not local files are dropped; if none is left, FileDropDrop still receives the
    // empty list.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    event->acceptProposedAction();
    Run([&] { FileDropDrop(files); });
}

} // namespace lumivo::workspace
