#include "core/kept_row.h"

#include "core/posted_record.h"

namespace {

// What the service holds for a row it refused; none when it holds nothing of it. A read that gets
// no answer says so as `offline`, one the service cannot give now as `kept`.
struct Held {
    std::optional<nlohmann::ordered_json> record{};
    std::optional<RowSent> unknown{};
};

QCoro::Task<Held> lookForHeld(const KeptRow &row, ServiceLifetime::Token alive) {
    Held held;
    if (!row.heldAlready) co_return held;
    try {
        auto reading = row.heldAlready();
        held.record = co_await reading;
    } catch (const ApiFailure &failure) {
        alive.check();
        if (failure.kind == ApiFailureKind::offline)
            held.unknown = RowSent::offline;
        else if (failure.mayFallBackOffline())
            held.unknown = RowSent::kept;
        // Any other answer tells nothing of the row: the refusal stands.
        co_return held;
    }
    alive.check();
    co_return held;
}

QCoro::Task<> tellTaken(const KeptRow &row, const nlohmann::ordered_json &record,
                        ServiceLifetime::Token alive) {
    for (const auto &step : row.whenTaken) {
        auto telling = step(record);
        co_await telling;
        alive.check();
    }
}

} // namespace

QCoro::Task<RowSent> sendRow(TavriloApi &api, KeptRow row, ServiceLifetime::Token alive) {
    if (!row.unsendable.isEmpty()) {
        auto failing = row.markRefused(row.unsendable);
        co_await failing;
        alive.check();
        co_return RowSent::refused;
    }
    auto posting = posted_record::post(api, row.path, std::move(row.body));
    const posted_record::Posted posted = co_await posting;
    alive.check();
    if (posted.failure) {
        const ApiFailure &failure = *posted.failure;
        if (failure.kind == ApiFailureKind::offline) co_return RowSent::offline;
        if (!row.refuses(failure)) co_return RowSent::kept;
        auto looking = lookForHeld(row, alive);
        const Held held = co_await looking;
        if (held.unknown) co_return *held.unknown;
        if (held.record) {
            auto telling = tellTaken(row, *held.record, alive);
            co_await telling;
            co_return RowSent::taken;
        }
        auto failing = row.markRefused(failure.message);
        co_await failing;
        alive.check();
        co_return RowSent::refused;
    }
    const RowRecord answered = row.recordIn(*posted.answer);
    if (!answered.record) {
        if (answered.refusal.isEmpty()) co_return RowSent::kept;
        auto failing = row.markRefused(answered.refusal);
        co_await failing;
        alive.check();
        co_return RowSent::refused;
    }
    auto telling = tellTaken(row, *answered.record, alive);
    co_await telling;
    co_return RowSent::taken;
}

RowRecord recordOrKept(std::optional<nlohmann::ordered_json> record,
                       QMessageLogger::CategoryFunction category, const char *what) {
    if (!record)
        qCWarning(category) << "the service took" << what << "without answering with it; it goes again";
    return {.record = std::move(record)};
}
