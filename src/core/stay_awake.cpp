/*
 * Keeps a set of reasons and awaits the hook when the set gains its first or loses its last;
 * repeated or unknown reasons change nothing.
 */
#include "core/stay_awake.h"

StayAwake::StayAwake(Hook hook) : m_hook(std::move(hook)) {}

QCoro::Task<> StayAwake::acquire(QString reason) {
    const bool wasEmpty = m_reasons.isEmpty();
    m_reasons.insert(reason);
    if (wasEmpty) co_await tell();
}

QCoro::Task<> StayAwake::release(QString reason) {
    if (!m_reasons.remove(reason)) co_return;
    if (m_reasons.isEmpty()) co_await tell();
}

QCoro::Task<> StayAwake::tell() {
    if (m_hook) co_await m_hook(!m_reasons.isEmpty());
}
