/*
 * Turns sale states into their stored names and back, and builds the rows to insert into the four
 * tables of held and unsent orders. A new sale's row also gets three columns read out of its
 * payload by outboxPayloadColumns, so that later reads need not parse it. The schema upgrade fills
 * older sales through the same function, so a change to its rules makes new rows differ from those
 * already stored.
 */
#include "data/db/outbox_tables.h"

#include "core/bounded_json.h"
#include "core/json_values.h"

#include <array>

using namespace Qt::StringLiterals;

// ---- OutboxStatus -------------------------------------------------------------------------------

namespace {
// Both directions read this one table. The texts are what the rows hold, so after renaming one,
// rows stored under the old text would read as pending.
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
    // Reached only by a value outside the five enumerators, since the table names each of them.
    return u"pending"_s;
}

// Not for storing: outboxStatusFrom would read "OutboxStatus.synced" back as pending.
QString toText(OutboxStatus status) { return u"OutboxStatus."_s + outboxStatusName(status); }

OutboxOrdersCompanion OutboxOrdersCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                    StoredDateTime rungAt, QString payload,
                                                    QString quotedTotals, QString localRef,
                                                    StoredDateTime createdAt) {
    // Read before the payload is moved into the row below.
    const OutboxPayloadColumns read = outboxPayloadColumns(payload);
    auto row = insertForm<OutboxOrdersTable>(std::move(clientUuid), branchId, rungAt, std::move(payload),
                                             std::move(quotedTotals), std::move(localRef), createdAt);
    row.shiftClientUuid = read.drawer;
    row.orderType = read.orderType;
    row.payments = read.payments;
    return row;
}

OutboxPayloadColumns outboxPayloadColumns(const QString &payload) {
    // Must outlive the call, as the view points into it; the columns returned hold their own
    // copies.
    const QByteArray text = payload.toUtf8();
    return outboxPayloadColumns(std::string_view(text.constData(), std::size_t(text.size())));
}

OutboxPayloadColumns outboxPayloadColumns(std::string_view payload) {
    const bounded_json::Json value = bounded_json::parse(payload);
    if (!value.is_object()) return {};
    OutboxPayloadColumns columns;
    // A drawer that is a number or null counts as none, and the sale is then not found by its
    // drawer.
    if (const auto drawer = value.find("shift_client_uuid"); drawer != value.end() && drawer->is_string())
        columns.drawer = QString::fromStdString(drawer->get<std::string>());
    // Set for every object: "{}" gives an empty order type, not none, so the upgrade still writes
    // that row.
    columns.orderType = json_values::textForm(json_values::at(value, "type"));
    // A null is kept as the text "null"; only a missing key gives none.
    if (const auto payments = value.find("payments"); payments != value.end())
        columns.payments = QString::fromStdString(payments->dump());
    return columns;
}

LocalHoldsCompanion LocalHoldsCompanion::insert(QString clientUuid, std::int64_t branchId, QString orderType,
                                                StoredDateTime heldAt, QString payload, QString quotedTotals,
                                                QString localRef, StoredDateTime createdAt) {
    // Matched by position: payload, totals and reference are all texts, so swapping two would
    // still compile.
    return insertForm<LocalHoldsTable>(std::move(clientUuid), branchId, std::move(orderType), heldAt,
                                       std::move(payload), std::move(quotedTotals), std::move(localRef),
                                       createdAt);
}

ServerHoldsCompanion ServerHoldsCompanion::insert(std::int64_t branchId, QString payload,
                                                  StoredDateTime seenAt) {
    // The order's id is not set here, and an order type left unset takes the column's default, an
    // empty text.
    return insertForm<ServerHoldsTable>(branchId, std::move(payload), seenAt);
}

PendingRoundsCompanion PendingRoundsCompanion::insert(std::int64_t branchId, QString payload,
                                                      StoredDateTime createdAt) {
    auto c = insertForm<PendingRoundsTable>(branchId, std::move(payload), createdAt);
    c.pushError = std::nullopt;
    return c;
}
