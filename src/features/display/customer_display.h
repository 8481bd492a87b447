#pragma once

// The till's sender of states to the customer-facing display. The host program starts the display
// as a process of its own and says, through `display_channel::address`, where the till listens for
// it; every state handed over goes to the display that has said "ready" (and to one that says it
// later), as "render" with the state's JSON text. Without an address no display is wanted and the
// states go nowhere. Nothing here waits for a display: one that is slow, gone or not started yet
// costs the till nothing but the latest state's text.

#include "core/registry.h"
#include "features/display/display_channel.h"
#include "features/display/display_state.h"
#include "screen_kit/theme/theme_providers.h"

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// The till's end of the channel: listens at an address and keeps the latest state's text for the
// one display connected. A display that connects takes the place of the one before it.
class DisplayFeed : public QObject {
    Q_OBJECT
public:
    explicit DisplayFeed(const QString &address, QObject *parent = nullptr);
    ~DisplayFeed() override;

    bool isListening() const { return m_server.isListening(); }
    // Sent at once to a display that has said "ready"; a display that says it later gets the latest.
    void show(const QString &text);
    // A display is connected and has said "ready".
    bool hasDisplay() const { return m_ready; }

signals:
    // A display said "ready" and was sent the latest state.
    void displayReady();

private:
    void accept();
    void take(QLocalSocket *socket);

    QLocalServer m_server;
    QPointer<DisplayChannelEnd> m_peer;
    bool m_ready = false;
    QString m_latest;
};

class CustomerDisplay {
public:
    // A sender to nowhere.
    CustomerDisplay();
    // Sends to the display that connects at `address`; nowhere when it is empty or cannot be listened at.
    explicit CustomerDisplay(const QString &address);
    virtual ~CustomerDisplay();

    // Hands `state` to the display, to be drawn in the brand's primary colour. Never fails.
    virtual QCoro::Task<> show(DisplayState state, Brand brand);

    // The "render" text of `state`: its JSON, with the brand's primary colour when it has one.
    static QString renderText(DisplayState state, const Brand &brand);

private:
    std::unique_ptr<DisplayFeed> m_feed;
};

inline const Provider<CustomerDisplay> customerDisplayProvider{
    "customerDisplay",
    [](Registry &) { return std::make_unique<CustomerDisplay>(display_channel::address()); }};
