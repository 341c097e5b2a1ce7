#include "printing/ui/Printer.h"

#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <memory>

namespace lumivo::printing {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("lumivo::printing", text); }

TPrintDialogRunner& DialogRunner()
{
    static TPrintDialogRunner runner;
    return runner;
}

// Whether the file ends with the end marker every complete PDF has in its last bytes.
bool EndsAsPdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    file.seek(std::max<qint64>(0, file.size() - 32));
    return file.readAll().contains("%%EOF");
}

} // namespace

QPrintDialog* CreatePrintDialog(QWidget* parent)
{
    auto* dialog = new QPrintDialog(&Printer(), parent);
    dialog->setObjectName(QStringLiteral("PrintDialog"));
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog;
}

bool RunPrintDialog(QPrintDialog& dialog)
{
    if (DialogRunner())
        return DialogRunner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner runner)
{
    TPrintDialogRunner previous = std::move(DialogRunner());
    DialogRunner() = std::move(runner);
    return previous;
}

QPrinter& Printer()
{
    static std::unique_ptr<QPrinter> printer;
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Freed while the application and its printing plug-in still exist, not after them.
        qAddPostRoutine([] { printer.reset(); });
    }
    return *printer;
}

TPrintedLayout PrintOnPrinter(QPrinter& printer, TPrintJob job)
{
    const int asked = printer.copyCount();
    job.Copies = CopiesInRange(asked);
    printer.setCopyCount(1);
    TPrintedLayout layout;
    try {
        layout = PrintPicture(printer, job);
    } catch (...) {
        printer.setCopyCount(asked);
        throw;
    }
    printer.setCopyCount(asked);
    if (printer.printerState() == QPrinter::Error)
        throw Error(Tr("Tiskárna ohlásila chybu, tisk se nepodařil."));
    if (printer.printerState() == QPrinter::Aborted)
        throw Error(Tr("Tisk byl přerušen."));
    return layout;
}

TPrintedLayout PrintToPdfFile(const QString& path, int dpi, bool landscape, const TPrintJob& job)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw Error(Tr("Složka pro soubor %1 neexistuje.").arg(QDir::toNativeSeparators(path)));
    // The job goes to a file of its own beside the target, which takes the target's place only when it is
    // complete and on disk; until then the old file stays as it was.
    platform::TFileReplacement part(path);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.TemporaryPath());
    printer.setResolution(dpi);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setCopyCount(job.Copies);
    const TPrintedLayout layout = PrintOnPrinter(printer, job);

    // The printer does not report a write that failed part way: a PDF without its end marker is cut short.
    if (!EndsAsPdf(part.TemporaryPath()))
        throw Error(Tr("Soubor %1 nelze zapsat: %2").arg(QDir::toNativeSeparators(path), Tr("zápis se nedokončil.")));
    part.Commit();
    return layout;
}

} // namespace lumivo::printing
