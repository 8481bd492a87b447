#pragma once

// The body of one network reply, taken off the reply as it arrives. Read in one go once the reply
// has finished, a menu of tens of megabytes is copied out of the reply's buffer in one piece on the
// screen's thread, long enough to miss several frames; taken piece by piece, each copy is short.

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>

class ReplyBody {
public:
    explicit ReplyBody(QNetworkReply *reply);
    ~ReplyBody();
    ReplyBody(const ReplyBody &) = delete;
    ReplyBody &operator=(const ReplyBody &) = delete;

    // The whole body, once the reply has finished; what is still unread is read now.
    QByteArray take();

private:
    void takeAvailable();

    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QMetaObject::Connection m_arriving;
};
