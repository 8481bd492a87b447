/*
 * Turns the outbox state into the cards and sentences of the screen, keeping nothing between
 * calls. Each round and each sale is first made into a card by itself; `outboxCardsOf` then adds
 * the sentences that tie a payment to its table's round, which need both lists. The summary and
 * the stopped text are worked out separately from the same state.
 */
#include "features/outbox/outbox_cards.h"

#include <algorithm>

#include "core/money.h"
#include "features/outbox/sync_json.h"

#include <QLocale>

namespace {
// There is no `default`, so a compiler can warn when a new status lacks a tag. The empty result
// after the switch serves a value outside the enumerators. `saleToneOf` follows the same pattern
// and needs the same additions.
QString saleTagOf(OutboxStatus status) {
    switch (status) {
    case OutboxStatus::pending:
        return QStringLiteral("Waiting");
    case OutboxStatus::syncing:
        return QStringLiteral("Sending…");
    case OutboxStatus::synced:
        return QStringLiteral("Sent");
    case OutboxStatus::discrepancy:
        return QStringLiteral("Priced differently");
    case OutboxStatus::rejected:
        return QStringLiteral("Needs a manager");
    }
    return {};
}

QString saleToneOf(OutboxStatus status) {
    switch (status) {
    case OutboxStatus::pending:
        return QStringLiteral("muted");
    case OutboxStatus::syncing:
        return QStringLiteral("accent");
    case OutboxStatus::synced:
        return QStringLiteral("success");
    case OutboxStatus::discrepancy:
        return QStringLiteral("warning");
    case OutboxStatus::rejected:
        return QStringLiteral("danger");
    }
    return {};
}

// The ring time on the till's clock: a time kept as local keeps its own offset.
QDateTime outboxLocalRingTime(const StoredDateTime &rungAt) {
    const LocalTime local = rungAt.local().value_or(LocalTime::fromUtc(rungAt.instant()));
    return local.toQDateTime();
}

// A missing table number and an empty one are treated alike: both fall back to the order id, as in
// "Order #42".
QString outboxRoundNameOf(const PendingRound &round) {
    const QString table = round.tableNumber.value_or(QString());
    if (!table.isEmpty()) return QStringLiteral("Table ") + table;
    return QStringLiteral("Order #") + QString::number(round.orderId);
}
} // namespace

// In the format `MM` is the month and `mm` the minutes, and `AP` is what turns `hh` into a 12-hour
// clock. The C locale keeps the AM/PM marks from changing with the till's language.
QString outboxRingTimeText(const QDateTime &local) {
    return QLocale::c().toString(local, QStringLiteral("dd/MM hh:mm AP"));
}

// Text that is no object, a total that is no number and a number `Money::isAmount` turns down all
// give 0, so callers can't tell these from a real total of zero: {"total": 12.5} gives 12.5,
// {"total": "12.5"} gives 0.
double outboxStoredTotal(const QString &json) {
    const auto object = sync_json::storedObject(json);
    if (!object) return 0;
    const auto &total = sync_json::at(*object, "total");
    if (!total.is_number()) return 0;
    const double value = total.get<double>();
    return Money::isAmount(value) ? value : 0;
}

// The service's order number is the title once there is a non-empty one; until then the local
// reference is, which is what the printed receipt carries.
OutboxCard outboxSaleCard(const OutboxOrder &row) {
    const OutboxStatus status = outboxStatusFrom(row.status);
    const double quoted = outboxStoredTotal(row.quotedTotals);
    OutboxCard card{.kind = OutboxCard::Kind::sale,
                    .id = row.id,
                    .key = QStringLiteral("sale-") + QString::number(row.id),
                    .title = row.orderNo && !row.orderNo->isEmpty() ? *row.orderNo : row.localRef,
                    .tag = saleTagOf(status),
                    .tone = saleToneOf(status)};
    card.facts = {outboxRingTimeText(outboxLocalRingTime(row.rungAt)), Money::format(quoted)};
    // No attempt adds no fact, 1 gives "1 try" and 3 gives "3 tries".
    if (row.attempts > 0)
        card.facts.append(QString::number(row.attempts) +
                          (row.attempts == 1 ? QStringLiteral(" try") : QStringLiteral(" tries")));
    // Both totals are needed for the sentence; without the server's, only the tag and tone show
    // the difference.
    if (status == OutboxStatus::discrepancy && row.serverTotals)
        card.discrepancy = QStringLiteral("The receipt said ") + Money::format(quoted) +
                           QStringLiteral("; the server priced it at ") +
                           Money::format(outboxStoredTotal(*row.serverTotals)) +
                           QStringLiteral(". The sale stands at the server's figure — correct it from the "
                                          "Orders panel.");
    // An empty stored error counts as none, so a rejected sale always has a sentence to show.
    if (status == OutboxStatus::rejected) {
        card.rejected = true;
        card.rejection = row.lastError && !row.lastError->isEmpty() ? *row.lastError : outboxRefusedText;
    }
    return card;
}

// Whether `pushError` is set decides refusal, not what it says. The "round-" prefix keeps the key
// apart from that of a sale whose row id happens to equal the order id.
OutboxCard outboxRoundCard(const PendingRound &round) {
    const QString name = outboxRoundNameOf(round);
    const bool refused = round.pushError.has_value();
    return {.kind = OutboxCard::Kind::round,
            .id = round.orderId,
            .key = QStringLiteral("round-") + QString::number(round.orderId),
            .title = name + QStringLiteral(" — another round"),
            .roundName = name,
            .text = refused ? *round.pushError : outboxRoundWaitingText,
            .refused = refused,
            .dropTitle = QStringLiteral("Drop the round on ") + name + u'?'};
}

QString outboxPaymentWaitsText(const QString &roundName) {
    return QStringLiteral("Waits for the round on ") + roundName + QStringLiteral(" to go up first.");
}

std::vector<OutboxCard> outboxCardsOf(const OutboxState &state) {
    std::vector<OutboxCard> cards;
    cards.reserve(state.rounds.size() + state.held.size());
    // `settlesOrderId` is optional, and an empty one equals no order id, so a sale that settles no
    // order never matches. Sales already sent, priced differently or rejected don't count as
    // paying.
    const auto paying = [&](const PendingRound &round, const OutboxOrder &row) {
        const OutboxStatus status = outboxStatusFrom(row.status);
        return row.settlesOrderId == round.orderId &&
               (status == OutboxStatus::pending || status == OutboxStatus::syncing);
    };
    // The table's payment goes up after its rounds while they may still go; a refused round does
    // not hold it back. Either way both cards say so.
    for (const PendingRound &round : state.rounds) {
        OutboxCard card = outboxRoundCard(round);
        const bool paymentWaits =
            std::ranges::any_of(state.held, [&](const OutboxOrder &row) { return paying(round, row); });
        // Only a refused round gets this addition, after the service's own error; a round still
        // waiting keeps its plain text.
        if (card.refused && paymentWaits) card.text += u' ' + outboxPaymentGoesText;
        cards.push_back(std::move(card));
    }
    for (const OutboxOrder &row : state.held) {
        OutboxCard card = outboxSaleCard(row);
        // Narrower than `paying`: a payment being sent is no longer waiting, and a refused round
        // holds nothing back. With a round for Table 7 queued, its pending payment says it waits
        // for Table 7; once that round is refused, the payment's card says nothing and the round's
        // card gets the extra sentence.
        const auto behind = std::ranges::find_if(state.rounds, [&](const PendingRound &round) {
            return !round.pushError && outboxStatusFrom(row.status) == OutboxStatus::pending &&
                   paying(round, row);
        });
        if (behind != state.rounds.end()) card.waits = outboxPaymentWaitsText(outboxRoundNameOf(*behind));
        cards.push_back(std::move(card));
    }
    return cards;
}

// The first case that applies is the only one told: with 2 sales needing attention and 5 pending,
// the text speaks of the 2. The last pass's sentence appears only when both counts are zero.
OutboxSummary outboxSummaryOf(const OutboxState &state) {
    if (const int attention = state.needsAttention(); attention > 0)
        return {.tone = NoticeTone::warning,
                .text = QString::number(attention) +
                        (attention == 1 ? QStringLiteral(" sale needs") : QStringLiteral(" sales need")) +
                        QStringLiteral(" a look. Nothing is lost — they are all still here.")};
    if (const int pending = state.pending(); pending > 0)
        return {.tone = NoticeTone::info,
                .text = QString::number(pending) +
                        QStringLiteral(" waiting to go up. The day cannot be closed until they do.")};
    return {.tone = NoticeTone::success,
            .text = state.lastReport ? state.lastReport->sentence() : QStringLiteral("All sent.")};
}

// While a pass runs, the reason kept from the previous one is held back, since it may no longer
// apply. `lastReport` is tested before its `reason` is read, so the order of the conditions
// matters.
QString outboxStoppedText(const OutboxState &state) {
    if (state.syncing || !state.lastReport || !state.lastReport->reason || state.pending() == 0) return {};
    return *state.lastReport->reason;
}
