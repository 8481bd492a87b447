#include "data/db/drawer_tables.h"

LocalShiftsCompanion LocalShiftsCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                  std::int64_t terminalId, StoredDateTime openedAt) {
    return insertForm<LocalShiftsTable>(std::move(clientUuid), branchId, terminalId, openedAt);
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
    return insertForm<OutboxCashMovementsTable>(std::move(clientUuid), branchId, std::move(shiftClientUuid),
                                                std::move(direction), amount, reasonId, std::move(reasonName),
                                                rungAt, createdAt);
}

OutboxSpendsCompanion OutboxSpendsCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                    StoredDateTime rungAt, QString payload, double amount,
                                                    StoredDateTime createdAt) {
    return insertForm<OutboxSpendsTable>(std::move(clientUuid), branchId, rungAt, std::move(payload), amount,
                                         createdAt);
}
