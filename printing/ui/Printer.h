#pragma once

#include "printing/core/PrintJob.h"

#include <functional>

class QPrintDialog;
class QPrinter;
class QWidget;

namespace lumivo::printing {

// The program's printer object for the whole run: the print setup dialog sets its orientation, the system
// print dialog its printer, page and copies.
QPrinter& Printer();

// The system print dialog for the program's printer, owned by parent: no page ranges to choose, since every
// page of a print is a copy of the same page.
QPrintDialog* CreatePrintDialog(QWidget* parent);
// Shows the print dialog and waits; true when the user chose to print. Tests replace the way it is shown.
bool RunPrintDialog(QPrintDialog& dialog);
using TPrintDialogRunner = std::function<bool(QPrintDialog& dialog)>;
// Replaces how RunPrintDialog shows the dialog (an empty runner restores the real one); returns the previous one.
TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner runner);

// Prints the job on a printer that is set up (by the system print dialog, or for a PDF file): the copies the
// printer was asked for become pages of their own, one per copy, and the printer itself is told to make a single
// copy of that job, so the copies are never multiplied by the printer as well. The printer's copy count is
// given back afterwards. Raises lumivo::Error with a Czech text when the layout cannot print or the printer
// fails.
TPrintedLayout PrintOnPrinter(QPrinter& printer, TPrintJob job);

// Prints the job into a PDF file at a resolution, on an A4 page whose printable page is the whole sheet, written
// whole or not at all: a file that already exists is replaced only once the new one is complete.
TPrintedLayout PrintToPdfFile(const QString& path, int dpi, bool landscape, const TPrintJob& job);

} // namespace lumivo::printing
