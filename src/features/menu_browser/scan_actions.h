#pragma once

// What a scanned code or a submitted search does: finds the product it names on the menu and adds
// it to the cart (at once, or through the options sheet), or tells the cashier why nothing was
// added. Both run on the registry of the till that received them; `context` is an item of the
// till's window, over which the options sheet opens.

#include "core/registry.h"
#include "screen_kit/widgets/wedge_buffer.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QQuickItem;

namespace scan_text {
inline QString notOnMenu(const QString &code) {
    return QStringLiteral("Nothing on this menu carries ") + code + QStringLiteral(".");
}
inline QString matchesNothing(const QString &text) {
    return QStringLiteral("Nothing on this menu matches \"") + text + QStringLiteral("\".");
}
inline QString matchesSeveral(const QString &text) {
    return QStringLiteral("More than one product matches \"") + text +
           QStringLiteral("\" — tap the one you want.");
}
} // namespace scan_text

// A code from a scanner: its product added, or a warning when the menu has none (from a wedge only
// for a code that looks like a barcode, since fast typing of a short word is no scan).
QCoro::Task<> onScan(QQuickItem *context, Registry &registry, QString code, ScanSource source);

// The browser's search submitted: the product its text names by barcode or code, else the one
// product the browser shows for it; a warning when it shows none or several.
QCoro::Task<> onSearchSubmitted(QQuickItem *context, Registry &registry, QString text);
