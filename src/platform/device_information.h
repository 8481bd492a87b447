#pragma once

// What the platform tells about this computer: its name and the operating system's identifier of
// the machine. Either may fail (throw) or be empty; callers fall back.

#include <QString>

class DeviceInformation {
public:
    virtual ~DeviceInformation() = default;
    // The computer's name as the network knows it.
    virtual QString computerName() const = 0;
    // An identifier the operating system keeps for this installation.
    virtual QString machineId() const = 0;
};

// The host name and the machine id (/etc/machine-id or its equivalents).
class HostDeviceInformation final : public DeviceInformation {
public:
    QString computerName() const override;
    QString machineId() const override;
};
