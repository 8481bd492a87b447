// The dispatch board with a busy evening's deliveries on it (the argument: how many), on the fake
// service at 1366x768, headless on the software renderer as the tests draw. Goals at 200: opened
// within 50 ms, the first opening of a process under 100 ms and within 50 ms of an empty board, a
// poll's answer shown within one 16 ms frame.
//
// "open": from the screen made (its controller with it) to the end of the first frame that shows
// the first board read, the pickers and the board answered on loopback on the way; the first
// opening of a process beside the warm ones (screen_openings.h).
// "poll": from the moment the fake service answers a quiet reload, in which one order has moved
// on, to the end of the frame that shows it.

#include "dispatch/dispatch_till.h"
#include "features/dispatch/dispatch_screen_controller.h"
#include "frame_timer.h"
#include "screen_openings.h"
#include "support/qml_harness.h"
#include "till_places.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {
using Json = nlohmann::ordered_json;

// The evening: waiting, with a rider, out and done in turn, the late ones in the first lane.
// `moved` sends the first order on to a rider, so two boards in turn differ by one card.
Json evening(int orders, bool moved) {
    static const char *const statuses[] = {"pending", "assigned", "out", "delivered", "failed"};
    Json rows = Json::array();
    for (int i = 0; i < orders; ++i) {
        const char *status = i == 0 && moved ? "assigned" : statuses[i % 5];
        Json row = DispatchTill::row(1000 + i, status);
        row["minutes_late"] = i % 7 - 3;
        row["is_late"] = i % 7 > 3;
        row["area_name"] = "Gulberg";
        if (std::string_view(status) != "pending") row["rider"] = i % 2 ? "Bilal Khan" : "Omar";
        if (std::string_view(status) == "failed") row["failed_reason"] = "No answer";
        rows.push_back(std::move(row));
    }
    return rows;
}

struct BoardBench {
    DispatchTill till;
    QmlHarness h;
    TillPlaces screen{h};
    int boards = 0;
    bool moved = false;
    // The board's answer as it stands and as it stands once the first order has moved on.
    FakeReply answers[2];
    // Restarted when the service answers the board, for the poll's time.
    FrameTimer *answerClock = nullptr;
    // Marked when the controller publishes a board, for the view's share.
    FrameTimer *publishClock = nullptr;

    explicit BoardBench(int orders) {
        // A till has its database open long before the board is opened: made here on first use,
        // the file, its key and its tables would go into the first round's figure.
        till.queued();
        // The service's answers are written beforehand: on a till the service writes them on its
        // own machine, while the fake one answers on the screen's thread, and writing 200 orders
        // there was a tenth of what 200 orders add to the first opening of an empty board.
        for (const bool firstMoved : {false, true})
            answers[firstMoved] =
                FakeReply::json(200, {{"data", evening(orders, firstMoved)},
                                      {"meta", {{"business_date", "2024-03-05"}, {"late", 3}}}});
        till.service.on("GET", QStringLiteral("dispatch/board")).handle([this](const ReceivedRequest &) {
            if (answerClock) answerClock->restart();
            return answers[moved];
        });
    }

    // Makes the screen and counts the boards it publishes.
    DispatchScreenController *open() {
        QObject *made = screen.open(QStringLiteral("dispatch"), QStringLiteral("dispatch-screen"));
        auto *board = made ? made->property("controller").value<DispatchScreenController *>() : nullptr;
        if (board)
            QObject::connect(board, &DispatchScreenController::loaded, board, [this] {
                ++boards;
                if (publishClock) publishClock->mark();
            });
        return board;
    }
};

void openBoard(benchmark::State &state) {
    screen_openings::Openings openings(state, "openBoard", state.range(0));
    BoardBench bench(int(state.range(0)));
    if (!bench.screen.ready()) {
        state.SkipWithError("the till screen did not show");
        return;
    }
    FrameTimer frames(bench.h.view());
    bench.publishClock = &frames;
    double view = 0;
    openings.run([&](std::string &failure) -> std::optional<qint64> {
        const int before = bench.boards;
        frames.start([&] { return bench.boards > before; });
        if (!bench.open()) {
            failure = "the screen was not made";
            return std::nullopt;
        }
        const auto shown = frames.wait();
        if (!shown) failure = "the board drew no frame";
        if (shown && openings.inRounds()) view += double(frames.sinceMark().value_or(0)) / 1e6;
        bench.screen.close();
        return shown;
    });
    // From the board published to the end of its frame: the view's share of the time.
    state.counters["view_ms"] = benchmark::Counter(view, benchmark::Counter::kAvgIterations);
}

void pollBoard(benchmark::State &state) {
    BoardBench bench(int(state.range(0)));
    DispatchScreenController *board = bench.screen.ready() ? bench.open() : nullptr;
    if (!board || !waitFor([&] { return bench.boards > 0; })) {
        state.SkipWithError("the board was not read");
        return;
    }
    FrameTimer frames(bench.h.view());
    bench.answerClock = &frames;
    bench.publishClock = &frames;
    qint64 slowest = 0;
    double view = 0;
    for (auto _ : state) {
        bench.moved = !bench.moved;
        const int before = bench.boards;
        frames.arm([&] { return bench.boards > before; });
        board->reloadQuietly();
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
    // From the board published to the end of its frame: the view's share of the time.
    state.counters["view_ms"] = benchmark::Counter(view, benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK(openBoard)
    ->Arg(0)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(pollBoard)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
