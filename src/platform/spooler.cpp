/*
 * Titles print jobs and creates the CUPS-backed spooler.
 */
#include "platform/spooler.h"

#include "platform/cups_spooler.h"

using namespace Qt::StringLiterals;

QString Spooler::jobTitle(int index, int copies) {
    const QString title = u"Tavrilo receipt"_s;
    // A single copy carries no number; copy 2 of 3 becomes "Tavrilo receipt 2/3".
    if (copies < 2) return title;
    return title + u' ' + QString::number(index) + u'/' + QString::number(copies);
}

std::shared_ptr<Spooler> buildSystemSpooler() { return std::make_shared<CupsSpooler>(); }
