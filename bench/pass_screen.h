#pragma once

// A screen that shows the kitchen pass (the pass banner alone, as the till places it, or the
// waiter's screen around it) with a busy evening's plates ready at the pass (the argument: how
// many), on the fake service at 1366x768, headless on the software renderer as the tests draw.
// Goals at 200: opened within 50 ms, a poll's answer shown within one 16 ms frame.
//
// "open": from the screen made (its controllers with it) to the end of the first frame that shows
// the pass's first answer, read on loopback on the way; the first opening of a process beside the
// warm ones (screen_openings.h).
// "poll": from the moment the fake service answers a poll, in which one plate was collected and
// another came ready, to the end of the frame that shows it.

#include "features/kitchen_alerts/kitchen_pass.h"
#include "frame_timer.h"
#include "kitchen_alerts/fake_sound_sink.h"
#include "screen_loader.h"
#include "screen_openings.h"
#include "waiter/waiter_till.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace pass_screen {
using Json = nlohmann::ordered_json;

struct PassBench {
    WaiterTill till;
    QmlHarness h;
    ScreenLoader screen;
    // The plates served are ids first .. first + count - 1; a poll moves them on by one.
    qint64 first = 1;
    // Restarted when the service answers the pass, for the poll's time.
    FrameTimer *answerClock = nullptr;
    // Marked when the pass publishes, for the view's share.
    FrameTimer *publishClock = nullptr;

    PassBench(const QByteArray &page, int plates) : screen(h, page) {
        // The chime of every new plate goes to a sink that keeps it; nothing has read the sink
        // before the first screen is opened.
        till.registry->put<SoundSink>(soundSinkProvider, std::make_unique<FakeSoundSink>());
        till.service.on("GET", QStringLiteral("kitchen/pass"))
            .handle([this, plates](const ReceivedRequest &) {
                if (answerClock) answerClock->restart();
                return FakeReply::json(200, {{"data", serving(plates)}, {"meta", Json::object()}});
            });
        QObject::connect(&pass(), &PassNotifier::stateChanged, &pass(), [this] {
            if (publishClock) publishClock->mark();
        });
    }

    // The plates of the current round, standing 1 to 9 minutes.
    Json serving(int plates) const {
        Json list = Json::array();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (qint64 id = first; id < first + plates; ++id)
            list.push_back(
                {{"id", id},
                 {"quantity", 1 + id % 3},
                 {"name", id % 2 ? "Margherita" : "Chicken tikka"},
                 {"variant_name", "Large"},
                 {"order_no", "A-" + std::to_string(id)},
                 {"table_number", std::to_string(1 + id % 30)},
                 {"ready_at", now.addSecs(-60 * (1 + id % 9)).toString(Qt::ISODate).toStdString()}});
        return list;
    }

    // The pass shows this round's plates.
    bool showing(int plates) {
        const QList<Plate> &shown = pass().state().plates;
        return shown.size() == plates && shown.front().id == first;
    }

    PassNotifier &pass() { return till.registry->read(passProvider); }
};

// `name`: the benchmark's registered name.
inline void open(benchmark::State &state, const char *name, const QByteArray &page) {
    const int plates = int(state.range(0));
    screen_openings::Openings openings(state, name, plates);
    PassBench bench(page, plates);
    if (!bench.screen.ready()) {
        state.SkipWithError("the page did not load");
        return;
    }
    FrameTimer frames(bench.h.view());
    bench.publishClock = &frames;
    double view = 0;
    openings.run([&](std::string &failure) -> std::optional<qint64> {
        frames.start([&] { return bench.showing(plates); });
        if (!bench.screen.open()) {
            failure = "the screen was not made";
            return std::nullopt;
        }
        const auto shown = frames.wait();
        if (!shown) failure = "the pass drew no frame";
        if (shown && openings.inRounds()) view += double(frames.sinceMark().value_or(0)) / 1e6;
        bench.screen.close();
        // The pass stops polling once no banner holds it.
        if (!waitFor([&] { return bench.pass().state().plates.empty(); })) {
            failure = "the pass kept its plates after the screen closed";
            return std::nullopt;
        }
        return shown;
    });
    // From the plates published to the end of their frame: the view's share of the time.
    state.counters["view_ms"] = benchmark::Counter(view, benchmark::Counter::kAvgIterations);
}

inline void poll(benchmark::State &state, const QByteArray &page) {
    const int plates = int(state.range(0));
    PassBench bench(page, plates);
    if (!bench.screen.ready() || !bench.screen.open() || !waitFor([&] { return bench.showing(plates); })) {
        state.SkipWithError("the pass was not read");
        return;
    }
    FrameTimer frames(bench.h.view());
    bench.answerClock = &frames;
    bench.publishClock = &frames;
    qint64 slowest = 0;
    double view = 0;
    for (auto _ : state) {
        ++bench.first;
        frames.arm([&] { return bench.showing(plates); });
        bench.pass().refresh();
        const auto shown = frames.wait();
        if (!shown) {
            state.SkipWithError("the answer drew no frame");
            break;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        slowest = std::max(slowest, *shown);
        view += double(frames.sinceMark().value_or(0)) / 1e6;
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
    // From the plates published to the end of their frame: the view's share of the time.
    state.counters["view_ms"] = benchmark::Counter(view, benchmark::Counter::kAvgIterations);
}
} // namespace pass_screen
