#pragma once

// Rider mode's one way to the phone's own side: location tracking in the background, handing an
// address to a map app, the dialler, the location permission and the settings page. It speaks to a
// native handler over a method channel and hears location fixes on an event channel. This
// platform has no such handler: the device made here reports itself unsupported, calls nothing
// and delivers no fixes, and every caller copes with that. A test hands it a channel of its own.

#include "core/date_time.h"
#include "core/device_clock.h"
#include "core/registry.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

enum class LocationPermission { granted, coarse, denied };

// One location fix as the native side reports it.
struct RiderFix {
    UtcTime time;
    double lat = 0;
    double lng = 0;
    std::optional<double> accuracy{};
    std::optional<double> speed{};
    std::optional<double> heading{};
    std::optional<std::int64_t> battery{};

    // None unless "lat" and "lng" are both numbers; a "time" (milliseconds since the epoch) that is
    // not a number stamps the fix with `now`.
    static std::optional<RiderFix> fromMap(const QVariant &event, UtcTime now);
};

Q_DECLARE_METATYPE(RiderFix)

// The native handler behind the two channels.
class RiderChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The handler's result; an invalid value when the handler is missing or reports a platform
    // failure. Any other failure is thrown to the caller.
    virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) = 0;

signals:
    // One event of the fixes channel, as the handler sent it.
    void eventArrived(const QVariant &value);
};

class RiderDevice : public QObject {
    Q_OBJECT
public:
    // Without a channel the device is unsupported, for good.
    RiderDevice(const DeviceClock &clock, RiderChannel *channel = nullptr, QObject *parent = nullptr);

    bool supported() const { return m_channel != nullptr; }

    QCoro::Task<> start(int seconds, std::optional<QString> shop);
    QCoro::Task<> stop();
    // True when a map app was opened.
    QCoro::Task<bool> navigate(QString address, std::optional<double> lat, std::optional<double> lng);
    // True when the dialler was opened.
    QCoro::Task<bool> dial(QString phone);
    QCoro::Task<> openSettings();
    // Read without asking.
    QCoro::Task<LocationPermission> permission();
    // Asks the rider.
    QCoro::Task<LocationPermission> requestPermission();

    // The handler's word for a permission: only these exact texts count, anything else is denied.
    static LocationPermission permissionOf(const QVariant &answer);

signals:
    // A fix from the fixes channel; events that are not fixes never reach here.
    void fixed(const RiderFix &fix);

private:
    QCoro::Task<QVariant> call(QString method);
    QCoro::Task<QVariant> call(QString method, QVariantMap arguments);

    const DeviceClock &m_clock;
    RiderChannel *m_channel = nullptr;
};

// This platform's device: unsupported.
inline const Provider<RiderDevice> riderDeviceProvider{
    "riderDevice", [](Registry &r) { return std::make_unique<RiderDevice>(r.read(deviceClockProvider)); }};
