/*
 * Tests the resize dialog. When KeepAspect is set, typing one side recomputes the other from
 * AspectRatio, which SetPictureSize sets from the picture's sides. Bad input is reported through a
 * recording presenter. Type sets a field's text and then calls that field's change handler
 * directly. The fixture installs the presenter before the form exists, so every message the form
 * shows is recorded.
 */
#include "imaging/ui/uResize.h"
#include "imaging/ui/TUpDown.h"
#include "platform/core/ProgramMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace lumivo;
using namespace lumivo::imaging;

namespace {

// Any field other than eWidth is treated as the height field.
void Type(QLineEdit* field, const QString& text, TfrmResize& form)
{
    field->setText(text);
    if (field == form.eWidth)
        form.eWidthChange();
    else
        form.eHeightChange();
}

// Members are built in declaration order and destroyed in reverse, so the scoped presenter
// outlives the form on both ends.
class ResizeDialog : public testing::Test {
protected:
    TRecordingPresenter presenter;
    TScopedPresenter scoped{&presenter};
    TfrmResize form;
};

} // namespace

TEST_F(ResizeDialog, StartsAtOneWithProportionsKept)
{
    EXPECT_TRUE(form.KeepAspect);
    EXPECT_TRUE(form.cbAspectRatio->isChecked());
    EXPECT_EQ(form.windowTitle(), "Velikost obrázku");
    EXPECT_EQ(form.eWidth->text(), "1");
    EXPECT_EQ(form.UpDown3->Position(), 1);
    EXPECT_EQ(form.UpDown3->Min(), 1);
    EXPECT_EQ(form.UpDown4->Max(), 10000);
}

// Both sides are set from the picture without being recomputed from each other, and KeepAspect
// comes back unchanged.
TEST_F(ResizeDialog, PictureSizeFillsBothSidesWithoutRecomputing)
{
    form.KeepAspect = false;
    form.SetPictureSize(640, 480);
    EXPECT_EQ(form.Label7->text(), "640");
    EXPECT_EQ(form.Label8->text(), "480");
    EXPECT_DOUBLE_EQ(form.AspectRatio, 640.0 / 480.0);
    EXPECT_EQ(form.UpDown3->Position(), 640);
    EXPECT_EQ(form.UpDown4->Position(), 480);
    EXPECT_EQ(form.eHeight->text(), "480");
    EXPECT_FALSE(form.KeepAspect); // restored as it was
}

// The other side is the typed value scaled by the ratio, rounded half to even. For 8x2, width 10
// gives 2.5, which rounds to 2, and width 14 gives 3.5, which rounds to 4. For 3x2, height 5 gives
// 7.5, which rounds to 8; height 3 gives 4.5, which rounds to 4; width 1 gives 0.67, which rounds
// to 1.
TEST_F(ResizeDialog, LinkedSizesRoundHalvesToEven)
{
    struct Case {
        int pictureWidth, pictureHeight;
        bool typeWidth;
        int typed, other;
    };
    const Case cases[] = {
        {640, 480, true, 320, 240}, {640, 480, false, 100, 133}, {8, 2, true, 10, 2}, {8, 2, true, 14, 4},
        {3, 2, false, 5, 8},        {3, 2, false, 3, 4},         {3, 2, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " typed " << c.typed);
        form.SetPictureSize(c.pictureWidth, c.pictureHeight);
        Type(c.typeWidth ? form.eWidth : form.eHeight, QString::number(c.typed), form);
        TUpDown* typed = c.typeWidth ? form.UpDown3 : form.UpDown4;
        TUpDown* other = c.typeWidth ? form.UpDown4 : form.UpDown3;
        QLineEdit* otherField = c.typeWidth ? form.eHeight : form.eWidth;
        EXPECT_EQ(typed->Position(), c.typed);
        EXPECT_EQ(other->Position(), c.other);
        EXPECT_EQ(otherField->text(), QString::number(c.other));
        EXPECT_TRUE(form.KeepAspect);
    }
    // the arrows link the same way
    form.SetPictureSize(640, 480);
    form.UpDown3->Click(1);
    EXPECT_EQ(form.eWidth->text(), "641");
    EXPECT_EQ(form.UpDown4->Position(), 481); // 480.75
}

TEST_F(ResizeDialog, UncheckedProportionsLeaveTheOtherSideAlone)
{
    form.SetPictureSize(640, 480);
    form.cbAspectRatio->setChecked(false);
    form.cbAspectRatioClick();
    EXPECT_FALSE(form.KeepAspect);
    Type(form.eWidth, "100", form);
    Type(form.eHeight, "900", form);
    EXPECT_EQ(form.UpDown3->Position(), 100);
    EXPECT_EQ(form.UpDown4->Position(), 900);
}

TEST_F(ResizeDialog, ArrowsStayInsideTheRange)
{
    // The spin buttons stay within 1..10000, so clicks past either end do nothing.
    form.SetPictureSize(10000, 1);
    form.UpDown3->Click(1);
    EXPECT_EQ(form.UpDown3->Position(), 10000);
    form.UpDown4->Click(-1);
    EXPECT_EQ(form.UpDown4->Position(), 1);
}

// Text that is not an integer leaves the position unchanged with no message. Leaving the field
// shows one error and puts the focus back. OK does not repeat that error and keeps the dialog
// open. An empty field counts as 0, passes eWidthExit without a message, and is refused by OK with
// the range message.
TEST_F(ResizeDialog, NonIntegerIsSilentWhileTypingAndAnErrorOnLeaving)
{
    form.show();
    QApplication::setActiveWindow(&form);
    form.SetPictureSize(640, 480);
    Type(form.eWidth, "32x", form);
    EXPECT_TRUE(presenter.Messages.empty());
    EXPECT_EQ(form.UpDown3->Position(), 640);

    form.eHeight->setFocus(); // the width field loses the focus
    ASSERT_EQ(presenter.Messages.size(), 1u);
    EXPECT_EQ(presenter.Messages[0].Text, "Zadejte celé číslo");
    EXPECT_EQ(presenter.Messages[0].Kind, mkError);
    EXPECT_TRUE(form.eWidth->hasFocus());

    // OK right after: the field has already said so, the dialog stays open
    bool called = false;
    form.OnOk = [&](QObject*) { called = true; };
    form.btnOkClick();
    EXPECT_EQ(presenter.Messages.size(), 1u);
    EXPECT_FALSE(called);
    EXPECT_TRUE(form.isVisible());

    // an empty field means 0 (no message while typing or leaving), which OK refuses
    Type(form.eWidth, "", form);
    EXPECT_EQ(form.UpDown3->Position(), 0);
    EXPECT_TRUE(form.eWidthExit());
    EXPECT_EQ(presenter.Messages.size(), 1u);
    form.btnOkClick();
    ASSERT_EQ(presenter.Messages.size(), 2u);
    EXPECT_EQ(presenter.Messages[1].Text, "Zadejte šířku i výšku od 1 do 10000 obr. bodů.");
    EXPECT_FALSE(called);
    EXPECT_TRUE(form.isVisible());
}

// Cancelling with invalid text closes the dialog without any message.
TEST_F(ResizeDialog, ClosingWithANonIntegerSaysNothing)
{
    form.show();
    QApplication::setActiveWindow(&form);
    form.eWidth->setFocus();
    Type(form.eWidth, "abc", form);
    form.btnCancelClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(presenter.Messages.empty());
}

// Unlike the adjust dialog, OK hides the dialog before calling OnOk. Typing 150 for a 300x200
// picture links the height to 100.
TEST_F(ResizeDialog, OkClosesThenCallsBackAndF1AsksForHelp)
{
    form.show();
    form.SetPictureSize(300, 200);
    Type(form.eWidth, "150", form);
    QObject* sender = nullptr;
    bool visibleDuringCall = true;
    form.OnOk = [&](QObject* s) {
        sender = s;
        visibleDuringCall = form.isVisible();
    };
    form.btnOkClick();
    EXPECT_EQ(sender, &form);
    EXPECT_FALSE(visibleDuringCall);
    EXPECT_EQ(form.UpDown3->Position(), 150);
    EXPECT_EQ(form.UpDown4->Position(), 100);
    EXPECT_TRUE(presenter.Messages.empty());

    form.show();
    sender = nullptr;
    form.btnCancelClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(sender, nullptr);

    int help = 0;
    form.OnHelp = [&] { ++help; };
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&form, &f1);
    EXPECT_EQ(help, 1);
}
