#pragma once

// An HTTP server of one fixed answer, from a thread of its own: it goes on sending while the
// thread that asked is busy. Given a path, it answers only the requests for it, and every other
// with 404 (a screen shown beside it asks for more than the one answer). The fake service answers
// on the thread it was made on, so a test or a benchmark that blocks that thread, or times it, would
// stop or count the service's writing too.

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

class AnsweringThread {
public:
    explicit AnsweringThread(const QByteArray &body, QByteArray path = {})
        : m_path(std::move(path)),
          m_answer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body) {
        QSemaphore listening;
        m_thread.reset(QThread::create([this, &listening] {
            QTcpServer server;
            if (!server.listen(QHostAddress::LocalHost)) qFatal("the answering thread could not listen");
            m_port = server.serverPort();
            QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
                while (QTcpSocket *socket = server.nextPendingConnection())
                    serve(socket);
            });
            listening.release();
            QEventLoop().exec();
        }));
        m_thread->start();
        listening.acquire();
    }
    ~AnsweringThread() {
        m_thread->quit();
        m_thread->wait();
    }
    AnsweringThread(const AnsweringThread &) = delete;
    AnsweringThread &operator=(const AnsweringThread &) = delete;

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(m_port); }

private:
    // A kept-alive connection carries one request after another; each (a GET, without a body)
    // ends with an empty line.
    void serve(QTcpSocket *socket) {
        auto heard = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, heard] {
            heard->append(socket->readAll());
            for (qsizetype end = heard->indexOf("\r\n\r\n"); end >= 0; end = heard->indexOf("\r\n\r\n")) {
                const QByteArray requestLine = heard->left(heard->indexOf("\r\n"));
                heard->remove(0, end + 4);
                if (m_path.isEmpty() || requestLine.contains(m_path))
                    socket->write(m_answer);
                else
                    socket->write(notFound);
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static constexpr char notFound[] =
        "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";

    const QByteArray m_path;
    const QByteArray m_answer;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
};
