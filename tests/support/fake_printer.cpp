#include "support/fake_printer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace fake_printer {

FakePrinter::FakePrinter(QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakePrinter::accept);
}

FakePrinter::~FakePrinter() { releasePort(); }

bool FakePrinter::listen(quint16 port) {
    releasePort();
    if (!m_server.listen(QHostAddress::LocalHost, port)) return false;
    m_port = m_server.serverPort();
    return true;
}

// The port stays bound by a socket that does not listen, so a connection to it is refused and no
// other program's listener, among the tests running side by side, can take it meanwhile.
void FakePrinter::stopListening() {
    m_server.close();
    releasePort();
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    if (held < 0) return;
    const int on = 1;
    ::setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(held, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        m_heldPort = held;
    else
        ::close(held);
}

void FakePrinter::releasePort() {
    if (m_heldPort < 0) return;
    ::close(m_heldPort);
    m_heldPort = -1;
}

bool FakePrinter::appendTo(const QString &path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    m_file = std::move(file);
    return true;
}

QByteArray FakePrinter::received() const {
    QByteArray all;
    for (const auto &bytes : m_connections)
        all += bytes;
    return all;
}

void FakePrinter::clear() {
    m_connections.clear();
    m_closed = 0;
}

void FakePrinter::accept() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        const qsizetype index = m_connections.size();
        m_connections.append(QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { read(socket, index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
            read(socket, index);
            ++m_closed;
            socket->deleteLater();
            emit connectionClosed();
        });
        read(socket, index);
    }
}

void FakePrinter::read(QTcpSocket *socket, qsizetype index) {
    if (index >= m_connections.size()) return; // cleared meanwhile
    QByteArray chunk = socket->readAll();
    if (m_failAfter)
        chunk.truncate(std::clamp<qint64>(*m_failAfter - m_connections[index].size(), 0, chunk.size()));
    m_connections[index] += chunk;
    if (m_file && !chunk.isEmpty()) {
        m_file->write(chunk);
        m_file->flush();
    }
    if (m_failAfter && m_connections[index].size() >= *m_failAfter &&
        socket->state() == QAbstractSocket::ConnectedState) {
        // A reset, not a polite close: the sender must learn that the rest was lost.
        socket->disconnect(this);
        const linger reset{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        socket->abort();
        ++m_closed;
        socket->deleteLater();
        emit connectionClosed();
    }
}

} // namespace fake_printer
