/*
 * Checks PrintOnPrinter against a PDF QPrinter that logs copyCount at every newPage. The printer's
 * own copy count, not the job's Copies, sets how many pages are drawn. While printing, the printer
 * is set to one copy at each page break, and afterwards it shows the count it had before. A
 * printer that cannot start raises an Error and keeps its count.
 */
#include "printing/ui/Printer.h"

#include "platform/core/Error.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lumivo::printing {
namespace {

// A PDF printer that notes the copy count the printer itself is asked for at every new page.
class TRecordingPrinter : public QPrinter {
public:
    explicit TRecordingPrinter(const QString& file)
    {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(file);
        setResolution(150);
    }
    bool newPage() override
    {
        // The count is recorded before the base call, so it shows the value in force when the page
        // break is requested.
        CopiesAtNewPage.push_back(copyCount());
        return QPrinter::newPage();
    }
    std::vector<int> CopiesAtNewPage;
};

TPrintJob BlueJob()
{
    TPrintJob job;
    job.Picture = QImage(64, 48, QImage::Format_BGR888);
    job.Picture.fill(Qt::blue);
    job.Settings.Options = {config::PrintFitToPage};
    return job;
}

// Counts page objects in the written PDF, leaving out the /Pages tree node.
int PdfPages(const QString& file)
{
    QFile pdf(file);
    EXPECT_TRUE(pdf.open(QIODevice::ReadOnly));
    return int(QString::fromLatin1(pdf.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))));
}

TEST(PrintOnPrinter, CopiesOfTheDialogArePagesAndThePrinterMakesOne)
{
    test::TTempHome home;
    struct Case {
        int Asked;
        int Pages;
    };
    for (Case c : {Case{1, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.Asked);
        const QString file = home.file(QStringLiteral("copies%1.pdf").arg(c.Asked));
        TRecordingPrinter printer(file);
        printer.setCopyCount(c.Asked);
        TPrintJob job = BlueJob();
        // A job count that differs from the printer's shows which of the two decides the page
        // count.
        job.Copies = 7; // the printer's count is the one that holds
        const TPrintedLayout layout = PrintOnPrinter(printer, job);
        EXPECT_EQ(layout.Pages, c.Pages);
        // newPage is called only between pages, so n pages give n - 1 entries, each showing the
        // printer set to one copy.
        EXPECT_EQ(printer.CopiesAtNewPage, std::vector<int>(size_t(c.Pages - 1), 1));
        EXPECT_EQ(printer.copyCount(), c.Asked) << "the dialog shows the count the user chose next time";
        EXPECT_EQ(PdfPages(file), c.Pages);
    }
}

TEST(PrintOnPrinter, PrinterThatCannotStartIsAnErrorAndKeepsTheCount)
{
    test::TTempHome home;
    // The folder does not exist, so the PDF file cannot be opened and printing cannot begin.
    TRecordingPrinter printer(home.file(QStringLiteral("no/such/folder/out.pdf")));
    printer.setCopyCount(2);
    try {
        PrintOnPrinter(printer, BlueJob());
        ADD_FAILURE() << "printed";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Tisk se nepodařilo zahájit."));
    }
    // The count set before the failed attempt is unchanged.
    EXPECT_EQ(printer.copyCount(), 2);
}

} // namespace
} // namespace lumivo::printing
