#pragma once

// A till on the fake service whose alert sounds go to a fake sink, and whose monotonic clock moves
// only when the test says.

#include "core/device_clock.h"
#include "core/stay_awake.h"
#include "features/kitchen_alerts/order_alerts.h"
#include "kitchen_alerts/fake_sound_sink.h"
#include "support/fake_service_till.h"

#include <chrono>

struct FakeMonotonicClock final : MonotonicClock {
    std::chrono::milliseconds at{1'000'000};
    std::chrono::milliseconds elapsed() const override { return at; }
};

struct AlertsTill {
    FakeServiceTill till;
    FakeSoundSink *sink = nullptr;
    FakeMonotonicClock *monotonic = nullptr;

    // On files of its own, or on those `kept` holds: a till started again.
    explicit AlertsTill(KeptTill *kept = nullptr) : till(kept) {
        auto fake = std::make_unique<FakeSoundSink>();
        sink = fake.get();
        till.registry->put<SoundSink>(soundSinkProvider, std::move(fake));
        auto clock = std::make_unique<FakeMonotonicClock>();
        monotonic = clock.get();
        till.registry->put<MonotonicClock>(monotonicClockProvider, std::move(clock));
    }

    FakeService &service() { return till.service; }
    // Alarms played so far.
    int alarms() const { return int(sink->played.count(OrderAlerts::orderAlarm())); }
    int chimes() const { return int(sink->played.count(OrderAlerts::plateChime())); }
    bool awake(const QString &reason) {
        return till.registry->read(stayAwakeProvider).reasons().contains(reason);
    }
    // Time passes: both clocks move on.
    void advance(std::chrono::seconds by) {
        till.clock->advance(by);
        monotonic->at += by;
    }
};
