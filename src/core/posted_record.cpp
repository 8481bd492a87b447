/*
 * Turns the outcome of a post into values a caller can decide on. A service failure is kept beside
 * the answer instead of thrown, an answer counts only if its record can be read from it, and
 * failures are sorted into refusals of the record and outcomes still in doubt.
 */
#include "core/posted_record.h"

#include "core/failure_sentence.h"
#include "core/json_values.h"

namespace posted_record {

QCoro::Task<Posted> post(TavriloApi &api, QString path, Json body) {
    Posted posted;
    try {
        auto posting = api.postWithStatus(std::move(path), std::move(body));
        posted.answer = co_await posting;
    } catch (const ApiFailure &failure) {
        posted.failure.emplace(failure);
    }
    co_return posted;
}

std::optional<Json> dataOf(const ApiAnswer &answer) {
    const Json &data = json_values::at(answer.body, "data");
    if (!data.is_object()) return std::nullopt;
    return data;
}

std::optional<Json> recordOf(const ApiAnswer &answer, std::optional<std::int64_t> expectedId) {
    std::optional<Json> data = dataOf(answer);
    if (!data) return std::nullopt;
    const std::optional<std::int64_t> id = json_values::wholeId(json_values::at(*data, "id"));
    // With 7 expected, an answer holding id 8 gives no record.
    if (!id || (expectedId && *id != *expectedId)) return std::nullopt;
    return data;
}

bool refusesTheRecord(const ApiFailure &f) {
    switch (f.kind) {
    case ApiFailureKind::refused:
    case ApiFailureKind::notAllowed:
    case ApiFailureKind::orderChanged:
    case ApiFailureKind::businessDayClosed:
    case ApiFailureKind::periodClosed:
        return true;
    case ApiFailureKind::server:
        // Status 422 refuses the record; 408, 429, 500 or no status at all does not.
        return f.status && *f.status >= 400 && *f.status < 500 && *f.status != 408 && *f.status != 429;
    default:
        return false;
    }
}

bool keyOutcomeUnknown(const std::exception_ptr &failure, bool resent) {
    if (!failure) return false;
    if (outcomeUnknown(failure)) return true;
    // A first attempt has no earlier one in doubt, so its known failure settles it.
    if (!resent) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &service) {
        return !refusesTheRecord(service);
    } catch (...) {
    }
    // An error that is no ApiFailure tells nothing about the earlier attempt, so the write stays
    // kept.
    return true;
}

} // namespace posted_record
