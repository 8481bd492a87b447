#pragma once

// An https server on 127.0.0.1 that serves an installer the way a download site might: with a
// length, without one (the end of the body is the end of the connection), held half-way until the
// test lets it go on, behind redirects, or not at all. Its certificate is made for these tests only;
// `trustIt` adds it to the process's trusted certificates, so the updater's client, which uses the
// default TLS configuration, accepts it as any public site's.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

#include <memory>

namespace installer_server_detail {
constexpr char certificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBjjCCATagAwIBAgIUbmL2xROKCAQT+pXsvzNj/M+smLYwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjAwNDk1NVoYDzIxMjYxMTIy
MDA0OTU2WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARkOM+sidjz2h/pj01WC5osXwoyjKY7Dr9pcEE77hRBbm2xNAoHF7rF
mLjQYV9bjDk8xI1Qp9RDMzSu+dlHw2kio2QwYjAdBgNVHQ4EFgQUuoSsG2D8Z1GT
CmAW987742geJGAwHwYDVR0jBBgwFoAUuoSsG2D8Z1GTCmAW987742geJGAwDwYD
VR0RBAgwBocEfwAAATAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0YAMEMC
ICPg3TtVJ1BuFY0z2LGFKw5KOkCSztkfUsFG5o2dC2WTAh8cORpilzcvl/Ncs18T
avHHP4xXiRpve6mBWM2oQ1T8
-----END CERTIFICATE-----
)";
constexpr char key[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQglD2KUVIH3ndhXDUN
SBHTsxKywTCBgXMx7U/k5ifu+KehRANCAARkOM+sidjz2h/pj01WC5osXwoyjKY7
Dr9pcEE77hRBbm2xNAoHF7rFmLjQYV9bjDk8xI1Qp9RDMzSu+dlHw2ki
-----END PRIVATE KEY-----
)";
} // namespace installer_server_detail

class InstallerServer : public QObject {
public:
    // The installer's bytes: large enough to arrive in several pieces.
    QByteArray body = QByteArray(300'000, 'x') + QByteArray("end of the installer");
    // Paths asked for, in order.
    QStringList asked;

    static void trustIt() {
        static bool trusted = false;
        if (trusted) return;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(
            QList<QSslCertificate>{QSslCertificate(QByteArray(installer_server_detail::certificate))});
        QSslConfiguration::setDefaultConfiguration(configuration);
        trusted = true;
    }

    InstallerServer() {
        trustIt();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(QByteArray(installer_server_detail::certificate)));
        configuration.setPrivateKey(QSslKey(QByteArray(installer_server_detail::key), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                take(socket);
        });
        if (!m_server.listen(QHostAddress::LocalHost)) qFatal("installer server: cannot listen");
    }

    QString url(const QString &path) const {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    // Lets a download held half-way go on.
    void release() {
        m_released = true;
        for (const QPointer<QTcpSocket> &socket : m_held)
            if (socket) finish(socket);
        m_held.clear();
    }
    // The bytes a held download has sent so far.
    qsizetype half() const { return body.size() / 2; }

private:
    void take(QTcpSocket *socket) {
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // One request after the other on a kept connection.
            while (request->contains("\r\n\r\n")) {
                const QList<QByteArray> first = request->left(request->indexOf("\r\n")).split(' ');
                request->remove(0, request->indexOf("\r\n\r\n") + 4);
                answer(socket, first.size() > 1 ? QString::fromLatin1(first[1]) : QString());
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void answer(QTcpSocket *socket, const QString &path) {
        asked.append(path);
        const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (path == QLatin1String("/tavrilo-50.deb") || path == QLatin1String("/dl/tavrilo.deb")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + length + "\r\n" +
                          body);
        } else if (path == QLatin1String("/no-length.deb")) {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" +
                body);
            closeAfterWrite(socket);
        } else if (path == QLatin1String("/held.deb")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + length + "\r\n" +
                          body.left(half()));
            if (m_released)
                finish(socket);
            else
                m_held.append(socket);
        } else if (path == QLatin1String("/to-https.deb")) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " +
                          url(QStringLiteral("dl/tavrilo.deb")).toLatin1() + "\r\nContent-Length: 0\r\n\r\n");
        } else if (path == QLatin1String("/to-http.deb")) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                          QByteArray::number(m_server.serverPort()) +
                          "/dl/tavrilo.deb\r\nContent-Length: 0\r\n\r\n");
        } else {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    }
    void finish(QTcpSocket *socket) { socket->write(body.mid(half())); }
    // Closes once what was written has gone out.
    static void closeAfterWrite(QTcpSocket *socket) { socket->disconnectFromHost(); }

    QSslServer m_server;
    QList<QPointer<QTcpSocket>> m_held;
    bool m_released = false;
};
