/*
 * Holds the order and the page's flags, and signals after each change so that readers see the new
 * values. Merges go to a second copy, and the order given at the start stays untouched.
 */
#include "features/sales/order_detail_state.h"

#include <utility>

OrderDetailState::OrderDetailState(order_fields::Json order, QString symbol, QObject *parent)
    : QObject(parent), m_given(std::move(order)), m_symbol(std::move(symbol)) {}

std::int64_t OrderDetailState::orderId() const { return order_fields::id(order_fields::at(order(), "id")); }

void OrderDetailState::merge(const order_fields::Json &answer) {
    if (!answer.is_object()) return;
    // Only top-level keys are merged: {"id":7,"total":100} with {"total":80} gives
    // {"id":7,"total":80}, while a nested list is replaced whole.
    order_fields::Json merged = order().is_object() ? order() : order_fields::Json::object();
    for (const auto &[key, value] : answer.items())
        merged[key] = value;
    m_latest = std::move(merged);
    emit orderChanged();
}

void OrderDetailState::beginAction() {
    m_busy = true;
    m_message.reset();
    emit stateChanged();
}

void OrderDetailState::finishAction(std::optional<QString> sentence) {
    // Both fields change before the one signal, so no listener sees the page idle with the old
    // sentence.
    m_busy = false;
    m_message = std::move(sentence);
    emit stateChanged();
}

void OrderDetailState::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit stateChanged();
}

void OrderDetailState::setPrinting(bool printing) {
    if (m_printing == printing) return;
    m_printing = printing;
    emit stateChanged();
}

void OrderDetailState::setMessage(std::optional<QString> message) {
    m_message = std::move(message);
    emit stateChanged();
}
