/*
 * Starts companions for the two device tables from their required values, moving the text on.
 */
#include "data/db/device_tables.h"

// The key userId is not asked for, and its column is not marked auto-increment, so the caller sets
// it on the returned companion.
OfflineCredentialsCompanion OfflineCredentialsCompanion::insert(QString email, QString name, QString role,
                                                                QString passwordHash,
                                                                StoredDateTime lastOnlineAt) {
    return insertForm<OfflineCredentialsTable>(std::move(email), std::move(name), std::move(role),
                                               std::move(passwordHash), lastOnlineAt);
}

LocalPrintersCompanion LocalPrintersCompanion::insert(QString id, QString name, QString role,
                                                      QString transport) {
    return insertForm<LocalPrintersTable>(std::move(id), std::move(name), std::move(role),
                                          std::move(transport));
}
