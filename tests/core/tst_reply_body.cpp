#include "core/reply_body.h"
#include "support/fake_service.h"
#include "support/patient_try.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Answers every request with one body from a thread of its own, so that it goes on sending while
// the test's thread is busy.
class AnsweringThread {
public:
    explicit AnsweringThread(const QByteArray &body)
        : m_answer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body) {
        QSemaphore listening;
        m_thread.reset(QThread::create([this, &listening] {
            QTcpServer server;
            if (!server.listen(QHostAddress::LocalHost)) qFatal("the answering thread could not listen");
            m_port = server.serverPort();
            QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
                while (QTcpSocket *socket = server.nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        if (socket->readAll().contains("\r\n\r\n")) socket->write(m_answer);
                    });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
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

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/menu").arg(m_port)); }

private:
    const QByteArray m_answer;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
};

QByteArray megabytes(int count) {
    QByteArray large(count * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char('a' + i % 23);
    return large;
}

} // namespace

class TestReplyBody : public QObject {
    Q_OBJECT
private slots:
    void bodyIsTakenWholeAsItArrives_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray large = megabytes(8);
        QTest::newRow("a few bytes") << 200 << QByteArray("{\"a\":1}");
        QTest::newRow("megabytes, in many pieces") << 200 << large;
        QTest::newRow("a refusal's page") << 500 << QByteArray("<html>down</html>");
        QTest::newRow("nothing") << 204 << QByteArray();
    }
    // When the reply has finished, what is left in its buffer is all that must still be copied on
    // the screen's thread: of a large body, nearly nothing.
    void bodyIsTakenWholeAsItArrives() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeService service;
        service.on("GET", "menu").replyRaw(status, body, "application/json");
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(service.baseUrl() + QStringLiteral("menu"))));
        ReplyBody taken(reply);
        std::optional<qint64> heldAtEnd;
        connect(reply, &QNetworkReply::finished, this, [&] { heldAtEnd = reply->bytesAvailable(); });
        QTRY_VERIFY(heldAtEnd.has_value());

        if (!body.isEmpty()) QCOMPARE_LT(*heldAtEnd, body.size());
        const QByteArray whole = taken.take();
        QCOMPARE(whole.size(), body.size());
        QVERIFY(whole == body);
        QVERIFY(taken.take().isEmpty());
        reply->deleteLater();
    }

    // A thread that was busy for a while finds one piece of the body waiting, not the rest of it:
    // the copy it then makes is short.
    void aThreadThatFellBehindFindsOnePieceWaiting() {
        const QByteArray body = megabytes(8);
        AnsweringThread service(body);
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(service.url()));
        qint64 mostWaiting = 0;
        bool stalled = false;
        // Connected before the body, so it sees what waits before the body takes it.
        connect(reply, &QIODevice::readyRead, this, [&] {
            mostWaiting = std::max(mostWaiting, reply->bytesAvailable());
            if (!std::exchange(stalled, true)) QThread::msleep(300);
        });
        ReplyBody taken(reply);
        QTRY_VERIFY(reply->isFinished());

        QVERIFY(stalled);
        QCOMPARE_LE(mostWaiting, 2 * 1024 * 1024);
        QVERIFY(taken.take() == body);
        reply->deleteLater();
    }
};

QTEST_GUILESS_MAIN(TestReplyBody)
#include "tst_reply_body.moc"
