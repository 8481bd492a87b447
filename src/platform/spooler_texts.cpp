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

} // namespace spooler_texts
