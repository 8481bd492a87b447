/*
 * Keeps the moment that availability is judged at and derives the closed reasons from it. A timer
 * tick and a menu change both run evaluate(), which takes a new moment, and then emit changed(),
 * which the derived reasons follow.
 */
#include "domain/pricing/availability_clock.h"

#include "core/trusted_clock.h"
#include "domain/menu_bundle.h"
#include "domain/pricing/availability.h"

#include <algorithm>

namespace {
bool anyTimed(const std::shared_ptr<const Menu> &menu) {
    return menu && std::any_of(menu->products.begin(), menu->products.end(),
                               [](const Product &product) { return hasTimedAvailability(product); });
}
} // namespace

AvailabilityClock::AvailabilityClock(MenuHolder &menu, const TrustedClock &clock,
                                     std::chrono::milliseconds tick, QObject *parent)
    : QObject(parent), m_menu(menu), m_clock(clock) {
    // One shot per evaluate(): ticking goes on only while evaluate() starts the timer again.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    m_timer.setInterval(tick);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The moment is renewed before the signal, so a listener that reads value() at once gets
        // the new one.
        evaluate();
        emit changed();
    });
    connect(&m_menu, &MenuHolder::changed, this, [this] {
        evaluate();
        emit changed();
    });
    evaluate();
}

void AvailabilityClock::evaluate() {
    // Stopping first ends a tick left from the previous menu, so a menu without windows leaves the
    // timer idle.
    m_timer.stop();
    m_value = m_clock.now();
    if (anyTimed(m_menu.value())) m_timer.start();
}

std::optional<QString> ClosedReasons::operator()(const Product &product) const {
    if (!menu) return std::nullopt;
    return closedReason(product, menu->city, menu->branchId, moment);
}

std::unique_ptr<AvailabilityClock> buildAvailabilityClock(Registry &registry) {
    return std::make_unique<AvailabilityClock>(registry.read(menuProvider),
                                               registry.read(trustedClockProvider));
}

std::unique_ptr<DerivedValue<ClosedReasons>> buildClosedReasons(Registry &registry) {
    MenuHolder &menu = registry.read(menuProvider);
    AvailabilityClock &clock = registry.read(availabilityClockProvider);
    auto reasons = std::make_unique<DerivedValue<ClosedReasons>>([&menu, &clock] {
        return ClosedReasons{menu.value(), clock.value()};
    });
    // Both sources are followed, since a new menu and a new moment can each change a reason.
    reasons->follow(&menu, &MenuHolder::changed);
    reasons->follow(&clock, &AvailabilityClock::changed);
    return reasons;
}
