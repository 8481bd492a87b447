#include "core/reply_body.h"
#include "support/answering_thread.h"
#include "support/fake_service.h"
#include "support/patient_try.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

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
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(service.baseUrl() + QStringLiteral("menu"))));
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

    // A large body's room goes on to the next large body, but only once nobody holds it: a body its
    // reader still keeps stays as it came while the next one arrives, and a body written into the
    // room of one let go of comes whole.
    void roomGoesOnOnlyFromABodyNobodyHolds() {
        const qsizetype size = 40 * 1024 * 1024;
        AnsweringThread first(QByteArray(size, 'a'));
        AnsweringThread second(QByteArray(size, 'b'));
        QNetworkAccessManager manager;
        const auto fetched = [&](const AnsweringThread &service) {
            QNetworkReply *reply =
                manager.get(QNetworkRequest(QUrl(service.baseUrl() + QStringLiteral("menu"))));
            ReplyBody taken(reply);
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, patient(30'000)))
                return QByteArray();
            reply->deleteLater();
            return taken.take();
        };

        const QByteArray kept = fetched(first);
        QByteArray next = fetched(second);
        QCOMPARE(next.size(), size);
        QVERIFY(next == QByteArray(size, 'b'));
        QVERIFY(kept == QByteArray(size, 'a'));

        const char *room = next.constData();
        next = QByteArray();
        const QByteArray again = fetched(first);
        QVERIFY(again == QByteArray(size, 'a'));
        QCOMPARE(again.constData(), room);
    }
};

QTEST_GUILESS_MAIN(TestReplyBody)
#include "tst_reply_body.moc"
