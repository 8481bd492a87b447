#include "data/db/drawer_tables.h"

LocalShiftsCompanion LocalShiftsCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                  std::int64_t terminalId, StoredDateTime openedAt) {
    LocalShiftsCompanion c;
    c.clientUuid = std::move(clientUuid);
    c.branchId = branchId;
    c.terminalId = terminalId;
    c.openedAt = openedAt;
    return c;
}

LocalShiftsCompanion LocalShiftsCompanion::copyWith(Value<std::int64_t> companyId) const {
    LocalShiftsCompanion c = *this;
    c.companyId = std::move(companyId);
    return c;
}

OutboxCashMovementsCompanion OutboxCashMovementsCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                                  QString shiftClientUuid, QString direction,
                                                                  double amount, std::int64_t reasonId,
                                                                  QString reasonName, StoredDateTime rungAt,
                                                                  StoredDateTime createdAt) {
    OutboxCashMovementsCompanion c;
    c.clientUuid = std::move(clientUuid);
    c.branchId = branchId;
    c.shiftClientUuid = std::move(shiftClientUuid);
    c.direction = std::move(direction);
    c.amount = amount;
    c.reasonId = reasonId;
    c.reasonName = std::move(reasonName);
    c.rungAt = rungAt;
    c.createdAt = createdAt;
    return c;
}

OutboxSpendsCompanion OutboxSpendsCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                    StoredDateTime rungAt, QString payload, double amount,
                                                    StoredDateTime createdAt) {
    OutboxSpendsCompanion c;
    c.clientUuid = std::move(clientUuid);
    c.branchId = branchId;
    c.rungAt = rungAt;
    c.payload = std::move(payload);
    c.amount = amount;
    c.createdAt = createdAt;
    return c;
}
