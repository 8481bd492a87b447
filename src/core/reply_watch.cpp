/*
 * Two single-shot timers guard the reply in turn: the connect timer starts with the guard, and the
 * first signal to reach heard() swaps it for the receive timer, which later signals restart.
 */
#include "core/reply_watch.h"

ReplyWatch::ReplyWatch(QNetworkReply *reply, std::chrono::milliseconds connect,
                       std::chrono::milliseconds receive)
    : m_reply(reply), m_receive(receive) {
    m_connectTimer.setSingleShot(true);
    m_receiveTimer.setSingleShot(true);
    const auto timeOut = [this] {
        // Set before the abort, which can emit finished() before it returns: code resumed by that
        // may already ask timedOut().
        m_timedOut = true;
        cutOff();
    };
    QObject::connect(&m_connectTimer, &QTimer::timeout, reply, timeOut);
    QObject::connect(&m_receiveTimer, &QTimer::timeout, reply, timeOut);
    // Any sign of life after the request is on the wire pushes the receive time-out back.
    const auto alive = [this] { heard(); };
    // The timer is the context object, so these connections end with the guard although the reply
    // lives on until deleteLater.
    QObject::connect(reply, &QNetworkReply::requestSent, &m_receiveTimer, alive);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &m_receiveTimer, alive);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_receiveTimer, alive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &m_receiveTimer, alive);
    m_connectTimer.start(connect);
}

ReplyWatch::~ReplyWatch() {
    stop();
    if (m_reply) m_reply->deleteLater();
}

void ReplyWatch::cutOff() {
    if (m_reply) m_reply->abort();
}

void ReplyWatch::stop() {
    m_connectTimer.stop();
    m_receiveTimer.stop();
}

void ReplyWatch::heard() {
    m_connectTimer.stop();
    m_receiveTimer.start(m_receive);
}
