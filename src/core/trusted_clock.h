#pragma once

// Time that never runs behind the newest time the service has reported, so a device clock set
// back cannot make offline stamps and staleness decisions wrong. The newest server time is kept
// in the secure store across restarts; whoever shows what follows from it hears when it moves.

#include "core/date_time.h"
#include "core/device_clock.h"
#include "core/registry.h"
#include "core/secure_store.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class TrustedClock : public QObject {
    Q_OBJECT
public:
    TrustedClock(SecureStore &store, const DeviceClock &device);

    // Device time, or the newest server time when the device is not after it.
    UtcTime now() const;
    // Records a time the service reported; persists it at most once per 60 s.
    QCoro::Task<> sawServerTime(UtcTime time);
    // True when the device is strictly more than 600 s behind the newest server time.
    bool rolledBack() const;
    // now() minus the newest server time (never negative); none before any server time.
    std::optional<Microseconds> awayFor() const;
    // Reads the persisted server time; nothing usable stored loads as none. A server time seen
    // while the read was under way is kept when it is newer.
    QCoro::Task<> load();

    std::optional<UtcTime> newestServerTime() const { return m_newestServerTime; }

    // An HTTP Date header in any of the three forms of RFC 7231 section 7.1.1.1.
    static std::optional<UtcTime> fromHeader(const QString &text);

signals:
    // The newest server time moved forward (a newer answer, or the stored one loaded).
    void newestServerTimeChanged();

private:
    static std::optional<UtcTime> parse(const QString &text);

    SecureStore &m_store;
    const DeviceClock &m_device;
    std::optional<UtcTime> m_newestServerTime;
    std::optional<UtcTime> m_lastPersisted;
    // Expires with the clock, so load() can tell after its read whether the clock is still there.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

inline const Provider<TrustedClock> trustedClockProvider{
    "trustedClock", [](Registry &r) {
        return std::make_unique<TrustedClock>(r.read(secureStoreProvider), r.read(deviceClockProvider));
    }};
