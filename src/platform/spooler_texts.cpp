/*
 * Supplies the fixed English wording about the print system as plain functions without state. One
 * text takes a value, the name of a missing printer; the others are constant.
 */
#include "platform/spooler_texts.h"

using namespace Qt::StringLiterals;

namespace spooler_texts {

QString transportLabel() { return u"USB (this computer)"_s; }

QString pausedStatus() { return u"Paused in the print system \u2014 jobs are waiting"_s; }

QString noPrinterName() {
    return u"This row does not say which printer of this computer to use yet \u2014 pick one under Printers."_s;
}

// The name is joined in by concatenation rather than through arg(), so a printer name that holds
// "%1" is shown just as it is.
QString noSuchPrinter(const QString &name) {
    return u"This computer has no printer called \""_s + name +
           u"\" any more. Pick it again under Printers."_s;
}

QString jobWouldNotStart() {
    return u"The print system would not start the print job. Check the printer in this computer's printer "
           u"settings."_s;
}

QString pageWouldNotStart() { return u"The print system would not start the page."_s; }

QString queueChoiceTitle() { return u"Which printer of this computer"_s; }

QString noPrinterInstalled() {
    return u"This computer has no printer installed yet. Install it in this computer's printer settings, "
           u"with the maker's own driver or as a raw printer, then come back \u2014 installing a printer "
           u"is the print system's job, not the till's."_s;
}

} // namespace spooler_texts
