#pragma once

// The channel between the till and its customer display, "pk.tavrilo.pos/customer_display_view",
// carried over a local socket between the till's process and the display's. The display says
// "ready"; the till answers with "render" and the JSON text of the state to show, and sends "render"
// again whenever the state changes. Each call is one frame: its length as four bytes, most
// significant first, then a JSON object {"method": <text>, "arguments": <text or null>}.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QLocalSocket;

namespace display_channel {

inline constexpr char name[] = "pk.tavrilo.pos/customer_display_view";
inline constexpr char ready[] = "ready";
inline constexpr char render[] = "render";
// The longest frame either end takes. A state of a few hundred lines is far below it; a longer
// frame means the peer speaks something else.
inline constexpr quint32 longestFrame = 4 * 1024 * 1024;
// Set by the host program when a display may be used: the path of the socket where the till
// listens and the display connects.
inline constexpr char addressVariable[] = "TAVRILO_CUSTOMER_DISPLAY_SOCKET";

// The socket's path the host program gave; empty when no display is to be used.
QString address();

// One call as a frame.
QByteArray frameOf(const QString &method, const std::optional<QString> &argument = std::nullopt);

} // namespace display_channel

struct DisplayCall {
    QString method{};
    std::optional<QString> argument{};
};

// One end of the channel over a connected local socket: the calls the other end makes come out as
// `called`, calls of its own go in through `send`. At most one frame waits while the peer is slow to
// read: a later call takes the waiting one's place, so a peer that reads slowly or not at all costs
// one frame of memory and never holds up the caller. A peer of another user, or one that sends
// anything but frames of calls, is dropped.
class DisplayChannelEnd : public QObject {
    Q_OBJECT
public:
    // Takes over `socket`, which is connected.
    explicit DisplayChannelEnd(QLocalSocket *socket, QObject *parent = nullptr);
    ~DisplayChannelEnd() override;

    void send(const QString &method, const std::optional<QString> &argument = std::nullopt);
    bool isOpen() const { return !m_closed; }

signals:
    void called(const DisplayCall &call);
    // Once: the peer went away or was dropped. Nothing is sent or read after it.
    void closed();

private:
    void readFrames();
    void writeWaiting();
    void drop();

    QPointer<QLocalSocket> m_socket;
    QByteArray m_read;
    QByteArray m_waiting;
    bool m_closed = false;
};
