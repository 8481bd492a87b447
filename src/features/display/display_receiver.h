#pragma once

// The display's end of the channel: connects to the till where the host program said, says
// "ready" once the display application is built, and draws every "render" it is sent. The till may
// not be listening yet (it listens once it sells) or may go and come back (a restart of its
// registry): the receiver tries again every `retryInterval` and says "ready" on every new
// connection, so the till sends its latest state at once. While no till is connected the display
// shows its first state, not the last one of a till that has gone.

#include "features/display/display_channel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class CustomerDisplayAppState;

class DisplayReceiver : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds retryInterval{1000};

    DisplayReceiver(const QString &address, CustomerDisplayAppState *app, QObject *parent = nullptr);

    bool isConnected() const { return m_end && m_end->isOpen(); }

private:
    void connectToTill();
    void sayReady();

    QString m_address;
    QPointer<CustomerDisplayAppState> m_app;
    QPointer<DisplayChannelEnd> m_end;
    QTimer m_retry;
    bool m_connecting = false;
};
