#pragma once

// The openings of a screen, as the screen benchmarks report them. The first opening in a process is
// the one a cashier meets most (a close sheet is opened once a drawer): it makes what later openings
// find ready, so a mean over openings in one process hides it. It is timed in a process of its own:
// the benchmark runs its own program again for the one benchmark and argument, with
// TAVRILO_FIRST_OPENING set, where the screen is opened once, the time printed and the run ended.
// In the benchmark's own process one untimed opening goes before the rounds, so their mean is warm.
// Run under callgrind with --instr-atstart=no, the benchmark's process profiles its rounds alone,
// and the process of its own its first opening alone.
//
// Counters beside the warm mean: "first_ms" (the first opening of a process), "min_ms", "median_ms"
// and "slowest_ms" (the warm rounds').

#include "callgrind_marks.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace screen_openings {

inline constexpr auto firstOnlyVariable = "TAVRILO_FIRST_OPENING";
inline constexpr auto printedAs = "first opening ns: ";

// One opening of the screen: its nanoseconds, or none with `failure` set.
using Opening = std::function<std::optional<qint64>(std::string &failure)>;

class Openings {
public:
    // `benchmark` is the function's registered name, `argument` its argument when it has one; they
    // pick the same benchmark in the process of its own.
    Openings(benchmark::State &state, std::string benchmark, std::optional<std::int64_t> argument)
        : m_state(state), m_firstOnly(qEnvironmentVariableIsSet(firstOnlyVariable)) {
        if (!m_firstOnly) m_firstMs = firstInAProcess(benchmark, argument);
    }

    // Whether the timed rounds are under way (not the untimed first opening): the rounds' own
    // counters add up only then.
    bool inRounds() const { return m_inRounds; }

    // The untimed opening, then one opening a round; or, in the process of its own, the first alone.
    void run(const Opening &open) {
        std::string failure;
        if (m_firstOnly) {
            CALLGRIND_START_INSTRUMENTATION;
            const auto first = open(failure);
            CALLGRIND_STOP_INSTRUMENTATION;
            if (first) std::printf("%s%lld\n", printedAs, static_cast<long long>(*first));
            std::fflush(stdout);
            m_state.SkipWithError(first ? "the first opening alone" : failure.c_str());
            for (auto _ : m_state)
                break;
            return;
        }
        if (!open(failure)) {
            m_state.SkipWithError(failure.c_str());
            return;
        }
        m_inRounds = true;
        CALLGRIND_START_INSTRUMENTATION;
        for (auto _ : m_state) {
            const auto shown = open(failure);
            if (!shown) {
                m_state.SkipWithError(failure.c_str());
                break;
            }
            m_state.SetIterationTime(double(*shown) / 1e9);
            m_rounds.push_back(*shown);
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        m_inRounds = false;
        report();
    }

private:
    static double firstInAProcess(const std::string &benchmark, std::optional<std::int64_t> argument) {
        QString filter = QStringLiteral("--benchmark_filter=^") + QString::fromStdString(benchmark);
        if (argument) filter += QLatin1Char('/') + QString::number(*argument);
        filter += QStringLiteral("(/|$)");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(firstOnlyVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {filter});
        if (!child.waitForFinished(10 * 60 * 1000)) {
            child.kill();
            child.waitForFinished();
            return std::nan("");
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith(printedAs))
                return line.mid(qsizetype(std::strlen(printedAs))).toDouble() / 1e6;
        return std::nan("");
    }

    void report() {
        m_state.counters["first_ms"] = m_firstMs;
        if (m_rounds.empty()) return;
        std::sort(m_rounds.begin(), m_rounds.end());
        const std::size_t n = m_rounds.size();
        const double median =
            n % 2 ? double(m_rounds[n / 2]) : (double(m_rounds[n / 2 - 1]) + double(m_rounds[n / 2])) / 2;
        m_state.counters["min_ms"] = double(m_rounds.front()) / 1e6;
        m_state.counters["median_ms"] = median / 1e6;
        m_state.counters["slowest_ms"] = double(m_rounds.back()) / 1e6;
    }

    benchmark::State &m_state;
    bool m_firstOnly;
    double m_firstMs = std::nan("");
    bool m_inRounds = false;
    std::vector<qint64> m_rounds;
};

} // namespace screen_openings
