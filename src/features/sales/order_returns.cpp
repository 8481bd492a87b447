#include "features/sales/order_returns.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/money.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "features/sales/order_action_steps.h"
#include "features/sales/order_actions.h"
#include "features/shifts/current_shift.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace order_returns {

std::vector<order_fields::Json> returnableLines(const order_fields::Json &answer) {
    std::vector<order_fields::Json> lines;
    for (order_fields::Json &line :
         order_fields::maps(order_fields::at(order_fields::at(answer, "data"), "lines")))
        if (order_fields::number(order_fields::at(line, "returnable")) > 0) lines.push_back(std::move(line));
    return lines;
}

order_fields::Json returnBody(const ReturnChoice &choice, const std::optional<QString> &approvalToken) {
    order_fields::Json body = order_fields::Json::object();
    body["items"] = order_fields::Json::array();
    for (const order_fields::Json &item : choice.items)
        body["items"].push_back(item);
    body["reason"] = choice.reason.toStdString();
    if (approvalToken) body["approval_token"] = approvalToken->toStdString();
    return body;
}

bool isThisReturn(const order_fields::Json &taken, const ReturnChoice &choice,
                  const std::map<std::int64_t, QString> &names) {
    const QString said = order_fields::text(order_fields::at(taken, "reason"));
    if (!said.isEmpty() && said != choice.reason) return false;
    const std::vector<order_fields::Json> items = order_fields::maps(order_fields::at(taken, "items"));
    const bool byId = std::ranges::all_of(items, [](const order_fields::Json &item) {
        return order_fields::id(order_fields::at(item, "order_item_id")) > 0;
    });
    const auto lineOf = [&](std::int64_t lineId) {
        const auto named = names.find(lineId);
        return byId ? QString::number(lineId) : named == names.end() ? QString() : named->second;
    };
    std::map<QString, double> sent;
    for (const order_fields::Json &item : choice.items)
        sent[lineOf(order_fields::id(order_fields::at(item, "order_item_id")))] +=
            json_values::money(order_fields::at(item, "quantity"));
    std::map<QString, double> held;
    for (const order_fields::Json &item : items)
        held[byId ? QString::number(order_fields::id(order_fields::at(item, "order_item_id")))
                  : order_fields::text(order_fields::at(item, "name"))] +=
            json_values::money(order_fields::at(item, "quantity"));
    return std::ranges::equal(sent, held, [](const auto &one, const auto &other) {
        return one.first == other.first && std::abs(one.second - other.second) < 1e-6;
    });
}

QString takenBackSentence(const order_fields::Json &answer, const QString &symbol) {
    const order_fields::Json &data = order_fields::at(answer, "data");
    return QStringLiteral("Taken back (") + order_fields::text(order_fields::at(data, "return_no")) +
           QStringLiteral("). ") +
           giveBackInCash(order_fields::number(order_fields::at(data, "total")), symbol) +
           QStringLiteral(".");
}

} // namespace order_returns

namespace {

Q_LOGGING_CATEGORY(lcReturns, "tavrilo.returns")

// The cash a return gave back left the drawer open here: kept against it, so the figures the till
// works out itself, when the service cannot give them, count it too.
QCoro::Task<> keepCashRefund(GenerationGuard alive, std::int64_t orderId, order_fields::Json answer) {
    const order_fields::Json &data = order_fields::at(answer, "data");
    const double amount = order_fields::number(order_fields::at(data, "total"));
    const std::optional<LocalShift> &drawer = alive.registry().read(currentShiftProvider).state();
    if (order_fields::text(order_fields::at(data, "refund_method")) != u"cash" || !(amount > 0) || !drawer)
        co_return;
    QString key = order_fields::text(order_fields::at(data, "return_no"));
    if (key.isEmpty()) key = order_fields::text(order_fields::at(data, "id"));
    try {
        auto keeping = alive.registry()
                           .read(offlineStoreProvider)
                           .keepCashRefund(drawer->clientUuid, orderId, key, amount);
        co_await keeping;
    } catch (const std::exception &error) {
        qCWarning(lcReturns) << "a cash return could not be kept against the drawer:" << error.what();
    }
}

// The ids of the returns an order lists.
QSet<QString> returnIdsOf(const order_fields::Json &order) {
    QSet<QString> ids;
    for (const order_fields::Json &taken : order_fields::maps(order_fields::at(order, "returns")))
        ids.insert(order_fields::text(order_fields::at(taken, "id")));
    return ids;
}

// What a read-back found of a return whose outcome no answer gave.
struct ReadBack {
    // The return sent, as the "data" of an answer; none when the order does not hold it.
    std::optional<order_fields::Json> answer{};
    // The order holds a return it did not have before, which is not the one sent.
    bool another = false;
};

// After a return whose outcome no answer gave: the order as the service now has it, merged over the
// shown one, and the return it holds that was not there before with the items and reason sent.
// Throws the read's failure, which leaves the outcome unknown.
QCoro::Task<ReadBack> readBackReturn(GenerationGuard alive, QPointer<OrderDetailState> state,
                                     QSet<QString> before, ReturnChoice choice,
                                     std::map<std::int64_t, QString> names) {
    auto reading = alive.registry().read(apiProvider).getObject(order_actions::orderPath(state->orderId()));
    const order_fields::Json fresh = co_await reading;
    if (!state || !alive) co_return ReadBack{};
    const order_fields::Json &order = order_fields::at(fresh, "data");
    if (!order.is_object()) throw TavriloApi::strayAnswer();
    state->merge(order);
    ReadBack found;
    for (const order_fields::Json &taken : order_fields::maps(order_fields::at(order, "returns"))) {
        if (before.contains(order_fields::text(order_fields::at(taken, "id")))) continue;
        // Another till may have taken items of this sale back meanwhile, for the same reason.
        if (order_returns::isThisReturn(taken, choice, names))
            co_return ReadBack{.answer = order_fields::Json{{"data", taken}}};
        found.another = true;
    }
    co_return found;
}

// Posts one return (with a manager's PIN when the service asks for one) and says what came back.
// Cash is never said before the service has the return: an outcome no answer gave (no answer, a
// failure of the service, an answer without the return) is read back from the order first.
QCoro::Task<> sendReturn(GenerationGuard alive, QPointer<OrderDetailState> state,
                         QPointer<QQuickItem> context, ReturnChoice choice,
                         std::map<std::int64_t, QString> names) {
    const QString symbol = state->symbol();
    const QSet<QString> before = returnIdsOf(state->order());
    auto posting = order_actions::postWithApproval(alive, state, context,
                                                   {.doing = "taking items back",
                                                    .tail = QStringLiteral("till-returns"),
                                                    .body =
                                                        [choice](const std::optional<QString> &token) {
                                                            return order_returns::returnBody(choice, token);
                                                        },
                                                    .action = ApprovalAction::refund,
                                                    .reason = order_returns::approvalReason,
                                                    .needsInternet = order_returns::needsInternetSentence,
                                                    .readsBack = true});
    const order_actions::ApprovedPostEnd posted = co_await posting;
    if (!state || !alive) co_return;
    std::optional<order_fields::Json> answer = posted.answer;
    const bool unknown = posted.unknown || (answer && !order_fields::at(*answer, "data").is_object());
    if (!unknown && !answer) co_return;
    if (unknown) {
        ReadBack found;
        try {
            auto reading = readBackReturn(alive, state, before, choice, std::move(names));
            found = co_await reading;
        } catch (const std::exception &error) {
            qCWarning(lcReturns) << "a return whose answer was lost could not be read back:" << error.what();
            if (state && alive) state->finishAction(order_returns::unknownReturnSentence);
            co_return;
        }
        if (!state || !alive) co_return;
        if (!found.answer) {
            state->finishAction(found.another ? order_returns::otherReturnSentence
                                              : order_returns::notTakenBackSentence);
            co_return;
        }
        answer = std::move(found.answer);
    }
    auto keeping = keepCashRefund(alive, state->orderId(), *answer);
    co_await keeping;
    if (!state || !alive) co_return;

    const QString sentence = order_returns::takenBackSentence(*answer, symbol);
    if (unknown) {
        // The order was read with the return in it already.
        state->finishAction(sentence);
        co_return;
    }
    // The order as the service now has it, with the new return; the sentence stands without it.
    try {
        auto reading = alive.registry().read(apiProvider).get(order_actions::orderPath(state->orderId()));
        const order_fields::Json fresh = co_await reading;
        if (!state || !alive) co_return;
        state->merge(order_fields::at(fresh, "data"));
    } catch (const ApiFailure &) {
    } catch (const std::exception &error) {
        qCWarning(lcOrderActions) << "the order could not be read again after a return:" << error.what();
    }
    if (!state || !alive) co_return;
    state->finishAction(sentence);
}

} // namespace

QCoro::Task<> returnOrderItems(QPointer<OrderDetailState> state, QPointer<QQuickItem> context) {
    Registry *registry = Registry::currentOrNull();
    if (!state || !registry || registry->isTornDown()) co_return;
    const GenerationGuard alive(*registry);
    state->beginAction();
    std::vector<order_fields::Json> lines;
    std::optional<QString> failed;
    try {
        auto reading = registry->read(apiProvider)
                           .getObject(order_actions::orderPath(state->orderId(), u"till-returnable"));
        lines = order_returns::returnableLines(co_await reading);
    } catch (...) {
        failed = failureSentence(
            std::current_exception(), unexpectedFailureSentence,
            {.doing = "reading the returnable lines", .offline = order_returns::needsInternetSentence});
    }
    if (!state || !alive) co_return;
    if (failed) {
        state->finishAction(std::move(failed));
        co_return;
    }
    if (lines.empty()) {
        state->finishAction(order_returns::allReturnedSentence);
        co_return;
    }
    state->setBusy(false);
    if (!context) co_return;
    std::map<std::int64_t, QString> names;
    for (const order_fields::Json &line : lines)
        names[order_fields::id(order_fields::at(line, "order_item_id"))] =
            order_fields::text(order_fields::at(line, "name"));

    std::optional<ReturnChoice> choice;
    try {
        auto asking = askReturnChoice(context, std::move(lines), state->symbol());
        choice = co_await asking;
    } catch (...) {
        if (state && alive)
            state->setMessage(failureSentence(std::current_exception(), unexpectedFailureSentence,
                                              {.doing = "the return dialog"}));
        co_return;
    }
    if (!choice || !state || !alive) co_return;
    co_await sendReturn(alive, state, context, std::move(*choice), std::move(names));
}
