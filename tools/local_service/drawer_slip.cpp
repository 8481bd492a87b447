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
    for (const auto &[key, label] :
         {std::pair("cash_refunds", "Cash refunded"), std::pair("cash_in_total", "Cash in"),
          std::pair("cash_out_total", "Cash out"), std::pair("cash_paid_out", "Paid out (expenses)")})
        if (figure(key).is_number() && figure(key).get<double>() > 0)
            pair(QString::fromLatin1(label), slipAmount(figure(key)));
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
