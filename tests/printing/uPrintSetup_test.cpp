/*
 * Drives the print setup dialog through its controls and handlers. Each test writes a config.xml
 * of its own, creates the global options over it, builds the form with a 640 by 480 picture, and
 * checks what the controls show and what the dialog writes back. Program messages go to a
 * recording presenter, so their texts and kinds can be compared. The fixture recreates the options
 * and the form on each Load. TearDown frees both and turns the shared printer back to portrait, so
 * one test's settings never reach the next.
 */
#include "printing/ui/uPrintSetup.h"

#include "config/core/uOptions.h"
#include "imaging/ui/TUpDown.h"
#include "platform/core/ProgramMessage.h"
#include "printing/ui/Printer.h"
#include "tests/support/TempHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace lumivo::printing {
namespace {

using config::PrintCustomSize;
using config::PrintDateTime;
using config::PrintFitToPage;
using config::PrintImageName;

// A dialog over options loaded from a config.xml of the test's own.
class PrintSetupDialog : public ::testing::Test {
protected:
    // Load writes config.xml here before it creates the options, which read it when they are
    // built, as the reload after SaveToXml shows.
    test::TTempHome home;
    TRecordingPresenter presenter;
    // Declared after presenter, so it is destroyed first and messages never go to a destroyed
    // presenter.
    TScopedPresenter scoped{&presenter};
    std::unique_ptr<TfrmPrintSetup> form;

    void Load(const char* print)
    {
        home.write(QStringLiteral("config.xml"), QByteArray("<XML><Lumivo><Print ") + print + "/></Lumivo></XML>");
        // Replaces the global without freeing a previous one, so the loop tests call TearDown
        // between cases before loading again.
        config::Options = new config::TOptions();
        form = std::make_unique<TfrmPrintSetup>();
        // The ratio the linked size fields follow: a width of 100 gives a height of round(100 *
        // 480 / 640) = 75.
        form->PictureWidth = 640;
        form->PictureHeight = 480;
    }
    void TearDown() override
    {
        // The form is reset first, so no form is left over options that have been deleted.
        form.reset();
        delete config::Options;
        config::Options = nullptr;
        // The printer is shared by all tests, so a landscape click in one test would otherwise
        // carry into the next.
        Printer().setPageOrientation(QPageLayout::Portrait);
    }
    // Types key by key, as the user does.
    static void Keys(QLineEdit* field, const QString& text)
    {
        // Each character goes in as a key press with that text, so the field's key filter sees it
        // just as it would see a user's typing.
        for (QChar ch : text)
            QTest::keyClick(field, ch.toLatin1());
    }
    static void Type(QLineEdit* field, const QString& text)
    {
        // Clearing by program also changes the text, so with proportions on, the linked field
        // drops to 0 before the new digits arrive.
        field->clear();
        Keys(field, text);
    }
};

TEST_F(PrintSetupDialog, CreatedWithItsTextsAndStartingState)
{
    Load("");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Nastavení tisku"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Nastavení tisku stránky"));
    // Asserted first, so the three itemText lookups below never index past the list.
    ASSERT_EQ(form->cbSelectZoom->count(), 3);
    EXPECT_EQ(form->cbSelectZoom->itemText(ziFit), QStringLiteral("Přizpůsobit velikost"));
    EXPECT_EQ(form->cbSelectZoom->itemText(ziOriginal), QStringLiteral("Původní velikost"));
    EXPECT_EQ(form->cbSelectZoom->itemText(ziCustom), QStringLiteral("Vlastní velikost"));
    EXPECT_TRUE(form->rbPortrait->isChecked());
    EXPECT_EQ(form->rbLanscape->text(), QStringLiteral("na šířku"));
    EXPECT_TRUE(form->cbAspectRatio->isChecked());
    EXPECT_TRUE(form->cbAspectRatio->text().isEmpty());
    EXPECT_EQ(form->lblAspectRatio->text(), QStringLiteral("Zachovat proporce"));
    // Before show has run, every number field holds 0, whatever the options say.
    for (QLineEdit* field : {form->eTop, form->eLeft, form->eRight, form->eBottom, form->eWidth, form->eHeight})
        EXPECT_EQ(field->text(), QStringLiteral("0"));
    EXPECT_EQ(form->UpDown3->Max(), 100);
    EXPECT_EQ(form->UpDown6->Max(), 100);
    EXPECT_EQ(form->UpDown1->Max(), 1000);
    EXPECT_EQ(form->UpDown2->Min(), 0);
    EXPECT_TRUE(form->Button3->isDefault());
    EXPECT_EQ(form->Button2->text(), QStringLiteral("Storno"));
    EXPECT_EQ(form->Panel1->size(), QSize(105, 137));
    EXPECT_EQ(form->Shape2->geometry(), QRect(8, 8, 90, 65)); // the fit item: the page less 15
}

TEST_F(PrintSetupDialog, ShowFillsTheControlsFromTheOptions)
{
    struct Case {
        const char* Print;
        int Item;
        bool Name;
        bool Date;
        const char* Width;
        const char* Height;
        bool Aspect;
    };
    // PrintOptions carries fit as 64, custom as 32, the name as 8 and the date as 4; 1 carries nothing.
    const Case cases[] = {
        {"PrintOptions='64' PrintWidth='100' PrintHeight='100' Aspect='False'", ziFit, false, false, "100", "100", false},
        {"PrintOptions='44' PrintWidth='100' PrintHeight='100' Aspect='False'", ziCustom, true, true, "100", "100", false},
        {"PrintOptions='1'", ziOriginal, false, false, "0", "0", false},
        {"PrintOptions='12'", ziOriginal, true, true, "0", "0", false},
        // linked: the width follows the stored height through 640 x 480, round(100 * 640 / 480) = 133
        {"PrintOptions='32' PrintWidth='100' PrintHeight='100' Aspect='True'", ziCustom, false, false, "133", "100", true},
    };
    // Each case loads its own options and ends with TearDown. The fixture's own TearDown then runs
    // once more after the loop, with the form and the options already null. For example, '44' is
    // 32 + 8 + 4: custom size with the name and the date.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Print);
        Load(c.Print);
        // Showing the form fills the controls from the loaded options.
        form->show();
        EXPECT_EQ(form->cbSelectZoom->currentIndex(), c.Item);
        EXPECT_EQ(form->cbImageName->isChecked(), c.Name);
        EXPECT_EQ(form->cbDateTime->isChecked(), c.Date);
        EXPECT_EQ(form->eWidth->text(), QString::fromLatin1(c.Width));
        EXPECT_EQ(form->eHeight->text(), QString::fromLatin1(c.Height));
        EXPECT_EQ(form->cbAspectRatio->isChecked(), c.Aspect);
        const bool custom = c.Item == ziCustom;
        // The size group, the width field and the aspect box are enabled only for the custom item.
        EXPECT_EQ(form->GroupBox4->isEnabled(), custom);
        EXPECT_EQ(form->eWidth->isEnabled(), custom);
        EXPECT_EQ(form->cbAspectRatio->isEnabled(), custom);
        TearDown();
    }
}

TEST_F(PrintSetupDialog, ShowFillsMarginsAndTheSpinButtonsStepFromThem)
{
    Load("MarginLeft='5' MarginTop='7' MarginRight='9' MarginBottom='11'");
    form->show();
    EXPECT_EQ(form->eLeft->text(), QStringLiteral("5"));
    EXPECT_EQ(form->eTop->text(), QStringLiteral("7"));
    EXPECT_EQ(form->eRight->text(), QStringLiteral("9"));
    EXPECT_EQ(form->eBottom->text(), QStringLiteral("11"));
    // The spin button steps the field it is linked to: 7 becomes 8.
    form->UpDown3->Click(1);
    EXPECT_EQ(form->eTop->text(), QStringLiteral("8"));
    Type(form->eBottom, QStringLiteral("100"));
    // UpDown6 has a maximum of 100, so a bottom margin that is already 100 does not go higher.
    form->UpDown6->Click(1);
    EXPECT_EQ(form->eBottom->text(), QStringLiteral("100")) << "the spin button stops at 100";
}

TEST_F(PrintSetupDialog, ProportionsLinkTheSizeFields)
{
    Load("PrintOptions='32' Aspect='True'");
    form->show();
    // The height follows as round(100 * 480 / 640) = 75, and typing a height of 100 then gives
    // round(100 * 640 / 480) = 133.
    Type(form->eWidth, QStringLiteral("100"));
    EXPECT_EQ(form->eHeight->text(), QStringLiteral("75"));
    Type(form->eHeight, QStringLiteral("100"));
    EXPECT_EQ(form->eWidth->text(), QStringLiteral("133"));
    form->eWidth->clear();
    EXPECT_EQ(form->eHeight->text(), QStringLiteral("0")) << "an empty width counts as 0";

    // Unchecking unlinks the fields, so the width of 200 below leaves the height at 0.
    form->cbAspectRatio->click();
    Type(form->eWidth, QStringLiteral("200"));
    EXPECT_EQ(form->eHeight->text(), QStringLiteral("0"));
    form->cbAspectRatio->click(); // checking it links the height to the width at once
    // Checking the box again recomputes the height from the width: 200 * 480 / 640 = 150.
    EXPECT_EQ(form->eHeight->text(), QStringLiteral("150"));
    // The guard that stops the two fields from updating each other in a loop is off again once the
    // update is done.
    EXPECT_FALSE(form->UpdatingSize);
    // The height's spin button is moved to the new height as well.
    EXPECT_EQ(form->UpDown2->Position(), 150);
}

TEST_F(PrintSetupDialog, NumberFieldsTakeOnlyDigitsBackspaceAndEnter)
{
    Load("PrintOptions='32'"); // custom, so the size fields take keys too
    form->show();
    for (QLineEdit* field : {form->eTop, form->eLeft, form->eRight, form->eBottom, form->eWidth, form->eHeight}) {
        // Proportions are off, so typing into one size field does not rewrite the other before its
        // text is checked.
        form->cbAspectRatio->setChecked(false);
        field->clear();
        // Letters, the minus sign, the space and the dot are refused, so only "123" remains.
        Keys(field, QStringLiteral("1a-2 .3"));
        EXPECT_EQ(field->text(), QStringLiteral("123"));
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), QStringLiteral("12"));
        // Home then Delete removes the first digit, which shows that editing keys pass the filter.
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete);
        EXPECT_EQ(field->text(), QStringLiteral("2"));
    }
    struct Case {
        Qt::Key Key;
        const char* Text;
        bool Passes;
    };
    for (Case c : {Case{Qt::Key_Return, "\r", true}, Case{Qt::Key_Enter, "\r", true}, Case{Qt::Key_V, "\x16", false},
                   Case{Qt::Key_Plus, "+", false}, Case{Qt::Key_Left, "", true}}) {
        QKeyEvent event(QEvent::KeyPress, c.Key, Qt::NoModifier, QString::fromLatin1(c.Text));
        // eLeftKeyPress is static and returns whether a key may pass. Return and Enter pass, and
        // so does a key with no text, such as Left. A control character and a plus sign are
        // refused.
        EXPECT_EQ(TfrmPrintSetup::eLeftKeyPress(event), c.Passes) << c.Key;
    }
}

TEST_F(PrintSetupDialog, PagePreviewFollowsOrientationAndMode)
{
    Load("");
    form->show();
    struct Case {
        QRadioButton* Orientation;
        int Item;
        QSize Panel;
        int PictureWidth;
    };
    const Case cases[] = {
        {form->rbLanscape, ziFit, {135, 105}, 120},
        {form->rbLanscape, ziOriginal, {135, 105}, 65},
        {form->rbPortrait, ziCustom, {105, 137}, 65}, // custom leaves the picture as it was
        {form->rbPortrait, ziFit, {105, 137}, 90},
        {form->rbLanscape, ziCustom, {135, 105}, 120}, // turned while fit was chosen
    };
    for (const Case& c : cases) {
        // Clicking runs the orientation handler, which turns the page panel to 135 x 105 for
        // landscape or 105 x 137 for portrait.
        c.Orientation->click();
        form->cbSelectZoom->setCurrentIndex(c.Item);
        // The index is set by program, so the change handler is called directly to redraw the
        // preview.
        form->cbSelectZoomChange();
        EXPECT_EQ(form->Panel1->size(), c.Panel);
        EXPECT_EQ(form->Shape1->geometry(), QRect(QPoint(0, 0), c.Panel));
        // Fit makes the picture the panel width less 15: 135 - 15 = 120 in landscape and 105 - 15
        // = 90 in portrait. Original gives 65.
        EXPECT_EQ(form->Shape2->geometry(), QRect(8, 8, c.PictureWidth, 65));
    }
}

TEST_F(PrintSetupDialog, OkStoresEverySettingAndTheOrientationGoesToThePrinter)
{
    Load("PrintOptions='64'");
    form->show();
    form->cbSelectZoom->setCurrentIndex(ziCustom);
    form->cbSelectZoomChange();
    form->cbImageName->setChecked(true);
    form->rbLanscape->click();
    // Proportions are turned off before the size is typed, so 150 and 90 stay as they are instead
    // of being linked.
    form->cbAspectRatio->setChecked(false);
    Type(form->eLeft, QStringLiteral("1"));
    Type(form->eTop, QStringLiteral("2"));
    Type(form->eRight, QStringLiteral("3"));
    Type(form->eBottom, QStringLiteral("4"));
    Type(form->eWidth, QStringLiteral("150"));
    Type(form->eHeight, QStringLiteral("90"));
    form->Button3->click();

    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(presenter.Messages.empty());
    // Choosing custom has dropped the fit flag, and the date was never checked, so only these two
    // flags are stored.
    EXPECT_EQ(config::Options->PrintOptions, (config::TPrintOptions{PrintCustomSize, PrintImageName}));
    EXPECT_EQ(config::Options->Margins, (config::TMargins{1, 2, 3, 4}));
    EXPECT_EQ(config::Options->PrintWidth, 150);
    EXPECT_EQ(config::Options->PrintHeight, 90);
    EXPECT_FALSE(config::Options->Aspect);
    EXPECT_EQ(Printer().pageLayout().orientation(), QPageLayout::Landscape);

    // Taken into config.xml when the options save, and shown from there next time.
    config::Options->SaveToXml();
    // TearDown frees the options and the form. The new options then read the config.xml that was
    // just saved. The fixture's TearDown frees these options after the test.
    TearDown();
    config::Options = new config::TOptions();
    EXPECT_EQ(config::Options->PrintOptions, (config::TPrintOptions{PrintCustomSize, PrintImageName}));
    EXPECT_EQ(config::Options->Margins, (config::TMargins{1, 2, 3, 4}));
    EXPECT_EQ(config::Options->PrintWidth, 150);
}

TEST_F(PrintSetupDialog, FieldThatIsNoNumberStopsApplyingThere)
{
    Load("PrintOptions='64' MarginLeft='9' MarginRight='9' MarginTop='9' MarginBottom='9'");
    form->show();
    // Original stores no flag, which is why the flags are empty below even though the load had
    // fit.
    form->cbSelectZoom->setCurrentIndex(ziOriginal);
    Type(form->eLeft, QStringLiteral("1"));
    Type(form->eRight, QStringLiteral("2"));
    form->eTop->clear();
    Type(form->eBottom, QStringLiteral("4"));
    // The empty top margin fails while the fields are being read, so the dialog stays open and
    // reports the error.
    form->Button3->click();

    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(presenter.Messages.size(), 1u);
    // The message quotes the field's text, which here is empty.
    EXPECT_EQ(presenter.Messages[0].Text, QStringLiteral("„“ není platné celé číslo."));
    EXPECT_EQ(presenter.Messages[0].Kind, mkError);
    // what came before the empty field is taken, the rest is not
    EXPECT_TRUE(config::Options->PrintOptions.Empty());
    // Left and right are taken, so they are read before top. Bottom is read after top and keeps 9
    // even though 4 was typed.
    EXPECT_EQ(config::Options->Margins, (config::TMargins{1, 9, 2, 9}));
}

TEST_F(PrintSetupDialog, PrintCancelAndHelp)
{
    Load("");
    QObject* printedBy = nullptr;
    int help = 0;
    form->OnPrint = [&](QObject* sender) {
        printedBy = sender;
        EXPECT_FALSE(form->isVisible()) << "the dialog closes before the print starts";
    };
    form->OnHelp = [&] { ++help; };
    form->show();
    form->cbDateTime->setChecked(true);
    // Printing takes the settings, hides the dialog, then calls OnPrint with the form as sender.
    form->Button1->click();
    EXPECT_EQ(printedBy, form.get());
    // With Load(""), the starting item is original, which has no flag, so the date is the only
    // flag stored.
    EXPECT_TRUE(config::Options->PrintOptions.Contains(PrintDateTime));

    form->show();
    form->cbDateTime->setChecked(false);
    form->cbSelectZoom->setCurrentIndex(ziCustom);
    // Storno hides the dialog and leaves the options from the earlier print unchanged, even though
    // the date box and the item were changed.
    form->Button2->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(config::Options->PrintOptions, config::TPrintOptions{PrintDateTime}) << "Storno takes nothing";

    // The key is sent straight to the form, so F1 reaches OnHelp even though the dialog is hidden.
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_EQ(help, 1);
}

TEST_F(PrintSetupDialog, PreviewShowsThePageWithTheSettingsShownWithoutTakingThem)
{
    Load("PrintOptions='64'");
    // The preview gets its picture and file name from this callback, not from the options.
    form->OnPreviewJob = [] {
        TPrintJob job;
        job.Picture = QImage(64, 48, QImage::Format_BGR888);
        job.Picture.fill(Qt::blue);
        job.FileName = QStringLiteral("P1010001.jpg");
        return job;
    };
    form->show();
    form->cbSelectZoom->setCurrentIndex(ziOriginal);
    // The preview dialog is created as a child of the form under the object name PrintPreview.
    form->btnPreview->click();
    auto* preview = form->findChild<QPrintPreviewDialog*>(QStringLiteral("PrintPreview"));
    ASSERT_NE(preview, nullptr);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    // Asks the widget to render its pages now, so the page count and any message are there at
    // once.
    pages->updatePreview();
    EXPECT_EQ(pages->pageCount(), 1);
    EXPECT_TRUE(presenter.Messages.empty());
    EXPECT_TRUE(config::Options->PrintOptions.Contains(PrintFitToPage)) << "previewing stores nothing";
    preview->close();
    // Runs deferred deletions now, so a closed preview scheduled for deletion is gone before the
    // next search by the same name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Margins that leave no room: the user is told, not shown an empty page silently.
    Type(form->eLeft, QStringLiteral("100"));
    Type(form->eRight, QStringLiteral("200"));
    form->btnPreview->click();
    preview = form->findChild<QPrintPreviewDialog*>(QStringLiteral("PrintPreview"));
    ASSERT_NE(preview, nullptr);
    preview->findChild<QPrintPreviewWidget*>()->updatePreview();
    ASSERT_FALSE(presenter.Messages.empty());
    EXPECT_TRUE(presenter.Messages.back().Text.startsWith(QStringLiteral("Okraje"))) << presenter.Messages.back().Text.toStdString();
    preview->close();
}

TEST_F(PrintSetupDialog, ScaleBarChoiceIsKeptAndReachesThePreviewJob)
{
    Load("");
    // The show and OK handlers are called directly, without a real show.
    form->FormShow();
    EXPECT_FALSE(form->cbScaleBar->isChecked()) << "off until asked for";
    form->cbScaleBar->setChecked(true);
    form->Button3Click();
    // The scale bar choice is kept in the scale bar settings, apart from config.xml's print flags.
    EXPECT_TRUE(imaging::ReadScaleBarSettings().Printed);
    EXPECT_FALSE(config::Options->PrintOptions.Contains(config::PrintImageName)) << "config.xml's flags untouched";

    // Shown again, the box reads the kept choice; the settings kept beside it stay as they were.
    imaging::TScaleBarSettings bar = imaging::ReadScaleBarSettings();
    bar.Corner = imaging::TScaleBarCorner::TopLeft;
    imaging::WriteScaleBarSettings(bar);
    form->cbScaleBar->setChecked(false);
    // Showing the form again reads the kept choice back into the box, overriding the unchecked
    // state set by program.
    form->FormShow();
    EXPECT_TRUE(form->cbScaleBar->isChecked());
    form->cbScaleBar->setChecked(false);
    form->Button3Click();
    EXPECT_FALSE(imaging::ReadScaleBarSettings().Printed);
    // OK rewrites only the printed choice, so the corner set beside it survives.
    EXPECT_EQ(imaging::ReadScaleBarSettings().Corner, imaging::TScaleBarCorner::TopLeft);
}

} // namespace
} // namespace lumivo::printing
