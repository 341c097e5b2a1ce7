#include "printing/ui/Printer.h"

#include "platform/core/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <memory>

namespace lumivo::printing {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("lumivo::printing", text); }

TPrintDialogRunner& DialogRunner()
{
    static TPrintDialogRunner runner;
    return runner;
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
    // The job goes to a file of its own beside the target, which takes the target's place when it is complete.
    QTemporaryFile part(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open())
        throw Error(Tr("Soubor %1 nelze zapsat: %2").arg(QDir::toNativeSeparators(path), part.errorString()));
    part.close();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.fileName());
    printer.setResolution(dpi);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setCopyCount(job.Copies);
    const TPrintedLayout layout = PrintOnPrinter(printer, job);

    if (QFileInfo(part.fileName()).size() == 0)
        throw Error(Tr("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(path)));
    QFile::remove(path);
    if (!QFile::rename(part.fileName(), path))
        throw Error(Tr("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(path)));
    part.setAutoRemove(false);
    // The temporary file was private to its owner; the print is an ordinary file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return layout;
}

} // namespace lumivo::printing
