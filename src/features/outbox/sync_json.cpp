#include "features/outbox/sync_json.h"

#include "core/bounded_json.h"
#include "core/json_values.h"

namespace sync_json {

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

std::optional<Json> storedObject(const QString &text) {
    Json value = bounded_json::parse(utf8(text));
    if (!value.is_object()) return std::nullopt;
    return value;
}

std::optional<Json> dataOf(const ApiAnswer &answer) {
    const Json &data = at(answer.body, "data");
    if (!data.is_object()) return std::nullopt;
    return data;
}

std::optional<std::int64_t> wholeNumber(const Json &value) { return json_values::wholeId(value); }

std::optional<double> amount(const Json &value) { return json_values::moneyGiven(value); }

const Json &at(const Json &object, const char *key) { return json_values::at(object, key); }

} // namespace sync_json
