/*
 * Tests the adjust dialog: its pages and controls, the mirroring between sliders, spin buttons and
 * read-only fields, and the preview DestPicture that is computed from OrigPicture. It also tests
 * that showing the dialog resets every value, and the order of the OK, Cancel and F1 callbacks.
 * Sample builds a uniform picture, and Dest reads one preview pixel as blue, green, red.
 */
#include "imaging/ui/uAdjust.h"
#include "imaging/core/imageProcess.h"
#include "imaging/ui/TUpDown.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace lumivo::imaging;

namespace {

// Every pixel gets the same three bytes, in B, G, R order as BGR888 stores them.
QImage Sample(int blue, int green, int red)
{
    QImage sample(kSampleWidth, kSampleHeight, QImage::Format_BGR888);
    for (int y = 0; y < sample.height(); ++y)
        for (int x = 0; x < sample.width(); ++x) {
            uchar* p = sample.scanLine(y) + x * 3;
            p[0] = static_cast<uchar>(blue);
            p[1] = static_cast<uchar>(green);
            p[2] = static_cast<uchar>(red);
        }
    return sample;
}

// Returns {blue, green, red} of one preview pixel, by default at 90,70.
std::array<int, 3> Dest(const TfrmAdjust& form, int x = 90, int y = 70)
{
    const uchar* p = form.DestPicture.constScanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

} // namespace

TEST(AdjustDialog, PagesSlidersAndFields)
{
    TfrmAdjust form;
    EXPECT_EQ(form.windowTitle(), "Upravit");
    ASSERT_EQ(form.PageControl1->count(), 2);
    EXPECT_EQ(form.PageControl1->tabText(0), "Jas/Kontrast");
    EXPECT_EQ(form.PageControl1->tabText(1), "Červená/Zelená/Modrá");
    for (QSlider* slider : {form.tbBrightness, form.tbContrast, form.tbHue, form.tbSaturation, form.tbLuminance}) {
        EXPECT_EQ(slider->minimum(), -255);
        EXPECT_EQ(slider->maximum(), 255);
        EXPECT_EQ(slider->tickInterval(), 15);
    }
    for (QLineEdit* field : {form.eBrightness, form.eContrast, form.eHue, form.eSaturation, form.eLuminance}) {
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->text(), "0");
    }
}

TEST(AdjustDialog, SlidersAndSpinButtonsMirrorEachOther)
{
    TfrmAdjust form;
    struct Row {
        QSlider* slider;
        TUpDown* upDown;
        QLineEdit* field;
        int (TfrmAdjust::*value)() const;
    };
    // The hue, saturation and luminance sliders are paired with the Red, Green and Blue getters.
    const Row rows[] = {{form.tbBrightness, form.udBrightness, form.eBrightness, &TfrmAdjust::Brightness},
                        {form.tbContrast, form.udContrast, form.eContrast, &TfrmAdjust::Contrast},
                        {form.tbHue, form.udHue, form.eHue, &TfrmAdjust::Red},
                        {form.tbSaturation, form.udSaturation, form.eSaturation, &TfrmAdjust::Green},
                        {form.tbLuminance, form.udLuminance, form.eLuminance, &TfrmAdjust::Blue}};
    for (const Row& row : rows) {
        row.slider->setValue(40);
        EXPECT_EQ(row.upDown->Position(), 40);
        EXPECT_EQ(row.field->text(), "40");
        EXPECT_EQ((form.*row.value)(), 40);
        row.upDown->SetPosition(-30);
        EXPECT_EQ(row.slider->value(), -30);
        EXPECT_EQ(row.field->text(), "-30");
        // A click far past the range is clamped to the slider minimum of -255.
        row.upDown->Click(-1000);
        EXPECT_EQ(row.slider->value(), -255);
    }
}

TEST(AdjustDialog, PreviewFollowsOffsetsThenContrast)
{
    TfrmAdjust form;
    form.SetSample(Sample(10, 20, 30));
    EXPECT_EQ(form.DestPicture, form.OrigPicture);
    form.tbBrightness->setValue(100);
    form.tbHue->setValue(200); // red
    // The red channel is 30+100+200 = 330, clamped to 255. Blue is 10+100 and green is 20+100.
    EXPECT_EQ(Dest(form), (std::array<int, 3>{110, 120, 255}));

    form.tbBrightness->setValue(54); // 10 + 54 = 64 blue, 20 + 54 = 74 green
    form.tbHue->setValue(0);
    form.udContrast->SetPosition(255);
    TByteTable table = ContrastTable(255);
    // Contrast is applied after the offsets, so green and red come from the table at 74 and 84,
    // which is 30+54.
    EXPECT_EQ(Dest(form), (std::array<int, 3>{1, table[74], table[84]}));
    // A uniform sample stays uniform, so opposite corners match.
    EXPECT_EQ(Dest(form, 0, 0), Dest(form, 179, 139));
    // the left picture stays as it came
    EXPECT_EQ(form.OrigPicture, Sample(10, 20, 30));
}

// Showing the dialog resets all five values and the preview. OK calls OnOk with the form as sender
// while the dialog is still visible, then hides it. Cancel hides it without calling back. F1 calls
// OnHelp.
TEST(AdjustDialog, ShowingStartsAtZeroAndOkCallsBackBeforeClosing)
{
    TfrmAdjust form;
    form.SetSample(Sample(50, 60, 70));
    form.tbContrast->setValue(120);
    form.tbLuminance->setValue(-20);
    form.show();
    for (int value : {form.Brightness(), form.Contrast(), form.Red(), form.Green(), form.Blue()})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(form.tbContrast->value(), 0);
    EXPECT_EQ(form.DestPicture, form.OrigPicture);

    form.tbSaturation->setValue(7);
    int seen = -1;
    bool visibleDuringCall = false;
    form.OnOk = [&](QObject* sender) {
        EXPECT_EQ(sender, &form);
        seen = form.Green();
        visibleDuringCall = form.isVisible();
    };
    form.btnOkClick();
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(visibleDuringCall);
    EXPECT_FALSE(form.isVisible());

    form.show();
    seen = -1;
    form.btnCancelClick();
    EXPECT_EQ(seen, -1);
    EXPECT_FALSE(form.isVisible());

    int help = 0;
    form.OnHelp = [&] { ++help; };
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&form, &f1);
    EXPECT_EQ(help, 1);
}
