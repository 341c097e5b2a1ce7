/*
 * Exercises the main picture window through its public members. Each fixture test builds a window
 * with no camera under a recording presenter, which supplies answers and keeps the questions and
 * messages the window raises. The layout tests fix the scroll box to a known size and load a solid
 * picture. They then drive the zoom through actions, FormKeyDown, ZoomWheel and real Qt events,
 * and compare the image rectangle, the zoom label and the status panels with worked rounding.
 * Other tests check the state the window keeps in step with its document, the clipboard, progress
 * messages and the close question, and where the window and the camera panel are placed on
 * activation and kept for the next window.
 */
#include "workspace/ui/uMain.h"

#include "tests/camera/PanelRig.h"

#include "platform/core/Messages.h"
#include "platform/core/ProgramMessage.h"
#include "platform/ui/uAuxUtils.h"
#include "tests/support/TempHome.h"
#include "workspace/ui/WindowLinks.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QFileDialog>
#include <QScreen>
#include <QTextDocument>
#include <QToolBar>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace lumivo::workspace {
namespace {

// A solid picture of the given size, so the layout tests depend only on its width and height.
QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    image.fill(QColor(10, 20, 30));
    return image;
}

// Members are built in declaration order and destroyed in reverse, so the presenter scope outlives
// the window, including the window's destructor.
class MainWindowTest : public ::testing::Test {
protected:
    TRecordingPresenter rec;
    TScopedPresenter scope{&rec};
    TfrmTwain window{TStartRequest{.NoCamera = true}};

    // Fixes the scroll box to the given size so the expected rectangles do not depend on the
    // window size, then sets the picture and enables the picture-dependent actions.
    void ViewOf(int boxWidth, int boxHeight, const QImage& picture)
    {
        window.ScrollBox1->setFixedSize(boxWidth, boxHeight);
        window.Document().SetPicture(picture);
        window.EnablePictureActions(true);
    }
    // The image rectangle in its parent's coordinates; when the picture is smaller than the box,
    // its position shows the centring offset.
    QRect Image() const { return window.MainImage->geometry(); }
};

TEST_F(MainWindowTest, FitModeLaysOutWithHalvesToEven)
{
    struct Case {
        int picW, picH;
        QRect image;
        const char* zoom;
    };
    // Box 641 x 395. For 600 x 400 the scale is min(641/600, 395/400) = 0.9875, giving 592.5 x
    // 395, shown as 592 wide. The left offset (641 - 592) / 2 = 24.5 comes out as 24, and 98.75%
    // is labelled 99%. For 400 x 1000 the scale 0.395 gives 158 wide at x 241, labelled 40%.
    const Case cases[] = {
        {600, 400, QRect(24, 0, 592, 395), "99%"},   // 592.5 rounds to the even 592
        {300, 200, QRect(170, 97, 300, 200), "100%"}, // smaller than the box: shown as it is, centred
        {400, 1000, QRect(241, 0, 158, 395), "40%"},  // 158.0
        {2000, 200, QRect(0, 165, 641, 64), "32%"},   // taller box aspect: full width, 64.1 rounds to 64
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picW);
        ViewOf(641, 395, Picture(c.picW, c.picH));
        window.FitToWindow = true;
        window.UpdateView();
        EXPECT_EQ(Image(), c.image);
        EXPECT_EQ(window.PaintBox1->geometry(), c.image);
        EXPECT_EQ(window.lblZoom->text(), QString::fromLatin1(c.zoom));
        // The fourth status bar panel repeats the zoom label after its own prefix.
        EXPECT_EQ(window.sbPanels[3]->text(), QStringLiteral("Zvětšení: ") + QString::fromLatin1(c.zoom));
    }
    // With fit mode left on from the loop, the factor kept is the shown width over the picture
    // width, 592 / 600, not the unrounded 0.9875.
    ViewOf(641, 395, Picture(600, 400));
    window.UpdateView();
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 592.0 / 600.0);
}

TEST_F(MainWindowTest, ZoomModeRoundsAndCentresOnlyWhatIsSmaller)
{
    ViewOf(641, 395, Picture(600, 400));
    // SetZoom leaves fit mode and unchecks the zoom-all action, as the next two checks show.
    window.SetZoom(0.5);
    EXPECT_FALSE(window.FitToWindow);
    EXPECT_FALSE(window.acShowZoomAll->isChecked());
    // Half of 600 x 400 is 300 x 200, which is smaller than the box both ways, so it is centred
    // exactly where fit mode put the unscaled 300 x 200 picture.
    EXPECT_EQ(Image(), QRect(170, 97, 300, 200));
    window.SetZoom(2.0);
    // At 2.0 the picture, 1200 x 800, is larger than the box both ways, so it starts at the origin
    // with no centring offset.
    EXPECT_EQ(Image(), QRect(0, 0, 1200, 800));
    EXPECT_EQ(window.lblZoom->text(), QStringLiteral("200%"));
    // The panning cursor is recognised by its hot spot, and the plain arrow returns once the
    // picture fits again.
    EXPECT_EQ(window.PaintBox1->cursor().hotSpot(), QPoint(10, 10)) << "a picture larger than the box pans";
    window.SetZoom(0.5);
    EXPECT_EQ(window.PaintBox1->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MainWindowTest, ZoomCommandsStepAndStopAtTheirLimits)
{
    // acShowZoom starts from 100%, so each plus step multiplies by 1.2: 1.2, then 1.44.
    ViewOf(641, 395, Picture(60, 40));
    window.acShowZoom->trigger();
    window.acShowZoomPlus->trigger();
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 1.2);
    window.acShowZoomPlus->trigger();
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 1.2 * 1.2);

    // The factor is set directly and the execute handlers are called to check the limits without
    // stepping up to them.
    window.ZoomFactor = 1000;
    window.acShowZoomPlusExecute();
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 1000) << "no zoom in from 1000 up";
    window.ZoomFactor = 0.1;
    window.acShowZoomMinusExecute();
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 0.1) << "no zoom out from 0.1 down";
    // The limit is checked before the step: 0.11 is above 0.1, so it still divides to about
    // 0.0917, below the limit.
    window.ZoomFactor = 0.11;
    window.acShowZoomMinusExecute();
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 0.11 / 1.2);

    // The keypad keys have no limits.
    window.ZoomFactor = 0.05;
    EXPECT_TRUE(window.FormKeyDown(Qt::Key_Minus, Qt::KeypadModifier));
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 0.05 / 1.2);
    // FormKeyDown returns whether it used the key, so a plain minus is left for other handlers.
    EXPECT_FALSE(window.FormKeyDown(Qt::Key_Minus, Qt::NoModifier)) << "only the keypad minus zooms";
}

// The picture point under a point of the visible area, in picture pixels.
QPointF PictureAt(const TfrmTwain& w, QPoint visible)
{
    // The zoom is measured from the image's actual shown width rather than ZoomFactor, so the
    // result matches the rounded layout.
    const double zoom = double(w.MainImage->width()) / double(w.Document().Picture().width());
    const QPoint content(w.ScrollBox1->horizontalScrollBar()->value() + visible.x(),
                         w.ScrollBox1->verticalScrollBar()->value() + visible.y());
    // The viewport point plus the scroll offsets is a point in the scrolled content; subtracting
    // the image position, which is non-zero while centred, and dividing by the zoom gives picture
    // pixels.
    return QPointF(content - w.MainImage->pos()) / zoom;
}

TEST_F(MainWindowTest, ZoomKeepsTheCentreOrThePointUnderTheMouse)
{
    // A 2000 x 1500 picture is larger than the 640 x 400 box at every zoom the steps reach (1.0,
    // 1.2, 1.0, 1.2, 1.0), so there are scroll bars to move.
    ViewOf(640, 400, Picture(2000, 1500));
    window.show();
    QApplication::processEvents();
    const QPoint centre(-1, -1); // the centre of the visible area, which shrinks when the scroll bars come
    // The centre marker is resolved against the viewport as it is at that moment, so the point
    // before and after a zoom can differ when the bars appear.
    const auto at = [&](QPoint anchor) {
        const QWidget* visible = window.ScrollBox1->viewport();
        return anchor == centre ? QPoint(visible->width() / 2, visible->height() / 2) : anchor;
    };
    struct Step {
        const char* What;
        std::function<void()> Zoom;
        QPoint Anchor;
    };
    const Step steps[] = {
        {"fitted to 100%", [&] { window.acShowZoom->trigger(); }, centre},
        {"keypad plus", [&] { window.FormKeyDown(Qt::Key_Plus, Qt::KeypadModifier); }, centre},
        {"ctrl minus", [&] { window.FormKeyDown(Qt::Key_Minus, Qt::ControlModifier); }, centre},
        {"wheel in at the mouse", [&] { window.ZoomWheel(120, QPoint(100, 300)); }, QPoint(100, 300)},
        {"wheel out at the mouse", [&] { window.ZoomWheel(-120, QPoint(600, 30)); }, QPoint(600, 30)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        // Only the first step starts from fit mode; each later one starts at the zoom the previous
        // step left, scrolled away from the corner.
        if (&step == &steps[0]) {
            window.FormKeyDown(Qt::Key_0, Qt::ControlModifier); // fitted: the whole picture, centred
            ASSERT_TRUE(window.FitToWindow);
        } else {
            window.ScrollBox1->horizontalScrollBar()->setValue(400); // somewhere inside the picture, not the corner
            window.ScrollBox1->verticalScrollBar()->setValue(300);
        }
        const QPointF before = PictureAt(window, at(step.Anchor));
        step.Zoom();
        const QPointF after = PictureAt(window, at(step.Anchor));
        // Within one shown pixel: the scroll bars move by whole pixels.
        const double pixel = double(window.Document().Picture().width()) / double(window.MainImage->width());
        EXPECT_NEAR(after.x(), before.x(), pixel);
        EXPECT_NEAR(after.y(), before.y(), pixel);
        // A zoom that reset the scroll to the corner would fail here even if the anchored point
        // happened to match.
        EXPECT_GT(window.ScrollBox1->horizontalScrollBar()->value(), 0) << "not the top-left corner";
    }
}

TEST_F(MainWindowTest, ControlKeysAndWheelZoomAndFit)
{
    ViewOf(641, 395, Picture(600, 400));
    window.acShowZoom->trigger();
    // After acShowZoom the Ctrl steps start at 1: plus gives 1.2, equal 1.44, and minus goes back
    // to 1.2.
    EXPECT_TRUE(window.FormKeyDown(Qt::Key_Plus, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 1.2);
    EXPECT_TRUE(window.FormKeyDown(Qt::Key_Equal, Qt::ControlModifier)) << "plus without Shift";
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 1.2 * 1.2);
    EXPECT_TRUE(window.FormKeyDown(Qt::Key_Minus, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(window.ZoomFactor, 1.2);
    EXPECT_TRUE(window.FormKeyDown(Qt::Key_0, Qt::ControlModifier));
    EXPECT_TRUE(window.FitToWindow);
    EXPECT_TRUE(window.acShowZoomAll->isChecked());
    EXPECT_EQ(Image().width(), 592);
    // Unlike triggering acShowZoomAll, which toggles fit mode off, a second Ctrl+0 keeps it on.
    EXPECT_TRUE(window.FormKeyDown(Qt::Key_0, Qt::ControlModifier)) << "fit stays fit";
    EXPECT_TRUE(window.FitToWindow);

    // Ctrl+wheel over the view reaches the zoom through the real event path; the plain wheel scrolls.
    window.show();
    QApplication::processEvents();
    // The fitted factor is recorded so the wheel step can be checked against it after showing.
    const double fitted = window.ZoomFactor;
    QWidget* target = window.PaintBox1;
    const QPoint at(50, 40);
    // An angle delta of 120 is one wheel notch in Qt; without Control the event must leave the
    // factor alone.
    QWheelEvent plain(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &plain);
    EXPECT_DOUBLE_EQ(window.ZoomFactor, fitted);
    QWheelEvent control(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &control);
    // One notch with Control multiplies the factor by the same 1.2 step as the zoom commands.
    EXPECT_DOUBLE_EQ(window.ZoomFactor, fitted * 1.2);
}

TEST_F(MainWindowTest, FitShowsNoScrollBarsAfterThePreviewPanelIsShown)
{
    // A 3000 x 2000 picture at 100% in a 900 x 600 window overflows the view both ways, so the
    // scroll bars show.
    window.resize(900, 600);
    window.show();
    window.Document().SetPicture(Picture(3000, 2000));
    window.EnablePictureActions(true);
    window.acShowZoom->trigger(); // large: both bars
    QApplication::processEvents();
    EXPECT_TRUE(window.ScrollBox1->horizontalScrollBar()->isVisible());
    // Fit is chosen before the preview panel takes room from the view, and the window shrinks
    // afterwards; after both changes the fitted picture has to fit the smaller viewport.
    window.acShowZoomAll->trigger();
    window.acShowPreview->trigger();
    QApplication::processEvents();
    window.resize(700, 500); // as when the window is restored from maximised
    QApplication::processEvents();
    EXPECT_FALSE(window.ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(window.ScrollBox1->verticalScrollBar()->isVisible());
    // Compared with the viewport, the area left inside the bars, not the scroll box frame.
    EXPECT_LE(window.MainImage->width(), window.ScrollBox1->viewport()->width());
    EXPECT_LE(window.MainImage->height(), window.ScrollBox1->viewport()->height());
}

TEST_F(MainWindowTest, ZoomAllTwiceReturnsToTheFittedFactor)
{
    ViewOf(641, 395, Picture(600, 400));
    window.acShowZoom->trigger();
    window.acShowZoomAll->trigger();
    EXPECT_TRUE(window.acShowZoomAll->isChecked());
    EXPECT_TRUE(window.FitToWindow);
    EXPECT_EQ(Image().width(), 592);
    // Turning fit off keeps the fitted factor 592 / 600; the height 400 * 592 / 600 = 394.67 shows
    // as 395.
    window.acShowZoomAll->trigger();
    EXPECT_FALSE(window.acShowZoomAll->isChecked());
    EXPECT_FALSE(window.FitToWindow);
    EXPECT_EQ(Image().size(), QSize(592, 395)) << "zoom mode at the factor fit mode used";
}

TEST(Thumbnail, SizeFollowsTheRatioWithHalvesToEven)
{
    // The expected sizes match scaling into 90 x 120 by the smaller ratio: 400 x 300 takes 90 /
    // 400 = 0.225 for 90 x 67.5, and 100 x 300 takes 120 / 300 = 0.4 for 40 x 120. For 1000 x 10,
    // 0.9 becomes a one-pixel height rather than zero.
    EXPECT_EQ(TfrmTwain::ThumbnailSize(400, 300), QSize(90, 68)); // 67.5
    EXPECT_EQ(TfrmTwain::ThumbnailSize(100, 300), QSize(40, 120));
    EXPECT_EQ(TfrmTwain::ThumbnailSize(300, 400), QSize(90, 120)); // exactly 4/3
    EXPECT_EQ(TfrmTwain::ThumbnailSize(1000, 10), QSize(90, 1)); // 0.9
}

TEST_F(MainWindowTest, PreviewStartsHiddenAndFillsWhenShown)
{
    EXPECT_FALSE(window.acShowPreview->isChecked());
    EXPECT_TRUE(window.pnlPreview->isHidden());
    window.Document().SetPicture(Picture(400, 300));
    window.Document().Options().FileSize = 2048;
    window.UpdatePictureInfo();
    EXPECT_EQ(window.sbPanels[2]->text(), QStringLiteral("400 x 300"));
    // 2048 bytes divided by 1024 gives the 2.00 shown in the file size panel.
    EXPECT_EQ(window.sbPanels[1]->text(), QStringLiteral("2.00 KB"));
    EXPECT_TRUE(window.lblSizeX->text().isEmpty()) << "with the preview hidden only the status bar changes";

    window.acShowPreview->trigger();
    EXPECT_TRUE(window.acShowPreview->isChecked());
    EXPECT_FALSE(window.pnlPreview->isHidden());
    // Showing the panel fills it from the current picture with no further UpdatePictureInfo call;
    // 90 x 68 is ThumbnailSize for 400 x 300.
    EXPECT_EQ(window.imgPreview->pixmap().size(), QSize(90, 68));
    EXPECT_EQ(window.lblSizeX->text(), QStringLiteral("400 obr. bodů"));
    EXPECT_EQ(window.lblSizeY->text(), QStringLiteral("300 obr. bodů"));
}

TEST_F(MainWindowTest, TitleFollowsTheFileName)
{
    // Setting the file name on the document options alone updates the title and the first status
    // panel; an empty name leaves the title without the suffix.
    window.Document().Options().SetFileName(QStringLiteral("P1010001.jpg"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumivo - Úprava a ukládání obrázku - P1010001.jpg"));
    EXPECT_EQ(window.sbPanels[0]->text(), QStringLiteral("P1010001.jpg"));
    window.Document().Options().SetFileName(QString());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumivo - Úprava a ukládání obrázku"));
}

TEST_F(MainWindowTest, ActionsMenusAndToolBarInOrder)
{
    QStringList menus;
    for (QAction* a : window.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&Soubor", "&Upravit", "&Zobrazit", "&Nápověda"}));

    QStringList tools;
    for (QAction* a : window.ToolBar3->actions())
        tools << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(tools.join(' '),
              "acFileOpen acFileSave acFilePrint acFileInfo | acEditUndo acEditCopy acEditPaste | acCapture | "
              "acEditSelect acEditMeasure acEditFlip acEditMirror acEditRotate90 acEditRotate270 acEditCrop "
              "acEditResize | "
              "acEditColorBlance acEditContrast | acShowZoomMinus acShowZoomAll acShowZoom acShowZoomPlus | "
              "acShowPreview");

    struct Shortcut {
        QAction* action;
        QKeySequence keys;
        const char* hint;
    };
    const Shortcut shortcuts[] = {
        {window.acFileOpen, QKeySequence("Ctrl+O"), "Otevřít obrázek"},
        {window.acFileSave, QKeySequence("Ctrl+S"), "Uložit obrázek"},
        {window.acFilePrint, QKeySequence("Ctrl+P"), "Tisk"},
        {window.acFileInfo, QKeySequence("Ctrl+I"), "Zobrazit informace o obrázku"},
        {window.acFileExit, QKeySequence("Alt+X"), "Konec"},
        {window.acEditUndo, QKeySequence("Ctrl+Z"), "Vrátit zpět poslední operaci"},
        {window.acEditCopy, QKeySequence("Ctrl+C"), "Zkopírovat výběr do schránky"},
        {window.acEditPaste, QKeySequence("Ctrl+V"), "Vložit obrázek ze schránky"},
        {window.acEditSelectAll, QKeySequence("Ctrl+A"), "Vybrat vše"},
        {window.acCapture, QKeySequence("Ctrl+F"), "Otevřít ovládací panel"},
        {window.acEditMeasure, QKeySequence("Ctrl+M"), "Změřit délku a úhel čáry v obrázku"},
    };
    for (const Shortcut& s : shortcuts) {
        SCOPED_TRACE(s.action->objectName().toStdString());
        // Shortcuts are compared as key sequences and tool tips as exact text.
        EXPECT_EQ(s.action->shortcut(), s.keys);
        EXPECT_EQ(s.action->toolTip(), QString::fromUtf8(s.hint));
    }
}

TEST_F(MainWindowTest, PictureActionsFollowTheirTag)
{
    window.EnablePictureActions(false);
    for (QAction* a : window.ActionList) {
        // Tag 1 marks the actions that need a picture; actions with other tags are checked one by
        // one below.
        if (TfrmTwain::Tag(a) == 1) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
    EXPECT_TRUE(window.acFileOpen->isEnabled());
    EXPECT_TRUE(window.acCapture->isEnabled());
    EXPECT_TRUE(window.acShowPreview->isEnabled());
    // Undo starts disabled and stays so after the picture actions are enabled, since no edit has
    // been made.
    EXPECT_FALSE(window.acEditUndo->isEnabled());
    window.EnablePictureActions(true);
    EXPECT_TRUE(window.acEditResize->isEnabled());
    EXPECT_FALSE(window.acEditUndo->isEnabled()) << "undo follows the edits, not the picture";
    EXPECT_FALSE(window.acEditCrop->isEnabled()) << "crop follows the selection";
}

TEST(MainWindowPaste, PasteFollowsWhetherTheClipboardHoldsAPictureFromTheStart)
{
    // The clipboard holds text before the window exists, so the action must start disabled, not
    // just change on later clipboard updates.
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    TfrmTwain window{TStartRequest{.NoCamera = true}};
    window.FirstActivation = false;
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(window.acEditPaste->isEnabled());
    QGuiApplication::clipboard()->setImage(Picture(4, 3));
    // Processing events lets the clipboard change reach the window before the action is checked.
    QApplication::processEvents();
    EXPECT_TRUE(window.acEditPaste->isEnabled());
    QGuiApplication::clipboard()->clear();
    QApplication::processEvents();
    EXPECT_FALSE(window.acEditPaste->isEnabled());
}

TEST_F(MainWindowTest, ProgressMessagesMoveTheBar)
{
    // The bar takes the figure when the pacer lets it paint: not at an operation's first step, then at most
    // every 40 ms, and 100 at the end once it showed a figure; the sink passes over repeated figures.
    auto send = [&](int w, int l) {
        TWindowMessageEvent message(WM_ACTION_PROGRESS, w, l);
        QCoreApplication::sendEvent(&window, &message);
    };
    // Sleeps just past the pacer's minimum interval, so the next figure may paint.
    auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(TProgressPacer::kMinPaintMs + 5)); };
    const int before = window.pbAction->value();
    // 41 is the first step of an operation, so it only starts the pacer; after the wait 42 paints.
    send(1, 41);
    EXPECT_EQ(window.pbAction->value(), before) << "an operation's first step paints nothing";
    wait();
    send(1, 42);
    EXPECT_EQ(window.pbAction->value(), 42);
    send(3, 90);
    EXPECT_EQ(window.pbAction->value(), 42) << "other first parameters do nothing";
    send(1, 43);
    EXPECT_EQ(window.pbAction->value(), 42) << "too soon after the last paint";
    send(1, 100);
    EXPECT_EQ(window.pbAction->value(), 100);
    // First parameter 2 sets the bar to 0 at once, even right after a paint.
    send(2, 0);
    EXPECT_EQ(window.pbAction->value(), 0);
    // The sink handed to operations drives the same bar. This run of steps ends within the
    // interval and never painted a figure, so even its 100 leaves the bar at 0.
    const ProgressSink sink = window.ProgressSink();
    const std::pair<int, int> steps[] = {{1, 0}, {1, 3}, {1, 3}, {1, 100}, {2, 0}};
    for (const auto& [w, l] : steps) {
        sink(w, l);
        EXPECT_EQ(window.pbAction->value(), 0) << "an operation shorter than the interval paints nothing";
    }
    // 5 is the first step and does not paint; after the wait the same 5 is skipped as a repeat,
    // and the new figure 6 paints.
    sink(1, 5);
    wait();
    sink(1, 5);
    EXPECT_EQ(window.pbAction->value(), 0) << "a repeated figure is passed over";
    sink(1, 6);
    EXPECT_EQ(window.pbAction->value(), 6);
}

TEST_F(MainWindowTest, CloseQuestionAnswers)
{
    window.Document().SetPicture(Picture(10, 10));
    window.EnablePictureActions(true);
    ASSERT_FALSE(window.Document().Saved());
    // Answers are used one per question, in order: No allows the close and Cancel refuses it.
    rec.Answers = {anNo, anCancel};
    EXPECT_TRUE(window.FormCloseQuery());
    EXPECT_FALSE(window.FormCloseQuery());
    ASSERT_EQ(rec.Questions.size(), 2u);
    EXPECT_EQ(rec.Questions[0].Text, QStringLiteral("Uložit obrázek před ukončením?"));
    EXPECT_EQ(rec.Questions[0].Caption, QStringLiteral("Lumivo - Úprava a ukládání obrázku"));
    EXPECT_EQ(rec.Questions[0].Buttons, qbYesNoCancel);

    rec.Answers = {anYes};
    bool saveStarted = false;
    // The real save would open the save dialog: here it is enough to see the save command run.
    QObject::disconnect(window.acFileSave, &QAction::triggered, &window, nullptr);
    QObject::connect(window.acFileSave, &QAction::triggered, [&] { saveStarted = true; });
    EXPECT_FALSE(window.FormCloseQuery()) << "Yes starts the save and refuses this close";
    EXPECT_TRUE(saveStarted);
    EXPECT_TRUE(window.CloseAfterSave);
    // This close asks nothing; the question count is still three when checked below.
    EXPECT_TRUE(window.FormCloseQuery()) << "after Yes the next close is allowed at once";

    // A second window whose document was marked saved under a file name.
    TfrmTwain saved{TStartRequest{.NoCamera = true}};
    saved.Document().SetPicture(Picture(10, 10));
    saved.Document().MarkSaved(QStringLiteral("saved.jpg"));
    EXPECT_TRUE(saved.FormCloseQuery());
    EXPECT_EQ(rec.Questions.size(), 3u) << "a saved picture closes without asking";
}

TEST_F(MainWindowTest, ArrowKeysScrollAndF1OpensTheHelpContents)
{
    ViewOf(300, 200, Picture(600, 400));
    window.SetZoom(1.0);
    window.show();
    QApplication::processEvents();
    window.FormKeyDown(Qt::Key_Down, Qt::NoModifier);
    window.FormKeyDown(Qt::Key_Right, Qt::NoModifier);
    window.FormKeyDown(Qt::Key_Right, Qt::NoModifier);
    // Each arrow key scrolls by 20 pixels: one Down gives 20 and two Rights give 40.
    EXPECT_EQ(window.ScrollBox1->verticalScrollBar()->value(), 20);
    EXPECT_EQ(window.ScrollBox1->horizontalScrollBar()->value(), 40);

    // Through the event path: the view's keys scroll; a control of the window that uses arrows keeps them.
    window.ScrollBox1->horizontalScrollBar()->setValue(0);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(window.PaintBox1, &right);
    EXPECT_EQ(window.ScrollBox1->horizontalScrollBar()->value(), 20);
    // Adding the edit to the toolbar gives it a parent, so the window deletes it.
    auto* edit = new QLineEdit(QStringLiteral("abc"));
    window.ToolBar3->addWidget(edit);
    edit->setCursorPosition(0);
    // The same key sent to the edit moves its cursor and leaves the scroll where the view left it.
    QApplication::sendEvent(edit, &right);
    EXPECT_EQ(edit->cursorPosition(), 1);
    EXPECT_EQ(window.ScrollBox1->horizontalScrollBar()->value(), 20);

    EXPECT_TRUE(window.FormKeyDown(Qt::Key_F1, Qt::NoModifier));
    QWidget* help = platform::HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Obsah")));
    // The pages share one style sheet: the main heading takes its colour from it.
    bool headingSeen = false;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1) {
            headingSeen = true;
            EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor(0x1f, 0x4e, 0x79));
            break;
        }
    }
    EXPECT_TRUE(headingSeen);
    // Closes the help window so it does not carry into later tests.
    platform::CloseAllHelpWindows();
}

TEST_F(MainWindowTest, FirstActivationWithNoCameraSkipsThePanel)
{
    camera::PanelRig rig;
    // The panel comes from the camera test rig; only the panel is linked here.
    window.LinkWindows({.frmVeluraControl = rig.panel.get()});
    window.FormActivate();
    EXPECT_FALSE(window.FirstActivation);
    EXPECT_FALSE(rig.panel->isVisible());

    // Built without NoCamera, so its first activation shows the linked panel.
    TfrmTwain withCamera;
    withCamera.LinkWindows({.frmVeluraControl = rig.panel.get()});
    withCamera.FormActivate();
    EXPECT_TRUE(rig.panel->isVisible());
    EXPECT_FALSE(withCamera.FirstActivation);
    // Neither activation raised a message through the rig.
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST_F(MainWindowTest, ThePanelOpensBesideTheMainWindowAndThePlacesAreKeptForTheNextRun)
{
    camera::PanelRig rig; // its home has no places of an earlier run
    QWidget& panel = *rig.panel;
    {
        TfrmTwain first;
        first.LinkWindows({.frmVeluraControl = rig.panel.get()});
        first.FormActivate();
        ASSERT_TRUE(panel.isVisible());
        EXPECT_FALSE(first.frameGeometry().intersects(panel.frameGeometry())) << "the panel does not cover the picture";
        const QRect screen = first.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(first.frameGeometry())) << "both windows fit the screen";
        EXPECT_TRUE(screen.contains(panel.frameGeometry()));
        // QRect::right() is the last pixel column, so a left edge one past it means the two
        // windows touch without overlapping.
        EXPECT_EQ(first.frameGeometry().right() + 1, panel.frameGeometry().left()) << "side by side";
        first.acShowPreview->trigger();
        first.setGeometry(100, 120, 640, 480);
        panel.setGeometry(800, 90, 520, 410);
        // Closing the first window is expected to keep the preview state and both windows' places
        // for the next window.
        first.close();
    }
    // The panel is hidden so the next activation has to show and place it again.
    panel.hide();
    TfrmTwain next;
    next.LinkWindows({.frmVeluraControl = rig.panel.get()});
    next.FormActivate();
    EXPECT_TRUE(next.acShowPreview->isChecked()) << "the preview panel as it was left";
    EXPECT_EQ(next.geometry().size(), QSize(640, 480));
    EXPECT_EQ(panel.geometry().size(), QSize(520, 410));
    EXPECT_TRUE(rig.messages.Messages.empty());
}

} // namespace
} // namespace lumivo::workspace

namespace lumivo::workspace {
namespace {

// The file dialogs open larger than Qt's default, but never larger than the screen (800 x 600 offscreen, as a
// 1600 x 1000 screen at twice the scale), so their buttons stay in sight.
TEST_F(MainWindowTest, FileDialogsOpenWithinTheScreen)
{
    // The screen's available area, not the main window, bounds each dialog.
    const QSize room = window.screen()->availableGeometry().size();
    for (QFileDialog* dialog : {window.OpenDialog, window.dlgSave}) {
        EXPECT_LE(dialog->width(), room.width());
        EXPECT_LE(dialog->height(), room.height());
        EXPECT_GT(dialog->width(), 600) << "still larger than Qt's default";
    }
}

} // namespace
} // namespace lumivo::workspace
