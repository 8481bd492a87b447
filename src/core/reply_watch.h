#pragma once

// Guards one network reply while a coroutine awaits it: aborts it when it is not on the wire within
// the connect time-out or goes silent longer than the receive time-out afterwards, and hands it to
// deleteLater when the guard goes. Our own timers, so a time-out is known to be ours: an abort we
// did not cause is a cancellation, not a lost connection.

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <chrono>

class ReplyWatch {
public:
    ReplyWatch(QNetworkReply *reply, std::chrono::milliseconds connect, std::chrono::milliseconds receive);
    ~ReplyWatch();
    ReplyWatch(const ReplyWatch &) = delete;
    ReplyWatch &operator=(const ReplyWatch &) = delete;

    // Null once the reply has been destroyed.
    QNetworkReply *reply() const { return m_reply.data(); }
    bool timedOut() const { return m_timedOut; }
    // Aborts the reply now, for a reason of the caller's (not a time-out).
    void cutOff();
    // The reply has finished: no time-out may fire any more.
    void stop();

private:
    void heard();

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_receive;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    bool m_timedOut = false;
};
