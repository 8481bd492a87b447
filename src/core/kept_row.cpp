/*
 * Posts one kept row and reduces the outcome to a `RowSent`, telling the store through the row's
 * own functions. A row with an `unsendable` sentence is marked without a request. A failure passes
 * the kind's `refuses` rule and, where set, `heldAlready`; what comes of that ends in `settleRow`,
 * just as a 2xx answer does.
 */
#include "core/kept_row.h"

#include "core/posted_record.h"

namespace {

// What the row becomes once the service's answer has been read.
QCoro::Task<RowSent> settleRow(const KeptRow &row, RowRecord answered, ServiceLifetime::Token alive) {
    // A record outweighs a refusal: with both set, the row counts as taken.
    if (!answered.record) {
        if (answered.refusal.isEmpty()) co_return RowSent::kept;
        auto failing = row.markRefused(answered.refusal);
        co_await failing;
        alive.check();
        co_return RowSent::refused;
    }
    // One step at a time: a step that throws ends the loop, so later steps don't run and `taken`
    // isn't returned.
    for (const auto &step : row.whenTaken) {
        auto telling = step(*answered.record);
        co_await telling;
        alive.check();
    }
    co_return RowSent::taken;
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
        // Tested before `refuses`, so a lost link never marks the row.
        if (failure.kind == ApiFailureKind::offline) co_return RowSent::offline;
        if (!row.refuses(failure)) co_return RowSent::kept;
        // Stands when there is no `heldAlready`; an empty message would make `settleRow` keep the
        // row.
        RowRecord refused{.refusal = failure.message};
        if (row.heldAlready) {
            auto asking = row.heldAlready(failure);
            refused = co_await asking;
            alive.check();
        }
        auto settling = settleRow(row, std::move(refused), alive);
        co_return co_await settling;
    }
    auto settling = settleRow(row, row.recordIn(*posted.answer), alive);
    co_return co_await settling;
}

RowRecord recordOrKept(std::optional<nlohmann::ordered_json> record,
                       QMessageLogger::CategoryFunction category, const char *what) {
    if (!record)
        qCWarning(category) << "the service took" << what << "without answering with it; it goes again";
    return {.record = std::move(record)};
}
