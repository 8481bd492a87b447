#pragma once

// What the "Held sales" screen shows of the outbox picture, worked out in one place: one card per
// kitchen round waiting to go up, then one per sale held on the till (newest first), and the
// summary notice above them.

#include "features/outbox/outbox_state.h"
#include "screen_kit/notices/notice_tone.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct OutboxCard {
    enum class Kind { round, sale };

    Kind kind = Kind::sale;
    // The sale's row id, or the round's order id.
    std::int64_t id = 0;
    // "sale-<id>" or "round-<order id>": the same card across pictures.
    QString key{};
    QString title{};

    // A sale: its status tag and tone ("muted", "accent", "success", "warning", "danger").
    QString tag{};
    QString tone{};
    // The ring time, the quoted total and the tries, in that order; tries only when there were any.
    QStringList facts{};
    // A sale the service priced differently, with both totals; empty otherwise.
    QString discrepancy{};
    // A refused sale: its error, or the till's own sentence.
    bool rejected = false;
    QString rejection{};
    // A sale: why it waits, when something else goes first; empty otherwise.
    QString waits{};

    // A round: "Table 7" or "Order #42", its text, and whether the service refused it (its text is
    // then the service's error, in the warning tone, and "Drop" and "Send anyway" are offered).
    QString roundName{};
    QString text{};
    bool refused = false;
    // "Drop the round on Table 7?"
    QString dropTitle{};

    bool operator==(const OutboxCard &) const = default;
};

struct OutboxSummary {
    NoticeTone tone = NoticeTone::success;
    QString text{};

    bool operator==(const OutboxSummary &) const = default;
};

inline const QString outboxRoundWaitingText =
    QStringLiteral("The kitchen has it. The bill goes up with the next sync.");
// Said on a refused round whose table's payment waits to go up: it does not wait for the round.
inline const QString outboxPaymentGoesText = QStringLiteral("The table's payment goes up without it.");
// Said on a payment that waits for its table's round to go up first.
QString outboxPaymentWaitsText(const QString &roundName);
inline const QString outboxRefusedText = QStringLiteral("The server would not take this sale.");

// "07/03 09:05 PM": day and month, then the hour on a 12-hour clock, whatever the locale.
QString outboxRingTimeText(const QDateTime &local);
// The "total" of stored JSON text when that is a number (a numeric text is not); else 0.
double outboxStoredTotal(const QString &json);

OutboxCard outboxSaleCard(const OutboxOrder &row);
OutboxCard outboxRoundCard(const PendingRound &round);
// The rounds in their order, then the sales in theirs.
std::vector<OutboxCard> outboxCardsOf(const OutboxState &state);
// Attention wins over pending; with neither, the last pass's sentence or "All sent.".
OutboxSummary outboxSummaryOf(const OutboxState &state);
// Why the last pass stopped with sales still waiting (no connection, nobody signed in); empty when
// it did not stop or nothing waits. The summary counts what waits and would not say why.
QString outboxStoppedText(const OutboxState &state);
