#pragma once

// How the call-centre and kitchen-pass pollers get the staff's attention. On this till an alert is
// a sound and nothing else, so alerts are always allowed and there is no notification to withdraw:
// only stopping the sound that plays does anything.

#include "core/registry.h"
#include "platform/sound_sink.h"

#include <QByteArray>
#include <QString>

class OrderAlerts {
public:
    // `sink` must outlive the alerts.
    explicit OrderAlerts(SoundSink &sink);

    enum class Permission { granted, denied, unavailable };
    // "AlertPermission.granted", ...
    static QString permissionText(Permission permission);

    Permission status() const { return Permission::granted; }
    // Nothing is asked of the user.
    Permission request() const { return Permission::granted; }

    // A call-centre order is due to ring.
    void alertOrder();
    // A plate has just become ready.
    void alertPlate();
    void cancel(qint64 orderId) { Q_UNUSED(orderId) }
    void cancelPlate(qint64 plateId) { Q_UNUSED(plateId) }
    // Stops the sound that plays.
    void cancelAll();

    // Each made once per process; every play hands the sink the same bytes.
    static const QByteArray &orderAlarm();
    static const QByteArray &plateChime();

private:
    SoundSink &m_sink;
};

using AlertPermission = OrderAlerts::Permission;

inline const Provider<OrderAlerts> orderAlertsProvider{
    "orderAlerts", [](Registry &r) { return std::make_unique<OrderAlerts>(r.read(soundSinkProvider)); }};
