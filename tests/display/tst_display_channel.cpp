// The till's end of the display channel against a display played here over a real local socket: a
// display gets nothing before it says "ready" and then the latest state at once; a slow display
// never makes states pile up; a display that sends junk is dropped and the next one served; a new
// display takes the place of the one before it. And the sender puts the brand's colour in the text.

#include "features/display/customer_display.h"
#include "features/display/display_channel.h"
#include "support/json_of.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DisplayCall)
Q_DECLARE_METATYPE(Brand)

namespace {
QString stateText(int number) { return uR"({"phase": "cart", "items_total": %1})"_s.arg(number); }

// A display played with Qt's own socket: what it is sent comes out as calls.
struct PlayedDisplay {
    QLocalSocket *socket = new QLocalSocket;
    DisplayChannelEnd *end = nullptr;
    QStringList rendered;

    explicit PlayedDisplay(const QString &address) {
        socket->connectToServer(address);
        if (!socket->waitForConnected(patient(5000))) qFatal("the played display did not connect");
        end = new DisplayChannelEnd(socket);
        QObject::connect(end, &DisplayChannelEnd::called, end, [this](const DisplayCall &call) {
            if (call.method == u"render"_s) rendered.append(call.argument.value_or(u"(none)"_s));
        });
    }
    ~PlayedDisplay() { delete end; }
    void sayReady() { end->send(u"ready"_s); }
};

// The raw bytes of a frame whose payload is `payload`.
QByteArray rawFrame(const QByteArray &payload) {
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

// A display that connects without Qt and reads nothing until told: the kernel's buffer between the
// two ends fills up as it would with a display that hangs.
struct StuckDisplay {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);

    explicit StuckDisplay(const QString &address) {
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(address);
        std::memcpy(where.sun_path, path.constData(), std::size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0) qFatal("no connection");
        const QByteArray ready = display_channel::frameOf(u"ready"_s);
        if (::write(fd, ready.constData(), std::size_t(ready.size())) != ready.size())
            qFatal("ready not sent");
    }
    ~StuckDisplay() { ::close(fd); }
    // Everything sent so far, read once the till has nothing more to write.
    QByteArray drain() {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QByteArray all;
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0) {
                all.append(chunk, got);
                continue;
            }
            // Whatever the till still holds goes out as the buffer empties.
            if (!QTest::qWaitFor(
                    [this] {
                        pollfd waiting{fd, POLLIN, 0};
                        return ::poll(&waiting, 1, 0) > 0;
                    },
                    patient(200)))
                return all;
        }
    }
};

// The argument of every render frame in `bytes`.
QStringList renderedIn(QByteArray bytes) {
    QStringList rendered;
    while (bytes.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData());
        const auto call = jsonOf(bytes.mid(4, length).toStdString());
        rendered.append(QString::fromStdString(call.value("arguments", std::string())));
        bytes.remove(0, 4 + length);
    }
    return rendered;
}
} // namespace

class TestDisplayChannel : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    QString address() const { return m_folder.filePath(u"display.socket"_s); }

private slots:
    void initTestCase() { qRegisterMetaType<DisplayCall>(); }

    void aDisplayGetsTheLatestStateOnceItIsReady() {
        DisplayFeed feed(address());
        QVERIFY(feed.isListening());
        feed.show(stateText(1));
        PlayedDisplay display(address());
        QTRY_COMPARE(feed.findChildren<DisplayChannelEnd *>().size(), 1);
        // Connected but not ready: a state shown now waits, and replaces the one before it.
        feed.show(stateText(2));
        QSignalSpy ready(&feed, &DisplayFeed::displayReady);
        display.sayReady();
        QVERIFY(ready.wait(patient(5000)));
        QTRY_COMPARE(display.rendered, QStringList{stateText(2)});
        feed.show(stateText(3));
        QTRY_COMPARE(display.rendered, (QStringList{stateText(2), stateText(3)}));
    }

    void aDisplayThatReadsNothingHoldsUpNothing() {
        DisplayFeed feed(address());
        StuckDisplay display(address());
        QSignalSpy ready(&feed, &DisplayFeed::displayReady);
        QVERIFY(ready.wait(patient(5000)));
        // Each state about 20 KB: far more than the socket's buffers hold.
        const QString padding(20'000, u'x');
        constexpr int states = 2000;
        for (int at = 1; at <= states; ++at) {
            feed.show(uR"({"phase": "cart", "shop": "%1", "items_total": %2})"_s.arg(padding).arg(at));
            QCoreApplication::processEvents();
        }
        const QStringList rendered = renderedIn(display.drain());
        // What the buffers held when they filled, then the latest: not every state in between.
        QVERIFY2(rendered.size() < 200, qPrintable(QString::number(rendered.size())));
        QVERIFY(rendered.size() >= 2);
        QVERIFY(rendered.last().endsWith(u"\"items_total\": %1}"_s.arg(states)));
    }

    void aDisplayThatSendsJunkIsDropped_data() {
        QTest::addColumn<QByteArray>("junk");
        QTest::newRow("a frame longer than any state")
            << QByteArray::fromHex("7fffffff") + QByteArray(64, 'x');
        QTest::newRow("an empty frame") << QByteArray::fromHex("00000000");
        QTest::newRow("not JSON") << rawFrame("ready");
        QTest::newRow("a list") << rawFrame(R"(["ready"])");
        QTest::newRow("a method that is no text") << rawFrame(R"({"method": 7})");
        QTest::newRow("arguments that are no text") << rawFrame(R"({"method": "ready", "arguments": [1]})");
    }
    void aDisplayThatSendsJunkIsDropped() {
        QFETCH(QByteArray, junk);
        DisplayFeed feed(address());
        feed.show(stateText(1));
        PlayedDisplay junky(address());
        QSignalSpy gone(junky.socket, &QLocalSocket::disconnected);
        QTRY_COMPARE(feed.findChildren<DisplayChannelEnd *>().size(), 1);
        junky.socket->write(junk);
        QVERIFY(gone.wait(patient(5000)));
        QVERIFY(!feed.hasDisplay());

        // The next display is served as the first would have been.
        PlayedDisplay next(address());
        next.sayReady();
        QTRY_COMPARE(next.rendered, QStringList{stateText(1)});
    }

    void aCallOfAnotherMethodChangesNothing() {
        DisplayFeed feed(address());
        feed.show(stateText(1));
        PlayedDisplay display(address());
        // Frames go one by one: each call is its own write.
        QSignalSpy written(display.socket, &QLocalSocket::bytesWritten);
        display.end->send(u"render"_s, stateText(9));
        QVERIFY(written.wait(patient(5000)));
        display.end->send(u"hello"_s);
        QVERIFY(written.wait(patient(5000)));
        // Had either counted, the display would have been dropped or sent something before this.
        display.sayReady();
        QTRY_COMPARE(display.rendered, QStringList{stateText(1)});
        QVERIFY(display.end->isOpen());
    }

    void aNewDisplayTakesThePlaceOfTheOneBefore() {
        DisplayFeed feed(address());
        feed.show(stateText(1));
        PlayedDisplay first(address());
        first.sayReady();
        QTRY_COMPARE(first.rendered.size(), 1);
        QSignalSpy firstGone(first.socket, &QLocalSocket::disconnected);

        PlayedDisplay second(address());
        second.sayReady();
        QTRY_COMPARE(second.rendered, QStringList{stateText(1)});
        QVERIFY(firstGone.count() == 1 || firstGone.wait(patient(5000)));
        feed.show(stateText(2));
        QTRY_COMPARE(second.rendered, (QStringList{stateText(1), stateText(2)}));
        QCOMPARE(first.rendered, QStringList{stateText(1)});
    }

    void theTextCarriesTheBrandsColour_data() {
        QTest::addColumn<Brand>("brand");
        QTest::addColumn<QString>("primary");
        QTest::newRow("no brand colour") << Brand{} << QString();
        QTest::newRow("a brand colour")
            << Brand{.accent = std::nullopt, .primary = QColor(0x0A, 0x7E, 0x5C)} << u"4278877788"_s;
    }
    void theTextCarriesTheBrandsColour() {
        QFETCH(Brand, brand);
        QFETCH(QString, primary);
        const auto json = jsonOf(
            CustomerDisplay::renderText(DisplayState{.phase = DisplayPhase::cart}, brand).toStdString());
        QCOMPARE(QString::fromStdString(json.value("phase", std::string())), u"cart"_s);
        QCOMPARE(json.contains("primary") ? QString::fromStdString(json["primary"].dump()) : QString(),
                 primary);
    }
};

QTEST_MAIN(TestDisplayChannel)
#include "tst_display_channel.moc"
