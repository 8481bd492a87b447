#pragma once

// Asks the service the same question every so often while it runs, and hands each answer that
// still counts to its owner.
//
// A tick sets nothing out while a poll is still on its way, so a slow service is never asked again
// and again behind its own back; a poll the owner asks for goes at once. Of the answers, the one of
// the latest poll started wins: one that comes back after a later poll's answer was taken is
// dropped, and so is every answer of a poll that set out before a stop or before the owner said
// that what it knows has changed (`dropPending`). A failed poll hands nothing over.

#include "core/api_failure.h"
#include "core/latest_answer.h"

#include <QObject>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class Poller : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Sets one poll out; called as the poll starts, so it reads then what to ask.
    using Ask = std::function<QCoro::Task<Json>()>;
    // Takes an answer that counts. False when it did not read: the answer is not taken, and an
    // earlier poll still on its way may yet be.
    using Take = std::function<bool(const Json &answer)>;

    Poller(std::chrono::milliseconds every, Ask ask, Take take, QObject *parent = nullptr);

    // Ticks from now on, the first one `every` from now; the owner polls at once if it wants to.
    void start();
    // No more ticks; whatever is still on its way is dropped.
    void stop();
    bool running() const { return m_timer.isActive(); }
    // Polls now, whether or not another poll is on its way.
    QCoro::Task<> poll();
    // The answers of the polls already on their way no longer count.
    void dropPending() { m_answers.invalidate(); }
    // Polls set out and not yet back.
    int onTheWay() const { return m_onTheWay; }

private:
    Ask m_ask;
    Take m_take;
    QTimer m_timer;
    LatestAnswer m_answers;
    int m_onTheWay = 0;
};
