/*
 * Turns a paid sale into the row the outbox stores. The cart's payload is completed first, then
 * handed to the store with the quoted totals and a callback that builds the printed reference once
 * the store supplies a serial. The serial's day group and the date inside the reference both come
 * from the ring time through `dayTag`, so they agree.
 */
#include "features/outbox/offline_sale.h"

#include "features/outbox/order_ledger.h"

#include "core/client_uuid.h"
#include "core/money.h"

#include <chrono>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The offset is added before the cut to whole days, so the date is the till's and not the UTC one:
// 22:30 UTC at +7200 seconds is 00:30 on the next day.
std::chrono::year_month_day localDate(LocalTime time) {
    using namespace std::chrono;
    const auto local = microseconds(time.instant().microsecondsSinceEpoch()) + seconds(time.offsetSeconds());
    return year_month_day(floor<days>(sys_time<microseconds>(local)));
}

QString twoDigits(int value) { return u"%1"_s.arg(value, 2, 10, QLatin1Char('0')); }

// Upper-case letters and digits of the name, padded with "X" to 2 and cut to 4.
QString prefixOf(const QString &terminalName) {
    // Only A-Z and 0-9 pass, so accented letters, spaces and dashes drop out: "Front till 2" gives
    // "FRON", "7" gives "7X", and a name with nothing usable gives "XX".
    QString prefix;
    for (const QChar c : terminalName.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) prefix += c;
    while (prefix.size() < 2)
        prefix += u'X';
    return prefix.left(4);
}

// `tendered` is written only when the cash handed over exceeds the amount: 20 given for 18.50 is
// stored, exact cash is not. The sale has a single reference, repeated on each payment that is
// neither cash nor card.
Json paymentOf(const SaleToTake &sale, const QString &method, double amount) {
    Json payment{{"method", method.toStdString()}, {"amount", Money::round(amount)}};
    if (method == u"cash" && sale.cashTendered && *sale.cashTendered > amount)
        payment["tendered"] = Money::round(*sale.cashTendered);
    if (const auto account = sale.paymentAccounts.find(method); account != sale.paymentAccounts.end())
        payment["payment_account_id"] = account->second;
    if (sale.paymentReference && method != u"cash" && method != u"card")
        payment["reference"] = sale.paymentReference->toStdString();
    return payment;
}

} // namespace

QuotedTotals QuotedTotals::of(const Quote &quote) {
    return {.itemsTotal = quote.itemsTotal,
            .discountAmount = quote.discountAmount,
            .taxAmount = quote.taxTotal,
            .total = quote.total};
}

Json QuotedTotals::toJson() const {
    return Json{{"items_total", Money::round(itemsTotal)},
                {"discount_amount", Money::round(discountAmount)},
                {"tax_amount", Money::round(taxAmount)},
                {"total", Money::round(total)}};
}

Json OfflineSale::payloadOf(const SaleToTake &sale) {
    Json payload = sale.cart.toPayload(sale.branchId);
    // What the till knew of the order it pays, for the pass to tell its own lines from another
    // till's change; it stays on the till.
    if (sale.settlesOrderId) payload[seenLinesKey] = seenRecordOf(seenByCart(sale.cart));
    if (sale.shiftClientUuid) payload["shift_client_uuid"] = sale.shiftClientUuid->toStdString();
    // In place when the cart already wrote a charge: the key keeps its position.
    if (sale.cart.orderType == u"delivery") payload["delivery_charge"] = Money::round(sale.deliveryCharge);
    // Made an array up front, so a sale without payments stores `[]` and not null.
    Json payments = Json::array();
    for (const auto &[method, amount] : sale.payments)
        payments.push_back(paymentOf(sale, method, amount));
    payload["payments"] = std::move(payments);
    return payload;
}

// `sale` is taken by value: the coroutine keeps its own copy while it waits for the store.
QCoro::Task<HeldSale> OfflineSale::take(SaleToTake sale) {
    Json payload = payloadOf(sale);
    auto holding = m_store.holdNumberedSale(
        {.branchId = sale.branchId,
         .clientUuid = sale.clientUuid,
         .payload = std::move(payload),
         .quotedTotals = sale.quoted.toJson(),
         .rungAt = sale.rungAt,
         .settlesHoldUuid = sale.settlesHoldUuid,
         .settlesOrderId = sale.settlesOrderId,
         .dayTag = dayTag(sale.rungAt),
         .reference = [name = sale.terminalName, time = sale.rungAt](std::int64_t serial) {
             return localRef(name, time, serial);
         }});
    // This local hides the static method of the same name from here on; the lambda above still
    // calls the method.
    QString localRef = co_await holding;
    co_return HeldSale{std::move(localRef)};
}

QString OfflineSale::dayTag(LocalTime time) {
    const auto date = localDate(time);
    return twoDigits(int(date.year()) % 100) + twoDigits(int(unsigned(date.month()))) +
           twoDigits(int(unsigned(date.day())));
}

// Four digits is a minimum width, not a limit: serial 7 prints as "0007" and 12345 prints in full.
QString OfflineSale::localRef(const QString &terminalName, LocalTime time, std::int64_t serial) {
    return prefixOf(terminalName) + u'-' + dayTag(time) + u'-' + u"%1"_s.arg(serial, 4, 10, QLatin1Char('0'));
}

QCoro::Task<std::int64_t> OfflineSale::takeSerial(LocalTime time) {
    auto taking = m_store.takeSerial(dayTag(time));
    co_return co_await taking;
}

// The leading `::` picks the free function; without it the method would call itself without end.
QString OfflineSale::newUuid() { return ::newUuid(); }
