#pragma once

// A network receipt printer played on 127.0.0.1: it accepts raw TCP connections (as on port 9100)
// and keeps every byte it receives, per connection, optionally also appending them to a file.
// Tests switch it to refuse connections (by not listening) or to break each connection after a
// number of bytes, resetting it so the sender sees the loss.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>
#include <optional>

class QTcpSocket;

namespace fake_printer {

class FakePrinter : public QObject {
    Q_OBJECT
public:
    explicit FakePrinter(QObject *parent = nullptr);
    ~FakePrinter() override;

    // Listens on 127.0.0.1 at `port`, or at a free port for 0. False when the port is taken.
    bool listen(quint16 port = 0);
    // Stops listening: new connections are refused, and the port is kept from other listeners
    // until `listen` takes it again. Open connections go on.
    void stopListening();
    bool isListening() const { return m_server.isListening(); }
    // The port it listens, or last listened, on.
    quint16 port() const { return m_port; }

    // Breaks every connection once it has received `bytes` bytes (those are kept); none: never.
    void failAfter(std::optional<qint64> bytes) { m_failAfter = bytes; }
    // Also appends every byte received to this file. False when it cannot be opened.
    bool appendTo(const QString &path);

    // Every byte received, in order of the connections.
    QByteArray received() const;
    // The bytes of each connection, in the order they were accepted.
    const QList<QByteArray> &connections() const { return m_connections; }
    // Connections that ended, by the sender's close or by a break.
    int closedCount() const { return m_closed; }
    void clear();

signals:
    void connectionClosed();

private:
    void accept();
    void read(QTcpSocket *socket, qsizetype index);
    void releasePort();

    QTcpServer m_server;
    quint16 m_port = 0;
    std::optional<qint64> m_failAfter;
    std::unique_ptr<QFile> m_file;
    QList<QByteArray> m_connections;
    int m_closed = 0;
    // A socket bound to the port while not listening; -1: none.
    int m_heldPort = -1;
};

} // namespace fake_printer
