// The API client reads the session token before every request: once cached, that read must cost
// next to nothing and finish without the event loop.

#include "core/secure_store.h"
#include "counting_secret_backend.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {
// Takes the task's answer when it has finished on the spot; `finished` stays false otherwise.
QCoro::Task<> take(QCoro::Task<OptionalText> task, OptionalText &answer, bool &finished) {
    answer = co_await task;
    finished = true;
}

void cachedSessionTokenRead(benchmark::State &state) {
    CountingBackend backend;
    backend.values[QStringLiteral("tavrilo.auth.token")] = QStringLiteral("0123456789abcdef0123456789abcdef");
    SecureStore store(backend);
    OptionalText answer;
    bool finished = false;
    take(store.sessionToken(), answer, finished); // fills the cache
    if (!finished || !answer) {
        state.SkipWithError("the first read did not finish at once");
        return;
    }
    for (auto _ : state) {
        finished = false;
        take(store.sessionToken(), answer, finished);
        if (!finished) {
            state.SkipWithError("a cached read waited for the event loop");
            return;
        }
        benchmark::DoNotOptimize(answer);
    }
    if (backend.reads != 1) state.SkipWithError("a cached read reached the store");
}
BENCHMARK(cachedSessionTokenRead);
} // namespace

BENCHMARK_MAIN();
