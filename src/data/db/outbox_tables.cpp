#include "data/db/outbox_tables.h"

#include <array>

using namespace Qt::StringLiterals;

// ---- OutboxStatus -------------------------------------------------------------------------------

namespace {
constexpr std::array<std::pair<OutboxStatus, const char *>, 5> outboxStatusNames{{
    {OutboxStatus::pending, "pending"},
    {OutboxStatus::syncing, "syncing"},
    {OutboxStatus::synced, "synced"},
    {OutboxStatus::discrepancy, "discrepancy"},
    {OutboxStatus::rejected, "rejected"},
}};
} // namespace

OutboxStatus outboxStatusFrom(QStringView name) {
    for (const auto &[status, text] : outboxStatusNames)
        if (name == QLatin1StringView(text)) return status;
    return OutboxStatus::pending;
}

QString outboxStatusName(OutboxStatus status) {
    for (const auto &[s, text] : outboxStatusNames)
        if (s == status) return QString::fromLatin1(text);
    return u"pending"_s;
}

QString toText(OutboxStatus status) { return u"OutboxStatus."_s + outboxStatusName(status); }

OutboxOrdersCompanion OutboxOrdersCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                    StoredDateTime rungAt, QString payload,
                                                    QString quotedTotals, QString localRef,
                                                    StoredDateTime createdAt) {
    OutboxOrdersCompanion c;
    c.clientUuid = std::move(clientUuid);
    c.branchId = branchId;
    c.rungAt = rungAt;
    c.payload = std::move(payload);
    c.quotedTotals = std::move(quotedTotals);
    c.localRef = std::move(localRef);
    c.createdAt = createdAt;
    return c;
}

LocalHoldsCompanion LocalHoldsCompanion::insert(QString clientUuid, std::int64_t branchId, QString orderType,
                                                StoredDateTime heldAt, QString payload, QString quotedTotals,
                                                QString localRef, StoredDateTime createdAt) {
    LocalHoldsCompanion c;
    c.clientUuid = std::move(clientUuid);
    c.branchId = branchId;
    c.orderType = std::move(orderType);
    c.heldAt = heldAt;
    c.payload = std::move(payload);
    c.quotedTotals = std::move(quotedTotals);
    c.localRef = std::move(localRef);
    c.createdAt = createdAt;
    return c;
}

ServerHoldsCompanion ServerHoldsCompanion::insert(std::int64_t branchId, QString payload,
                                                  StoredDateTime seenAt) {
    ServerHoldsCompanion c;
    c.branchId = branchId;
    c.payload = std::move(payload);
    c.seenAt = seenAt;
    return c;
}

PendingRoundsCompanion PendingRoundsCompanion::insert(std::int64_t branchId, QString payload,
                                                      StoredDateTime createdAt) {
    PendingRoundsCompanion c;
    c.branchId = branchId;
    c.payload = std::move(payload);
    c.pushError = std::nullopt;
    c.createdAt = createdAt;
    return c;
}
