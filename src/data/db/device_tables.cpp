#include "data/db/device_tables.h"

OfflineCredentialsCompanion OfflineCredentialsCompanion::insert(QString email, QString name, QString role,
                                                                QString passwordHash,
                                                                StoredDateTime lastOnlineAt) {
    OfflineCredentialsCompanion c;
    c.email = std::move(email);
    c.name = std::move(name);
    c.role = std::move(role);
    c.passwordHash = std::move(passwordHash);
    c.lastOnlineAt = lastOnlineAt;
    return c;
}

LocalPrintersCompanion LocalPrintersCompanion::insert(QString id, QString name, QString role,
                                                      QString transport) {
    LocalPrintersCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.role = std::move(role);
    c.transport = std::move(transport);
    return c;
}
