/*
 * Turns order and plate alerts into two WAV sounds played through one shared sink.
 */
#include "features/kitchen_alerts/order_alerts.h"

#include "features/kitchen_alerts/alarm_sounds.h"

using namespace Qt::StringLiterals;

OrderAlerts::OrderAlerts(SoundSink &sink) : m_sink(sink) {}

QString OrderAlerts::permissionText(Permission permission) {
    switch (permission) {
    case Permission::granted:
        return u"AlertPermission.granted"_s;
    case Permission::denied:
        return u"AlertPermission.denied"_s;
    case Permission::unavailable:
        break;
    }
    // Placed after the switch so that a value outside the enumerators also gets a text.
    return u"AlertPermission.unavailable"_s;
}

// The sound is built on the first call, and the reference stays valid until the process ends.
const QByteArray &OrderAlerts::orderAlarm() {
    static const QByteArray bytes = alarm_sounds::orderAlarmWav();
    return bytes;
}

const QByteArray &OrderAlerts::plateChime() {
    static const QByteArray bytes = alarm_sounds::plateChimeWav();
    return bytes;
}

void OrderAlerts::alertOrder() { m_sink.play(orderAlarm()); }

void OrderAlerts::alertPlate() { m_sink.play(plateChime()); }

void OrderAlerts::cancelAll() { m_sink.stop(); }
