#include "workspace/ui/uMain.h"

#include "platform/core/ProgramMessage.h"
#include "platform/ui/uAuxUtils.h"

#include <QScrollArea>
#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

// Every pixel differs from its neighbours, so a shifted or misscaled view shows.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + 3 * y) % 256));
    return image;
}

class ViewTest : public ::testing::Test {
protected:
    TRecordingPresenter rec;
    TScopedPresenter scope{&rec};
    TfrmTwain window{TStartRequest{.NoCamera = true}};

    // Paints the given part of the view as a repaint of that part would, into an image of its size.
    QImage PaintPart(const QRect& part)
    {
        QImage target(part.size(), QImage::Format_RGB32);
        target.fill(Qt::magenta);
        window.MainImage->render(&target, QPoint(), QRegion(part));
        return target;
    }
};

TEST_F(ViewTest, AnEnlargedViewPaintsTheExposedPartPixelByPixelWithoutACopy)
{
    struct Case {
        double zoom;
        QRect part;
    };
    // The parts lie far from the origin so that a view painting from its corner shows.
    const Case cases[] = {{1.0, QRect(301, 205, 90, 70)}, {4.0, QRect(1603, 1207, 120, 90)},
                          {9.0, QRect(5003, 3601, 160, 100)}, {16.0, QRect(9001, 7003, 200, 130)}};
    window.ScrollBox1->setFixedSize(640, 400);
    window.Document().SetPicture(Pattern(800, 600));
    window.EnablePictureActions(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        window.SetZoom(c.zoom);
        ASSERT_EQ(window.MainImage->width(), qRound(800 * c.zoom));
        const QImage painted = PaintPart(c.part);
        for (int y = 0; y < c.part.height(); y += 7) {
            for (int x = 0; x < c.part.width(); x += 5) {
                const QPoint source(int((c.part.left() + x + 0.5) / c.zoom), int((c.part.top() + y + 0.5) / c.zoom));
                ASSERT_EQ(painted.pixelColor(x, y), window.Document().Picture().pixelColor(source)) << x << "," << y;
            }
        }
        // A 16x view of this picture would be 492 MB as a scaled copy.
        EXPECT_EQ(window.MainImage->CachedBytes(), 0);
    }
}

TEST_F(ViewTest, AReducedViewKeepsAtMostAPictureSizedCopyAndShowsThePicture)
{
    QImage flat(1200, 900, QImage::Format_BGR888);
    flat.fill(QColor(40, 120, 200));
    window.ScrollBox1->setFixedSize(640, 400);
    window.Document().SetPicture(flat);
    window.EnablePictureActions(true);
    window.SetZoom(0.5);
    const QImage painted = PaintPart(QRect(100, 80, 60, 40));
    EXPECT_EQ(painted.pixelColor(0, 0), QColor(40, 120, 200));
    EXPECT_EQ(painted.pixelColor(59, 39), QColor(40, 120, 200));
    EXPECT_GT(window.MainImage->CachedBytes(), 0);
    EXPECT_LE(window.MainImage->CachedBytes(), qint64(600) * 450 * 4);
}

} // namespace
} // namespace lumivo::workspace
