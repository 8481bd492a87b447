// The API client reads the session token before every request: once cached, that read must cost
// next to nothing and finish without the event loop.

#include "core/secure_store.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {
// A store that answers at once and counts what reaches it.
class CountingBackend final : public SecretBackend {
public:
    int reads = 0;
    std::map<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        const auto found = values.find(key);
        if (found == values.end()) co_return std::nullopt;
        co_return std::optional<QString>(found->second);
    }
    QCoro::Task<> write(QString key, QString value) override {
        values.insert_or_assign(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        values.erase(key);
        co_return;
    }
    QCoro::Task<> removeAll() override {
        values.clear();
        co_return;
    }
};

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
