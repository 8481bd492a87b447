#pragma once

// Every sentence and label about the computer's print system, in one table. The till's printing
// was first written for the Windows spooler; on this platform the spooler is the print system of
// the computer (CUPS), so the texts that named Windows speak of it instead. The stored transport
// word stays "usb".

#include <QString>

namespace spooler_texts {

// The "usb" transport's label, on screens and the test page.
QString transportLabel();
// The paused printer's state.
QString pausedStatus();
// A "usb" printer row without a printer name.
QString noPrinterName();
// The print system has no printer of that name.
QString noSuchPrinter(const QString &name);
// The print system refused to start a job.
QString jobWouldNotStart();
// The job was made but would not take its document.
QString pageWouldNotStart();
// The printer form's section of the spooler's printers, and its notice while there is none.
QString queueChoiceTitle();
QString noPrinterInstalled();

} // namespace spooler_texts
