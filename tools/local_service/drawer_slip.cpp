#include "local_service/drawer_slip.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace local_service {

namespace {

QByteArray ascii(const QString &text) {
    QByteArray out;
    for (const QChar c : text)
        if (c.unicode() >= 32 && c.unicode() <= 126) out.append(char(c.unicode()));
    return out;
}

QString amount(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

} // namespace

QByteArray drawerSlipBytes(const ShiftRecord &shift, const QString &branchName, const QString &paper,
                           bool cut) {
    const int width = paper == QLatin1String("58mm") ? 32 : paper == QLatin1String("a4") ? 80 : 48;
    QByteArray out("\x1b@\x1b\x61\x01", 5);
    const auto line = [&](const QString &text) { out += ascii(text).left(width) + '\n'; };
    const auto pair = [&](const QString &left, const QString &right) {
        line(left + QString(std::max<qsizetype>(width - left.size() - right.size(), 1), QLatin1Char(' ')) +
             right);
    };

    out += "\x1b\x45\x01";
    line(QStringLiteral("DRAWER DECLARATION"));
    out += "\x1b\x45\x00";
    line(branchName);
    out += "\x1b\x61\x00";
    line(QString(width, QLatin1Char('=')));
    pair(QStringLiteral("Drawer"), QStringLiteral("#%1").arg(shift.id));
    pair(QStringLiteral("Opened"), shift.openedAt);
    if (shift.openedBy) pair(QStringLiteral("Opened by"), *shift.openedBy);
    pair(QStringLiteral("Closed"), shift.closedAt.value_or(QStringLiteral("still open")));
    pair(QStringLiteral("Opening float"), amount(shift.openingFloat));
    // No sales reach this service, so the drawer should hold its float.
    pair(QStringLiteral("Expected"), amount(shift.openingFloat));
    if (shift.countedCash) {
        pair(QStringLiteral("Counted"), amount(*shift.countedCash));
        pair(QStringLiteral("Difference"), amount(*shift.countedCash - shift.openingFloat));
    }
    line(QString(width, QLatin1Char('=')));
    out += "\x1b\x61\x01";
    line(QStringLiteral("Printed by the local service"));
    out += cut ? QByteArray("\x1b\x64\x03\x1d\x56\x42\x00", 7) : QByteArray("\x1b\x64\x04", 3);
    return out;
}

} // namespace local_service
