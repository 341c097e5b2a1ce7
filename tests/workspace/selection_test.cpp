// The view's selection and mouse tools, on the real window under the offscreen platform.
#include "platform/core/ProgramMessage.h"
#include "workspace/ui/uMain.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

constexpr QRgb kGround = 0xff0ac81e; // (10, 200, 30)
// The colour the tests expect wherever the selection frame has inverted a kGround pixel; every
// other pixel must stay kGround.
constexpr QRgb kInverted = 0xfff537e1;

// The fixture builds the real main window at 800 x 600 with a 1200 x 800 picture at half zoom, so
// the picture is shown at 600 x 400 and every view coordinate doubles in the picture.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.FirstActivation = false; // no maximising and no camera panel: the test sets the size
        w.resize(800, 600);
        w.show();
        // Runs pending events so the show and resize take effect before the picture and zoom are
        // set.
        QCoreApplication::processEvents();
        SetPicture(1200, 800, 0.5);
    }

    // gtest evaluates the streamed text only when the expectation fails, so front() is read only
    // when the list holds at least one message; any message the window presents during a test
    // fails it.
    void TearDown() override { EXPECT_TRUE(messages.Messages.empty()) << messages.Messages.front().Text.toStdString(); }

    // Fills the whole picture with kGround, so any other pixel in a grab comes from the frame; the
    // shown size is the picture size times zoom, e.g. 1200 x 800 at 0.5 gives 600 x 400.
    void SetPicture(int width, int height, double zoom)
    {
        QImage picture(width, height, QImage::Format_BGR888);
        picture.fill(QColor::fromRgb(kGround));
        w.Document().SetPicture(picture);
        w.EnablePictureActions(true);
        w.SetZoom(zoom);
        QCoreApplication::processEvents();
    }

    // One press, one move and one release with the left button: the shortest gesture that either
    // draws a selection or pans.
    void Drag(QPoint from, QPoint to)
    {
        w.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, from);
        w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, to);
        w.PaintBox1MouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, to);
    }

    // Both commands must be on to count as enabled.
    bool CropEnabled() const { return w.acEditCrop->isEnabled() && w.acEditCopy->isEnabled(); }

    // Declared before the window so the presenter is installed before the window is built and
    // removed only after it is destroyed, since members are destroyed in reverse order.
    TRecordingPresenter messages;
    TScopedPresenter scoped{&messages};
    TfrmTwain w;
};

TEST_F(SelectionTest, NormalizeOrdersTheCorners)
{
    // Left/Right and Top/Bottom are ordered independently, so fully reversed and half reversed
    // corners give the same rectangle, and an ordered one comes back unchanged.
    EXPECT_EQ(TfrmTwain::NormalizeRect({110, 70, 10, 20}), (TRectI{10, 20, 110, 70}));
    EXPECT_EQ(TfrmTwain::NormalizeRect({10, 70, 110, 20}), (TRectI{10, 20, 110, 70}));
    EXPECT_EQ(TfrmTwain::NormalizeRect({10, 20, 110, 70}), (TRectI{10, 20, 110, 70}));
}

TEST_F(SelectionTest, SetSelectionEnablesCropAndCopyOnlyWhenNotEmpty)
{
    struct Case {
        TRectI rect;
        bool enabled;
    };
    // A rectangle with zero width or zero height counts as empty; reversed corners such as 40,30
    // to 5,5 still enclose an area and enable the commands.
    for (const Case& c : {Case{{0, 0, 0, 0}, false}, Case{{5, 5, 5, 40}, false}, Case{{5, 5, 40, 5}, false},
                          Case{{40, 30, 5, 5}, true}, Case{{0, 0, 1, 1}, true}}) {
        SCOPED_TRACE(testing::Message() << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom);
        w.SetSelection(c.rect);
        // SetSelection stores the corners as given, without ordering them.
        EXPECT_EQ(w.SelectionRect, c.rect);
        EXPECT_EQ(w.acEditCrop->isEnabled(), c.enabled);
        EXPECT_EQ(w.acEditCopy->isEnabled(), c.enabled);
    }
}

TEST_F(SelectionTest, DragInEitherDirectionGivesTheSamePictureRectangle)
{
    ASSERT_EQ(w.MainImage->size(), QSize(600, 400));
    // Both directions cover view rectangle 10,20 to 110,70; at half zoom each coordinate doubles,
    // giving 20,40,220,140 in the picture.
    for (auto [from, to] : {std::pair{QPoint(10, 20), QPoint(110, 70)}, std::pair{QPoint(110, 70), QPoint(10, 20)}}) {
        // The tool switches off after every finished drag, so each pass has to trigger it again.
        w.acEditSelect->trigger();
        ASSERT_TRUE(w.acEditSelect->isChecked());
        Drag(from, to);
        EXPECT_EQ(w.SelectionRect, (TRectI{from.x(), from.y(), to.x(), to.y()}));
        EXPECT_EQ(w.SelectionInPicture(), (TRectI{20, 40, 220, 140}));
        EXPECT_TRUE(CropEnabled());
        EXPECT_FALSE(w.acEditSelect->isChecked()) << "the tool is one-shot";
    }
}

TEST_F(SelectionTest, StatusBarShowsTheSelectionSizeInPicturePixelsWhileItIsDrawn)
{
    ASSERT_EQ(w.MainImage->size(), QSize(600, 400)); // half size
    w.acEditSelect->trigger();
    // From 10,20 to 60,45 is 50 x 25 on screen, which the status bar shows as 100 x 50 picture
    // pixels.
    w.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(60, 45));
    EXPECT_EQ(w.sbPanels[2]->text(), "Výběr: 100 x 50");
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(5, 120)); // dragged back past the start
    // Back past the start the rectangle runs from 5,20 to 10,120, 5 x 100 on screen, which doubles
    // to 10 x 200.
    EXPECT_EQ(w.sbPanels[2]->text(), "Výběr: 10 x 200");
    w.PaintBox1MouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(5, 120));
    // A double click drops the selection, so the panel goes back to the picture's own size.
    w.PaintBox1DblClick();
    EXPECT_EQ(w.sbPanels[2]->text(), "1200 x 800") << "the picture's size once the selection is gone";
}

TEST_F(SelectionTest, PictureRectangleRoundsHalvesToEven)
{
    // 5 x 3 shown at 2 x 1: scale 2.5 across and 3 down.
    SetPicture(5, 3, 0.4);
    // 5 x 0.4 gives 2 and 3 x 0.4 gives 1.2, which rounds to 1.
    ASSERT_EQ(w.MainImage->size(), QSize(2, 1));
    // View x 1 times 2.5 is 2.5 and x 2 times 2.5 is 5; view y 1 times 3 is 3.
    w.SetSelection({1, 0, 2, 1});
    EXPECT_EQ(w.SelectionInPicture(), (TRectI{2, 0, 5, 3})); // 2.5 goes to 2, not 3
    // 7 x 7 shown at 2 x 2: 3.5 goes to 4.
    SetPicture(7, 7, 2.0 / 7.0);
    ASSERT_EQ(w.MainImage->size(), QSize(2, 2));
    // 1 x 3.5 = 3.5 rounds to the even 4, and 2 x 3.5 = 7.
    w.SetSelection({1, 1, 2, 2});
    EXPECT_EQ(w.SelectionInPicture(), (TRectI{4, 4, 7, 7}));
}

TEST_F(SelectionTest, DragStopsAtTheEdgesOfTheShownPicture)
{
    w.acEditSelect->trigger();
    w.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    // Moves are clamped to the shown 600 x 400 picture, so 900,650 stops at its bottom-right
    // corner and -40,-3 stops at 0,0.
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(900, 650));
    EXPECT_EQ(w.SelectionRect, (TRectI{300, 200, 600, 400}));
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(-40, -3));
    EXPECT_EQ(w.SelectionRect, (TRectI{300, 200, 0, 0}));
    w.PaintBox1MouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(-40, -3));
    // The reversed rectangle 300,200 to 0,0 orders to 0,0,300,200 and doubles to the whole 1200 x
    // 800 picture.
    EXPECT_EQ(w.SelectionInPicture(), (TRectI{0, 0, 600, 400}));
}

TEST_F(SelectionTest, ClickWithoutDragLeavesNoSelectionAndEndsTheTool)
{
    w.SetSelection({1, 1, 50, 50});
    w.acEditSelect->trigger();
    EXPECT_EQ(w.SelectionRect, (TRectI{1, 1, 50, 50})) << "switching the tool on keeps the old selection; the press replaces it";
    w.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    w.PaintBox1MouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(40, 40));
    // A release at the press point still stores a zero-size rectangle, which counts as empty, and
    // the tool still ends.
    EXPECT_EQ(w.SelectionRect, (TRectI{40, 40, 40, 40}));
    EXPECT_FALSE(CropEnabled());
    EXPECT_FALSE(w.acEditSelect->isChecked());
}

TEST_F(SelectionTest, OtherButtonsAndMovesWithoutTheLeftButtonSelectNothing)
{
    w.acEditSelect->trigger();
    w.PaintBox1MouseDown(Qt::RightButton, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    w.PaintBox1MouseMove(Qt::RightButton, Qt::NoModifier, QPoint(80, 80));
    // Only the left button draws; the tool stays on, waiting for a left press.
    EXPECT_TRUE(w.SelectionRect.IsEmpty());
    EXPECT_TRUE(w.acEditSelect->isChecked());
}

TEST_F(SelectionTest, SelectCommandTogglesAndSwitchingOffClearsTheSelection)
{
    EXPECT_EQ(w.PaintBox1->cursor().shape(), Qt::ArrowCursor) << "the picture fits the view";
    w.acEditSelect->trigger();
    EXPECT_TRUE(w.acEditSelect->isChecked());
    EXPECT_EQ(w.PaintBox1->cursor().shape(), Qt::BitmapCursor) << "the selection cursor";
    w.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
    ASSERT_TRUE(CropEnabled());
    // Switching the tool off in the middle of a drag drops the rectangle being drawn and brings
    // back the arrow.
    w.acEditSelect->trigger(); // off again before the release
    EXPECT_FALSE(w.acEditSelect->isChecked());
    EXPECT_TRUE(w.SelectionRect.IsEmpty());
    EXPECT_FALSE(CropEnabled());
    EXPECT_EQ(w.PaintBox1->cursor().shape(), Qt::ArrowCursor);

    // Ending the tool over a picture larger than the view gives the panning hand.
    w.SetZoom(1.0);
    // At 100 % the 1200 x 800 picture is larger than the view of the 800 x 600 window.
    w.acEditSelect->trigger();
    Drag(QPoint(5, 5), QPoint(50, 50));
    // The test tells the panning hand from the arrow by its hot spot at 10,10.
    EXPECT_EQ(w.PaintBox1->cursor().hotSpot(), QPoint(10, 10));
}

TEST_F(SelectionTest, EscapeDoubleClickAndSelectAll)
{
    // Escape in select mode ends the tool and clears the rectangle being drawn.
    w.acEditSelect->trigger();
    w.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
    // FormKeyDown returns true for Escape in select mode.
    EXPECT_TRUE(w.FormKeyDown(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(w.acEditSelect->isChecked());
    EXPECT_TRUE(w.SelectionRect.IsEmpty());

    // Select all keeps select mode as it is and frames the whole shown picture.
    w.acEditSelectAll->trigger();
    // The whole shown picture is 600 x 400, which at half zoom is the whole 1200 x 800 picture.
    EXPECT_EQ(w.SelectionRect, (TRectI{0, 0, 600, 400}));
    EXPECT_FALSE(w.acEditSelect->isChecked());
    EXPECT_EQ(w.SelectionInPicture(), (TRectI{0, 0, 1200, 800}));
    EXPECT_TRUE(CropEnabled());

    // Escape outside select mode clears a finished selection.
    w.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(w.SelectionRect.IsEmpty());
    EXPECT_FALSE(CropEnabled());

    w.acEditSelectAll->trigger();
    // A double click clears even a select-all frame.
    w.PaintBox1DblClick();
    EXPECT_TRUE(w.SelectionRect.IsEmpty());
    EXPECT_FALSE(CropEnabled());
}

TEST_F(SelectionTest, ZoomKeepsTheViewRectangleSoItCoversAnotherPartOfThePicture)
{
    w.SetSelection({10, 20, 110, 70});
    // The view rectangle stays 10,20 to 110,70 after the zoom change; at 100 % it maps one to one,
    // where at half zoom it covered 20,40 to 220,140.
    w.SetZoom(1.0);
    EXPECT_EQ(w.SelectionRect, (TRectI{10, 20, 110, 70}));
    EXPECT_EQ(w.SelectionInPicture(), (TRectI{10, 20, 110, 70}));
    EXPECT_TRUE(CropEnabled());
}

TEST_F(SelectionTest, LeftDragPansOnlyAPictureLargerThanTheView)
{
    QScrollBar* vertical = w.ScrollBox1->verticalScrollBar();
    QScrollBar* horizontal = w.ScrollBox1->horizontalScrollBar();

    // 600 x 400 fits the view: nothing to pan.
    ASSERT_LT(w.MainImage->width(), w.ScrollBox1->width());
    ASSERT_LT(w.MainImage->height(), w.ScrollBox1->height());
    // With the picture inside the view the scroll bars have no range, so a left drag leaves both
    // at 0.
    Drag(QPoint(300, 200), QPoint(250, 170));
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(vertical->value(), 0);

    // At 100 % the picture is larger; dragging up and left moves the scroll positions down and right.
    w.SetZoom(1.0);
    QCoreApplication::processEvents();
    // Starting from the top-left makes the expected positions just the summed drag distances.
    horizontal->setValue(0);
    vertical->setValue(0);
    ASSERT_GT(horizontal->maximum(), 60);
    ASSERT_GT(vertical->maximum(), 40);
    w.PaintBox1MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(270, 180));
    // The mouse moved 30 left and 20 up from the press, so the picture scrolls 30 right and 20
    // down to follow it.
    EXPECT_EQ(horizontal->value(), 30);
    EXPECT_EQ(vertical->value(), 20);
    // The next event arrives relative to the moved picture: the mouse went 30 further left, 20 further up.
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, w.PaintBox1->mapFromGlobal(w.PanOrigin) + QPoint(-30, -20));
    EXPECT_EQ(horizontal->value(), 60);
    EXPECT_EQ(vertical->value(), 40);
    w.PaintBox1MouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(0, 0));
    // The release clears PanOrigin, and without it the later moves do nothing.
    EXPECT_TRUE(w.PanOrigin.isNull());
    // Without a press the moves do nothing.
    w.PaintBox1MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    EXPECT_EQ(horizontal->value(), 60);
    EXPECT_TRUE(w.SelectionRect.IsEmpty()) << "panning never selects";
}

TEST_F(SelectionTest, FrameInvertsWhatLiesUnderItAndDrawingItTwiceRemovesIt)
{
    QImage surface(40, 30, QImage::Format_RGB32);
    surface.fill(kGround);
    // The unpainted copy is kept to compare against after the second draw.
    const QImage original = surface;
    const TRectI frame{5, 4, 35, 25};
    {
        QPainter painter(&surface);
        w.DrawSelectionFrame(painter, frame);
    }
    int inverted = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const QRgb pixel = surface.pixel(x, y);
            ASSERT_TRUE(pixel == kGround || pixel == kInverted) << x << "," << y;
            if (pixel == kInverted) {
                ++inverted;
                // Every inverted pixel must lie within one pixel of one of the frame's four edges.
                const bool onVertical = (std::abs(x - frame.Left) <= 1 || std::abs(x - frame.Right) <= 1);
                const bool onHorizontal = (std::abs(y - frame.Top) <= 1 || std::abs(y - frame.Bottom) <= 1);
                EXPECT_TRUE(onVertical || onHorizontal) << x << "," << y;
            }
        }
    }
    // A dash-dot outline two pixels wide: well over half of it, but not all of it.
    const int outline = 2 * 2 * ((frame.Right - frame.Left) + (frame.Bottom - frame.Top));
    EXPECT_GT(inverted, outline / 2);
    EXPECT_LT(inverted, outline);
    {
        QPainter painter(&surface);
        // Inverting a pixel twice gives it back, so a second draw over the same rectangle restores
        // the surface exactly.
        w.DrawSelectionFrame(painter, frame);
    }
    EXPECT_EQ(surface, original);
}

TEST_F(SelectionTest, TheViewShowsTheFrameOverThePicture)
{
    w.SetSelection({100, 50, 20, 10}); // corners in any order
    // Grabs the scroll content as it is painted; adding PaintBox1's position turns view
    // coordinates into coordinates in that image.
    const QImage shown = w.ScrollContent->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = w.PaintBox1->pos();
    int invertedOnLeftEdge = 0;
    // The ordered frame runs from 20,10 to 100,50; rows 12 to 47 of its left edge are 36 pixels,
    // of which over half must be inverted, the dashes leaving gaps.
    for (int y = 12; y < 48; ++y)
        invertedOnLeftEdge += shown.pixel(at + QPoint(20, y)) == kInverted ? 1 : 0;
    EXPECT_GT(invertedOnLeftEdge, 18);
    EXPECT_EQ(shown.pixel(at + QPoint(60, 30)), kGround) << "inside the frame";
    EXPECT_EQ(shown.pixel(at + QPoint(200, 200)), kGround) << "outside the frame";

    w.PaintBox1DblClick();
    const QImage cleared = w.ScrollContent->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // After the double click clears the selection, the frame's left edge shows plain ground again.
    EXPECT_EQ(cleared.pixel(at + QPoint(20, 30)), kGround);
}

} // namespace
} // namespace lumivo::workspace
