/*
 * Keeps the display connected to the till by cycling between an attempt, an open channel end and a
 * wait on `m_retry`. A failed attempt or a closed end starts the timer, and its timeout starts the
 * next attempt.
 */
#include "features/display/display_receiver.h"

#include "features/display/customer_display_app.h"

#include <QLocalSocket>

DisplayReceiver::DisplayReceiver(const QString &address, CustomerDisplayAppState *app, QObject *parent)
    : QObject(parent), m_address(address), m_app(app) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &DisplayReceiver::connectToTill);
    connect(app, &CustomerDisplayAppState::ready, this, &DisplayReceiver::sayReady);
    connectToTill();
}

void DisplayReceiver::connectToTill() {
    // One attempt at a time, and none while an end is open.
    if (m_connecting || isConnected()) return;
    m_connecting = true;
    auto *socket = new QLocalSocket(this);
    connect(socket, &QLocalSocket::connected, this, [this, socket] {
        // From here the socket belongs to the channel end. Left connected, the error handler below
        // would delete it under that end and start a second retry.
        socket->disconnect(this);
        m_connecting = false;
        auto *end = new DisplayChannelEnd(socket, this);
        m_end = end;
        connect(end, &DisplayChannelEnd::called, this, [this](const DisplayCall &call) {
            // A text that is no state fails that call alone: the screen stays as it was.
            if (call.method == QLatin1String(display_channel::render) && call.argument && m_app)
                m_app->render(*call.argument);
        });
        connect(end, &DisplayChannelEnd::closed, this, [this, end] {
            // Deleted later because this runs inside the end's own signal.
            end->deleteLater();
            if (m_app) m_app->forget();
            m_retry.start();
        });
        // Covers an application that was built before the connection; its `ready` signal covers
        // the other order.
        sayReady();
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] {
        // A socket that failed reports nothing more here, so one attempt starts the retry once.
        socket->disconnect(this);
        socket->deleteLater();
        m_connecting = false;
        m_retry.start();
    });
    // Called last, since a local socket can connect or fail within this call and the handlers must
    // be in place by then.
    socket->connectToServer(m_address);
}

void DisplayReceiver::sayReady() {
    // Said once the application is built, and again to every till it connects to after that.
    if (m_app && m_app->saidReady() && isConnected())
        m_end->send(QString::fromLatin1(display_channel::ready));
}
