/*
 * Passes on what QSysInfo reports and keeps no copy; an empty answer goes through unchanged.
 */
#include "platform/device_information.h"

#include <QSysInfo>

QString HostDeviceInformation::computerName() const { return QSysInfo::machineHostName(); }

QString HostDeviceInformation::machineId() const { return QString::fromLatin1(QSysInfo::machineUniqueId()); }
