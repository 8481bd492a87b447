// The two pages the print service lays out itself: the cash-movement slip and the test page.

#include "core/device_clock.h"
#include "features/printing/esc_pos.h"
#include "features/printing/print_service.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

QString PrintService::slipTime(const LocalTime &at) {
    return at.toQDateTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

// Puts the tens digit at each tenth column and a dot elsewhere, so 32 columns give
// ".........1.........2.........3..". The second % 10 keeps it to one character a column from 100
// on (column 100 shows 0), so the text is exactly `columns` long.
QString PrintService::ruler(int columns) {
    QString out;
    out.reserve(columns);
    for (int i = 1; i <= columns; ++i)
        out.append(i % 10 == 0 ? QChar(u'0' + (i / 10) % 10) : QChar(u'.'));
    return out;
}

// Slip and drawer kick are independent: each flag adds its own part after the init. A movement
// that only kicks yields the init and the drawer command, with no text and no finish, so the cut
// setting plays no part.
QByteArray PrintService::cashMovementBytes(const LocalPrinter &printer, const CashMovementPrint &movement) {
    EscPos out(EscPos::columnsFor(printer.paper));
    out.init();
    if (movement.printSlip) {
        out.align(u"center")
            .bold()
            .big()
            .line(movement.title.toUpper())
            .big(false)
            .bold(false)
            .align(u"left");
        out.rule(u'=');
        // Two fixed decimals and no digit grouping: 1234.5 in "EUR" prints as "EUR 1234.50".
        out.pair(u"Amount", movement.currency + u' ' + QString::number(movement.amount, 'f', 2));
        out.pair(u"Reason", movement.reason);
        if (movement.note && !movement.note->isEmpty()) out.pair(u"Note", *movement.note);
        if (!movement.reference.isEmpty()) out.pair(u"No.", movement.reference);
        if (movement.by && !movement.by->isEmpty()) out.pair(u"By", *movement.by);
        out.pair(u"At", slipTime(movement.at));
        out.rule(u'=').line().line(u"Signature: ____________________");
    }
    // The movement's own flag decides here; printer.openDrawer, which the test page goes by, is
    // not asked.
    if (movement.kickDrawer) out.drawer();
    if (movement.printSlip) out.finish(printer.cutPaper);
    return out.bytes();
}

QByteArray PrintService::testPage(const LocalPrinter &printer) const {
    // One width serves both the layout and the ruler, so the ruler is as long as a laid-out line.
    const int columns = EscPos::columnsFor(printer.paper);
    EscPos out(columns);
    out.init().align(u"center").big().bold().line(u"TAVRILO").bold(false).big(false);
    out.line(u"*** TEST PRINT ***").align(u"left").rule(u'=');
    out.pair(u"Printer", printer.name);
    out.pair(u"Role", printer.role.label());
    out.pair(u"Transport", printer.transport.label());
    out.pair(u"Paper", printer.paper + u" \u00b7 "_s + QString::number(columns) + u" cols"_s);
    out.pair(u"Where", printer.where());
    out.pair(u"At", slipTime(LocalTime::fromUtc(m_clock.now())));
    out.rule(u'=')
        .line(ruler(columns))
        .align(u"center")
        .line()
        .line(u"If you can read this, the printer works.");
    if (printer.openDrawer) out.drawer();
    out.finish(printer.cutPaper);
    return out.bytes();
}
