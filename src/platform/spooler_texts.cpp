#include "platform/spooler_texts.h"

using namespace Qt::StringLiterals;

namespace spooler_texts {

QString transportLabel() { return u"USB (this computer)"_s; }

QString pausedStatus() { return u"Paused in the print system \u2014 jobs are waiting"_s; }

QString noPrinterName() {
    return u"This row does not say which Windows printer to use yet \u2014 pick one under Printers."_s;
}

QString noSuchPrinter(const QString &name) {
    return u"This computer has no printer called \""_s + name +
           u"\" any more. Pick it again under Printers."_s;
}

QString jobWouldNotStart() {
    return u"The print system would not start the print job. Check the printer in this computer's printer "
           u"settings."_s;
}

QString pageWouldNotStart() { return u"Windows would not start the page."_s; }

QString queueChoiceTitle() { return u"Which Windows printer"_s; }

QString noPrinterInstalled() {
    return u"Windows has no printer installed on this PC yet. Install it with the maker's own 64-bit driver, "
           u"or "
           u"with Windows' \"Generic / Text Only\" driver, then come back \u2014 installing a printer is "
           u"Windows' "
           u"job, not the till's."_s;
}

} // namespace spooler_texts
