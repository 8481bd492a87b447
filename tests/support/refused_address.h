#pragma once

// An address of the service where nobody answers: a connection to it is refused, as when the
// link is down.

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

inline QString refusedServiceUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 closed = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(closed);
}
