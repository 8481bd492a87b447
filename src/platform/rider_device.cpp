/*
 * Turns the rider's requests into named calls on a RiderChannel, and the channel's events into
 * fixes. Requests all pass through call, which answers an invalid QVariant when there is no
 * channel; the methods that return a result read that as false or denied. Events go the other way:
 * RiderFix::fromMap parses each one and only a usable fix is emitted. Clock and channel are
 * borrowed, so both must outlive the device.
 */
#include "platform/rider_device.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Only real number types count. The text "52.5" is treated like a missing key, although QVariant
// could convert it.
std::optional<double> numberIn(const QVariantMap &map, const char *key) {
    const QVariant value = map.value(QLatin1StringView(key));
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<RiderFix> RiderFix::fromMap(const QVariant &event, UtcTime now) {
    if (event.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = event.toMap();
    const auto lat = numberIn(map, "lat");
    const auto lng = numberIn(map, "lng");
    // Tests presence, not value: a latitude of 0 on the equator is kept.
    if (!lat || !lng) return std::nullopt;
    RiderFix fix;
    const auto millis = numberIn(map, "time");
    // NaN and infinity are sifted out first, because converting them to an integer is undefined.
    // Fractions are dropped: 1500.9 becomes 1500 milliseconds.
    fix.time = millis && std::isfinite(*millis) ? UtcTime::fromMilliseconds(std::int64_t(*millis)) : now;
    fix.lat = *lat;
    fix.lng = *lng;
    fix.accuracy = numberIn(map, "accuracy");
    fix.speed = numberIn(map, "speed");
    fix.heading = numberIn(map, "heading");
    // Guarded like the time, but an unusable value leaves the battery unset: 87.6 becomes 87, NaN
    // becomes none.
    if (const auto battery = numberIn(map, "battery"); battery && std::isfinite(*battery))
        fix.battery = std::int64_t(*battery);
    return fix;
}

RiderDevice::RiderDevice(const DeviceClock &clock, RiderChannel *channel, QObject *parent)
    : QObject(parent), m_clock(clock), m_channel(channel) {
    if (!m_channel) return;
    // With the device as context object the connection ends when it is destroyed, so the lambda
    // cannot run on a dead one.
    connect(m_channel, &RiderChannel::eventArrived, this, [this](const QVariant &value) {
        if (const auto fix = RiderFix::fromMap(value, m_clock.now())) emit fixed(*fix);
    });
}

QCoro::Task<QVariant> RiderDevice::call(QString method) { return call(std::move(method), QVariantMap()); }

QCoro::Task<QVariant> RiderDevice::call(QString method, QVariantMap arguments) {
    if (!m_channel) co_return QVariant();
    auto invoking = m_channel->invoke(std::move(method), std::move(arguments));
    co_return co_await invoking;
}

QCoro::Task<> RiderDevice::start(int seconds, std::optional<QString> shop) {
    QVariantMap arguments;
    arguments.insert(u"seconds"_s, seconds);
    // The key is sent even without a shop. fromValue(nullptr) is a valid variant holding null,
    // unlike the invalid QVariant() that stands for no answer.
    arguments.insert(u"shop"_s, shop ? QVariant(*shop) : QVariant::fromValue(nullptr));
    auto starting = call(u"start"_s, std::move(arguments));
    co_await starting;
}

QCoro::Task<> RiderDevice::stop() {
    auto stopping = call(u"stop"_s);
    co_await stopping;
}

QCoro::Task<bool> RiderDevice::navigate(QString address, std::optional<double> lat,
                                        std::optional<double> lng) {
    // Each coordinate is turned to null on its own, so the handler may receive an address with
    // neither.
    const auto orNull = [](std::optional<double> v) {
        return v ? QVariant(*v) : QVariant::fromValue(nullptr);
    };
    QVariantMap arguments;
    arguments.insert(u"address"_s, address);
    arguments.insert(u"lat"_s, orNull(lat));
    arguments.insert(u"lng"_s, orNull(lng));
    auto calling = call(u"navigate"_s, std::move(arguments));
    const QVariant opened = co_await calling;
    // Only a true of type bool counts; the number 1, the text "true" or an invalid answer all give
    // false.
    co_return opened.typeId() == QMetaType::Bool &&opened.toBool();
}

QCoro::Task<bool> RiderDevice::dial(QString phone) {
    QVariantMap arguments;
    arguments.insert(u"phone"_s, phone);
    auto calling = call(u"dial"_s, std::move(arguments));
    const QVariant opened = co_await calling;
    // The same strict test as in navigate.
    co_return opened.typeId() == QMetaType::Bool &&opened.toBool();
}

// The answer is dropped, so a caller cannot learn from here whether the page opened.
QCoro::Task<> RiderDevice::openSettings() {
    auto opening = call(u"openSettings"_s);
    co_await opening;
}

QCoro::Task<LocationPermission> RiderDevice::permission() {
    auto asking = call(u"permission"_s);
    const QVariant answer = co_await asking;
    co_return permissionOf(answer);
}

QCoro::Task<LocationPermission> RiderDevice::requestPermission() {
    auto asking = call(u"requestPermission"_s);
    const QVariant answer = co_await asking;
    co_return permissionOf(answer);
}

// The type is checked before the text, so an invalid answer is denied. Case counts too: "Granted"
// is denied.
LocationPermission RiderDevice::permissionOf(const QVariant &answer) {
    if (answer.typeId() != QMetaType::QString) return LocationPermission::denied;
    const QString word = answer.toString();
    if (word == u"granted") return LocationPermission::granted;
    if (word == u"coarse") return LocationPermission::coarse;
    return LocationPermission::denied;
}
