// The main window's print commands: the print setup dialog and printing through the system print dialog.
#include "workspace/ui/uMain.h"

#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"
#include "printing/ui/Printer.h"
#include "printing/ui/uPrintSetup.h"
#include "tests/support/TempHome.h"
#include "workspace/ui/WindowLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

// Each test writes its own print settings into config.xml in a temporary home, then builds the
// options, the main window and the print setup dialog in that order. The system print dialog is
// replaced by a runner that counts its calls and answers as a user would.
class PrintTest : public ::testing::Test {
protected:
    test::TTempHome home;
    TRecordingPresenter rec;
    TScopedPresenter scope{&rec};
    std::unique_ptr<TfrmTwain> window;
    std::unique_ptr<printing::TfrmPrintSetup> setup;
    // The print dialog runner reads these three fields each time it runs, so a test sets accept or
    // copies before triggering a print.
    int dialogsShown = 0;
    bool accept = true;
    int copies = 1;
    QString pdf;

    void Start(const char* print)
    {
        // The attributes passed in become the Print element of the config, which the new options
        // object below is expected to load.
        home.write(QStringLiteral("config.xml"), QByteArray("<XML><Lumivo><Print ") + print + "/></Lumivo></XML>");
        config::Options = new config::TOptions();
        window = std::make_unique<TfrmTwain>(TStartRequest{.NoCamera = true});
        setup = std::make_unique<printing::TfrmPrintSetup>();
        window->LinkWindows({.frmPrintSetup = setup.get()});
        window->FormShow();
        pdf = home.file(QStringLiteral("print.pdf"));
        // The system print dialog, answered as a user would: a PDF file as the printer and a number of copies.
        printing::SetPrintDialogRunner([this](QPrintDialog& dialog) {
            ++dialogsShown;
            // The dialog must work on the shared printer, so the copy count chosen in it reaches
            // the print and is offered again next time.
            EXPECT_EQ(dialog.printer(), &printing::Printer());
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(pdf);
            dialog.printer()->setCopyCount(copies);
            return accept;
        });
    }
    // The shared printer outlives each test, so its output file and copy count are reset; the
    // setup dialog and window are deleted before the options object.
    void TearDown() override
    {
        printing::SetPrintDialogRunner({});
        printing::Printer().setOutputFileName(QString());
        printing::Printer().setCopyCount(1);
        setup.reset();
        window.reset();
        delete config::Options;
        config::Options = nullptr;
    }
    void OpenPicture(int width, int height)
    {
        QImage picture(width, height, QImage::Format_BGR888);
        picture.fill(QColor(20, 40, 200));
        const QString file = home.file(QStringLiteral("P1010001.bmp"));
        ASSERT_TRUE(picture.save(file, "BMP"));
        window->OpenPicture(file);
    }
    // Counts page objects in the written PDF: /Type /Page not followed by s, so the /Pages tree
    // node is not counted. Returns -1 when no file was written.
    int PdfPages() const
    {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return int(QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))));
    }
};

TEST_F(PrintTest, PrintSetupShowsTheStoredSettingsForThePictureAndOkStoresThem)
{
    Start("PrintOptions='32' MarginLeft='12' PrintWidth='100' PrintHeight='50' Aspect='False'");
    EXPECT_FALSE(window->acFilePrintSetup->isEnabled()) << "nothing to set up without a picture";
    OpenPicture(640, 480);
    ASSERT_TRUE(window->acFilePrintSetup->isEnabled());
    window->acFilePrintSetup->trigger();
    ASSERT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->PictureWidth, 640);
    EXPECT_EQ(setup->PictureHeight, 480);
    EXPECT_EQ(setup->cbSelectZoom->currentIndex(), printing::ziCustom);
    EXPECT_EQ(setup->eLeft->text(), QStringLiteral("12"));
    EXPECT_EQ(setup->eWidth->text(), QStringLiteral("100"));
    EXPECT_EQ(setup->eHeight->text(), QStringLiteral("50"));

    // Linking the aspect to the 640 x 480 picture keeps width 100 and sets the height to 100 * 480
    // / 640 = 75.
    setup->cbAspectRatio->click(); // linked to this picture: 100 x 75
    EXPECT_EQ(setup->eHeight->text(), QStringLiteral("75"));
    setup->Button3->click();
    EXPECT_FALSE(setup->isVisible());
    EXPECT_EQ(config::Options->PrintHeight, 75);
    EXPECT_TRUE(config::Options->Aspect);
    EXPECT_EQ(dialogsShown, 0);
}

TEST_F(PrintTest, PrintAsksThePrintDialogAndPrintsOnePagePerCopy)
{
    Start("PrintOptions='72' MarginLeft='10' MarginTop='10'"); // fit, with the name
    // Called directly with no picture open, the print command must not reach the print dialog.
    window->btnPrintClick();
    EXPECT_EQ(dialogsShown, 0) << "no picture, no print";

    OpenPicture(300, 200);
    accept = false;
    window->acFilePrint->trigger();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_FALSE(QFile::exists(pdf)) << "cancelled in the print dialog";

    accept = true;
    copies = 3;
    window->acFilePrint->trigger();
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_TRUE(rec.Messages.empty());
    EXPECT_EQ(PdfPages(), 3) << "three copies are three pages, never nine";
    EXPECT_EQ(printing::Printer().copyCount(), 3) << "the dialog offers the same count next time";
    ASSERT_NE(window->PrintDialog, nullptr);
    EXPECT_TRUE(window->FrontWindows.contains(window->PrintDialog));
}

TEST_F(PrintTest, PrintButtonOfTheSetupDialogPrintsWithWhatItJustStored)
{
    Start("PrintOptions='1'");
    OpenPicture(300, 200);
    window->acFilePrintSetup->trigger();
    setup->eTop->setText(QStringLiteral("400")); // no room left on the page
    // Button1 stores the settings, closes the setup and opens the print dialog. With a 400 top
    // margin the print stops with one error message and writes no PDF.
    setup->Button1->click();
    EXPECT_FALSE(setup->isVisible());
    EXPECT_EQ(dialogsShown, 1);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_TRUE(rec.Messages[0].Text.startsWith(QStringLiteral("Okraje jsou větší než stránka")));
    EXPECT_EQ(rec.Messages[0].Kind, mkError);
    EXPECT_FALSE(QFile::exists(pdf));

    window->acFilePrintSetup->trigger();
    // The 400 comes back when the setup opens again, showing Button1 stored it before printing.
    EXPECT_EQ(setup->eTop->text(), QStringLiteral("400"));
    setup->eTop->setText(QStringLiteral("10"));
    setup->Button1->click();
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_EQ(PdfPages(), 1);
}

} // namespace
} // namespace lumivo::workspace
