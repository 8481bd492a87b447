#pragma once

// The moment the menu's availability is judged at, and the closed reason of each product at it.
// While any product of the menu has weekdays or a daily window, the moment moves on every 30 s by
// itself, so a window that opens or closes shows on the till within that time without a tap; a menu
// without windows starts no timer.

#include "core/date_time.h"
#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/menu.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class MenuHolder;
class TrustedClock;

class AvailabilityClock : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTick{30'000};

    // Both outlive it. `tick` is how long the moment stands while the menu has windows.
    AvailabilityClock(MenuHolder &menu, const TrustedClock &clock,
                      std::chrono::milliseconds tick = defaultTick, QObject *parent = nullptr);

    UtcTime value() const { return m_value; }
    // The moment will move on by itself.
    bool isTicking() const { return m_timer.isActive(); }

signals:
    void changed();

private:
    // Reads the moment again and starts the next tick when the menu needs one.
    void evaluate();

    MenuHolder &m_menu;
    const TrustedClock &m_clock;
    QTimer m_timer;
    UtcTime m_value;
};

// For a product, why it is not sold here and now, or none: judged for the menu's city and branch at
// the availability clock's moment. Equal when built from the same menu and moment.
struct ClosedReasons {
    std::shared_ptr<const Menu> menu;
    UtcTime moment;

    std::optional<QString> operator()(const Product &product) const;
    bool operator==(const ClosedReasons &) const = default;
};

std::unique_ptr<AvailabilityClock> buildAvailabilityClock(Registry &registry);
inline const Provider<AvailabilityClock> availabilityClockProvider{"availabilityClock",
                                                                   buildAvailabilityClock};

std::unique_ptr<DerivedValue<ClosedReasons>> buildClosedReasons(Registry &registry);
inline const Provider<DerivedValue<ClosedReasons>> closedReasonProvider{"closedReason", buildClosedReasons};
