#include "local_service/drawer_slip.h"

#include "local_service/escpos_bytes.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace local_service {

namespace {

QString slipAmount(const Json &value) {
    const double number = value.is_number() ? value.get<double>() : 0.0;
    const double rounded = std::round(number * 100.0) / 100.0;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

// A moment kept as UTC ISO-8601 text, printed as the till prints its own slip's: local time,
// "2026-12-16 11:11 AM". Text that does not read as a time is printed as it is.
QString slipMoment(const QString &kept) {
    const QDateTime at = QDateTime::fromString(kept, Qt::ISODateWithMs);
    if (!at.isValid()) return kept;
    return QLocale::c().toString(at.toLocalTime(), QStringLiteral("yyyy-MM-dd hh:mm AP"));
}

} // namespace

QByteArray drawerSlipBytes(const ShiftRecord &shift, const Json &figures, const QString &branchName,
                           const QString &paper, bool cut) {
    const int width = paper == QLatin1String("58mm") ? 32 : paper == QLatin1String("a4") ? 80 : 48;
    QByteArray out = escpos::reset() + escpos::align(1);
    const auto line = [&](const QString &text) { out += escpos::ascii(text).left(width) + '\n'; };
    const auto pair = [&](const QString &left, const QString &right) {
        line(left + QString(std::max<qsizetype>(width - left.size() - right.size(), 1), QLatin1Char(' ')) +
             right);
    };
    const auto figure = [&](const char *key) { return figures.value(key, Json()); };

    out += escpos::bold(true);
    line(QStringLiteral("DRAWER DECLARATION"));
    out += escpos::bold(false);
    line(branchName);
    out += escpos::align(0);
    line(QString(width, QLatin1Char('=')));
    pair(QStringLiteral("Drawer"), QStringLiteral("#%1").arg(shift.id));
    pair(QStringLiteral("Opened"), slipMoment(shift.openedAt));
    if (shift.openedBy) pair(QStringLiteral("Opened by"), *shift.openedBy);
    pair(QStringLiteral("Closed"),
         shift.closedAt ? slipMoment(*shift.closedAt) : QStringLiteral("still open"));
    pair(QStringLiteral("Opening float"), slipAmount(Json(shift.openingFloat)));
    pair(QStringLiteral("Cash taken"), slipAmount(figure("cash_sales")));
    // Every way cash came in or went out of the drawer, in the till's own slip's order and with
    // money out as minus, so that the rows from the float down add up to the expected cash.
    struct Flow {
        const char *key;
        const char *label;
        double sign;
    };
    for (const Flow &flow :
         {Flow{"cash_refunds", "Cash refunded", -1}, Flow{"cash_receipts", "Paid in on account", 1},
          Flow{"cash_paid_out", "Paid out (expenses)", -1},
          Flow{"cash_to_suppliers", "Paid to suppliers", -1}, Flow{"cash_to_staff", "Paid to staff", -1},
          Flow{"cash_banked", "Banked", -1}, Flow{"cash_in_total", "Cash in", 1},
          Flow{"cash_out_total", "Cash out", -1}})
        if (const Json amount = figure(flow.key); amount.is_number() && amount.get<double>() > 0)
            pair(QString::fromLatin1(flow.label), slipAmount(Json(flow.sign * amount.get<double>())));
    pair(QStringLiteral("Expected"), slipAmount(figure("expected_cash")));
    if (figure("counted_cash").is_number()) {
        pair(QStringLiteral("Counted"), slipAmount(figure("counted_cash")));
        pair(QStringLiteral("Difference"), slipAmount(figure("cash_variance")));
    }
    line(QString(width, QLatin1Char('=')));
    out += escpos::align(1);
    line(QStringLiteral("Printed by the local service"));
    out += cut ? escpos::feedAndCut() : escpos::feed(4);
    return out;
}

} // namespace local_service
