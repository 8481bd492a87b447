/*
 * Takes group's and others' rights off one path, writing permissions only when there is something
 * to take.
 */
#include "core/owner_only.h"

#include <QFile>

bool closeToOthers(const QString &path) {
    constexpr auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = QFile::permissions(path);
    if (!(now & others)) return true;
    // Mode 0644 becomes 0600, and a read-only 0444 becomes 0400.
    return QFile::setPermissions(path, now & owner);
}
