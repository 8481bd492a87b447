/*
 * Polls on a timer or on demand; since polls may overlap and finish out of order, each carries a
 * ticket that decides on return whether its answer still counts.
 */
#include "core/poller.h"

#include <QPointer>

Poller::Poller(std::chrono::milliseconds every, Ask ask, Take take, QObject *parent)
    : QObject(parent), m_ask(std::move(ask)), m_take(std::move(take)) {
    m_timer.setInterval(every);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onTheWay == 0) poll();
    });
}

void Poller::start() { m_timer.start(); }

void Poller::stop() {
    m_timer.stop();
    dropPending();
}

QCoro::Task<> Poller::poll() {
    QPointer self(this);
    const LatestAnswer::Ticket ticket = m_answers.ask();
    // Lowered again on each way out while the poller lives: a count stuck above zero would silence
    // the ticks.
    ++m_onTheWay;
    Json answer;
    try {
        auto asking = m_ask();
        answer = co_await asking;
    } catch (const ApiFailure &) {
        if (self) --m_onTheWay;
        co_return;
    } catch (...) {
        if (self) --m_onTheWay;
        throw;
    }
    if (!self) co_return;
    --m_onTheWay;
    if (!m_answers.isNewerThanTaken(ticket)) co_return;
    if (!m_take(answer)) co_return;
    m_answers.take(ticket);
}
