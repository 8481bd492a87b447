#pragma once

// A till on the fake service whose alert sounds go to a fake sink.

#include "core/stay_awake.h"
#include "features/kitchen_alerts/order_alerts.h"
#include "kitchen_alerts/fake_sound_sink.h"
#include "support/fake_service_till.h"

#include <chrono>

struct AlertsTill {
    FakeServiceTill till;
    FakeSoundSink *sink = nullptr;

    AlertsTill() {
        auto fake = std::make_unique<FakeSoundSink>();
        sink = fake.get();
        till.registry->put<SoundSink>(soundSinkProvider, std::move(fake));
    }

    FakeService &service() { return till.service; }
    // Alarms played so far.
    int alarms() const { return int(sink->played.count(OrderAlerts::orderAlarm())); }
    int chimes() const { return int(sink->played.count(OrderAlerts::plateChime())); }
    bool awake(const QString &reason) {
        return till.registry->read(stayAwakeProvider).reasons().contains(reason);
    }
    void advance(std::chrono::seconds by) { till.clock->advance(by); }
};
