#pragma once

// Registers this till with the service under a branch pairing code and ends with a device token in
// the secure store: at once, or after the company owner approves and a claim redeems the secret
// the registration handed back. Everything it keeps lives in the secure store; an instance holds
// nothing that changes, so a caller may make one per call.

#include "core/secure_store.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "features/pairing/device_serial.h"
#include "platform/device_information.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// What a registration ended in, as the service's answer said it.
enum class Registration {
    // A device token came back and is stored.
    paired,
    // A claim secret came back: the company owner has yet to approve the till.
    awaitingApproval,
};

class PairingService {
public:
    PairingService(
        TavriloApi &api, SecureStore &store,
        std::shared_ptr<const DeviceInformation> device = std::make_shared<HostDeviceInformation>(),
        WindowsMachine machine = WindowsMachine());

    // Sends the till's name and the branch code. Throws ApiFailure; also when the service hands
    // back neither a device token nor a claim secret. The outcome comes from the answer alone: a
    // till re-registered while it still holds an earlier device token may yet have to wait.
    QCoro::Task<Registration> registerTill(QString name, QString code);
    // The device token once the owner has approved; none while there is no claim secret or the
    // service still holds the token back.
    QCoro::Task<std::optional<QString>> claim();
    QCoro::Task<bool> isPaired();
    // Derived and stored on first use, then always the stored one.
    QCoro::Task<DeviceSerial> serial();
    // The computer's name, or the unnamed-device word.
    QCoro::Task<QString> deviceLabel();

private:
    // The till is paired: the token replaces the claim secret, and the answer's terminal is kept.
    QCoro::Task<> accept(QString token, nlohmann::ordered_json terminal);
    // The terminal record of an answer, normalised, into the secure store; never fails.
    QCoro::Task<> remember(nlohmann::ordered_json terminal);
    static DeviceSerial windowsSerial(const WindowsMachine &machine, const DeviceInformation &device);
    static DeviceSerial random();
    static SerialSource defaultSource() { return SerialSource::windowsMachine; }

    TavriloApi &m_api;
    SecureStore &m_store;
    std::shared_ptr<const DeviceInformation> m_device;
    WindowsMachine m_machine;
    ServiceLifetime m_lifetime{"the pairing service"};
};
