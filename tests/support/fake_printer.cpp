#include "support/fake_printer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>

#include <algorithm>

namespace fake_printer {

FakePrinter::FakePrinter(QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakePrinter::accept);
}

FakePrinter::~FakePrinter() = default;

bool FakePrinter::listen(quint16 port) {
    if (!m_server.listen(QHostAddress::LocalHost, port)) return false;
    m_port = m_server.serverPort();
    return true;
}

void FakePrinter::stopListening() { m_server.close(); }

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
