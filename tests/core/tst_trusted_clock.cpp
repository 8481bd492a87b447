/*
 * Checks how a trusted clock combines server times with the device clock, what it stores of them,
 * and which HTTP date headers it can read. Most tests build a fresh fixture in which the clock
 * runs over an in-memory secret store and a device clock set by hand, so no test depends on real
 * time or on state left by another. Server times go in through the fixture; results come back from
 * the clock's getters, its change signal, the stored text and a count of writes. The header tests
 * need no fixture, because parsing is a static call.
 */
#include "core/trusted_clock.h"

#include "support/in_memory_secret_backend.h"
#include "support/manual_clock.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace std::chrono;
using Op = InMemorySecrets::Op;

namespace {
const QString kKey = QStringLiteral("tavrilo.clock.last_server_at");

// Builds a UTC time from calendar parts by adding the time of day to midnight of that date and
// converting the sum to microseconds since the Unix epoch.
UtcTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    // The leading :: is needed because the variable being declared is itself called day and
    // already hides the chrono type inside its own initializer.
    const sys_days day{year{y} / month{mo} / ::day{d}};
    return UtcTime::fromMicroseconds(
        duration_cast<microseconds>(day.time_since_epoch() + hours(h) + minutes(mi) + seconds(s)).count());
}

const UtcTime kServer = at(2024, 3, 5, 14, 7, 9);

// Member order matters: each initializer uses members declared above it, and destruction runs in
// reverse, so the clock goes before the store and device it was built on. The device starts
// exactly on kServer, so a test that never sets it sees no difference between the two clocks.
struct ClockGround {
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    InMemorySecretBackend backend{secrets};
    SecureStore store{backend};
    ManualClock device{kServer};
    TrustedClock clock{store, device};

    // Reports one server time and gives false if the task fails, so callers wrap it in QVERIFY to
    // stop at the step that went wrong.
    bool see(UtcTime time) { return TaskWatch<>(clock.sawServerTime(time)).succeeded(); }
    // Counts Write calls for this one key since the fixture was built. Values a test puts straight
    // into the map are not counted.
    int writes() const { return secrets->calls(Op::Write, kKey); }
};

using Offsets = QList<qint64>; // microseconds after kServer
} // namespace

class TestTrustedClock : public QObject {
    Q_OBJECT
private slots:
    void deviceTimeAgainstTheNewestServerTime_data() {
        QTest::addColumn<bool>("serverSeen");
        QTest::addColumn<qint64>("deviceBehind"); // microseconds before the server time
        QTest::addColumn<bool>("rolledBack");
        QTest::addColumn<bool>("nowIsServerTime");
        // The sentinel can't collide with a real expectation, since a device behind the server
        // gives 0 and not a negative duration.
        QTest::addColumn<qint64>("awayFor"); // -1: none
        const qint64 s = 1'000'000;
        QTest::newRow("no server time seen") << false << 660 * s << false << false << qint64(-1);
        QTest::newRow("device 11 min behind") << true << 660 * s << true << true << qint64(0);
        QTest::newRow("device exactly 600 s behind") << true << 600 * s << false << true << qint64(0);
        // The limit is exclusive: 600,000,000 us behind is still tolerated, while 600,000,001 us
        // counts as rolled back. In both cases now() stays on the server time.
        QTest::newRow("device 600 s and 1 us behind") << true << 600 * s + 1 << true << true << qint64(0);
        QTest::newRow("device on the server time") << true << qint64(0) << false << true << qint64(0);
        // A negative value puts the device ahead: kServer minus -300 s is 14:12:09. now() then
        // follows the device, and awayFor() is the 300 s gap.
        QTest::newRow("device 5 min ahead") << true << -300 * s << false << false << 300 * s;
    }
    void deviceTimeAgainstTheNewestServerTime() {
        QFETCH(bool, serverSeen);
        QFETCH(qint64, deviceBehind);
        QFETCH(bool, rolledBack);
        QFETCH(bool, nowIsServerTime);
        QFETCH(qint64, awayFor);
        ClockGround ground;
        if (serverSeen) QVERIFY(ground.see(kServer));
        // The device moves after the server time was reported, so the getters have to read it when
        // asked and not rely on a reading taken in sawServerTime().
        ground.device.set(kServer - Microseconds(deviceBehind));

        QCOMPARE(ground.clock.rolledBack(), rolledBack);
        QCOMPARE(ground.clock.now(), nowIsServerTime ? kServer : ground.device.now());
        QCOMPARE(ground.clock.awayFor(),
                 awayFor < 0 ? std::optional<Microseconds>() : std::optional(Microseconds(awayFor)));
    }

    void serverTimesMoveForwardAndPersistOncePerMinute_data() {
        QTest::addColumn<Offsets>("seen");
        QTest::addColumn<qint64>("newest");
        QTest::addColumn<Offsets>("persisted");
        QTest::addColumn<int>("moves"); // times the newest server time moved forward
        const qint64 s = 1'000'000;
        QTest::newRow("the first is persisted") << Offsets{0} << qint64(0) << Offsets{0} << 1;
        QTest::newRow("an equal time changes nothing") << Offsets{0, 0} << qint64(0) << Offsets{0} << 1;
        QTest::newRow("an older time changes nothing") << Offsets{0, -5 * s} << qint64(0) << Offsets{0} << 1;
        QTest::newRow("30 s later is held in memory") << Offsets{0, 30 * s} << 30 * s << Offsets{0} << 2;
        // One microsecond short of the minute: the newest time moves and the signal fires a second
        // time, but nothing is written.
        QTest::newRow("just under 60 s later is held")
            << Offsets{0, 60 * s - 1} << 60 * s - 1 << Offsets{0} << 2;
        // The minute is measured from the last persisted time, not from the last one seen. 30 s is
        // held, 60 s is written although it is only 30 s after its predecessor, and 90 s is held
        // again because it is 30 s past the new mark. All four still move the newest time.
        QTest::newRow("60 s after the last persisted is persisted")
            << Offsets{0, 30 * s, 60 * s, 90 * s} << 90 * s << Offsets{0, 60 * s} << 4;
    }
    void serverTimesMoveForwardAndPersistOncePerMinute() {
        QFETCH(Offsets, seen);
        QFETCH(qint64, newest);
        QFETCH(Offsets, persisted);
        QFETCH(int, moves);
        ClockGround ground;
        QSignalSpy changed(&ground.clock, &TrustedClock::newestServerTimeChanged);
        QStringList written;
        for (qint64 offset : seen) {
            // The store keeps just the latest text for a key, so the write count is compared
            // around each step to collect the texts in the order they were written.
            const int before = ground.writes();
            QVERIFY(ground.see(kServer + Microseconds(offset)));
            if (ground.writes() > before) written.append(ground.secrets->values.at(kKey));
        }
        QStringList expected;
        for (qint64 offset : persisted)
            expected.append(toIsoUtcText(kServer + Microseconds(offset)));
        QCOMPARE(written, expected);
        QCOMPARE(ground.clock.newestServerTime(), std::optional(kServer + Microseconds(newest)));
        QCOMPARE(changed.size(), moves);
    }

    void thePersistedTextIsUtcWithMilliseconds() {
        ClockGround ground;
        QVERIFY(ground.see(kServer));
        // Spelled out as a literal instead of going through toIsoUtcText(), so a change in that
        // function's format fails here. The .000 shows that milliseconds are written even when
        // they are zero.
        QCOMPARE(ground.secrets->values.at(kKey), QStringLiteral("2024-03-05T14:07:09.000Z"));
    }

    void loadTakesWhatIsStored_data() {
        QTest::addColumn<OptionalText>("stored");
        QTest::addColumn<bool>("usable");
        QTest::newRow("nothing stored") << OptionalText() << false;
        QTest::newRow("empty text") << OptionalText(QString()) << false;
        QTest::newRow("not a date") << OptionalText(QStringLiteral("last tuesday")) << false;
        QTest::newRow("impossible date") << OptionalText(QStringLiteral("2024-02-30T14:07:09.000Z")) << false;
        QTest::newRow("UTC text") << OptionalText(QStringLiteral("2024-03-05T14:07:09.000Z")) << true;
        // 16:07:09 at +02:00 is 14:07:09 UTC, the same instant as kServer, so the offset must be
        // applied and not dropped.
        QTest::newRow("text with an offset")
            << OptionalText(QStringLiteral("2024-03-05T16:07:09+02:00")) << true;
    }
    void loadTakesWhatIsStored() {
        QFETCH(OptionalText, stored);
        QFETCH(bool, usable);
        ClockGround ground;
        if (stored) ground.secrets->values[kKey] = *stored;
        QSignalSpy changed(&ground.clock, &TrustedClock::newestServerTimeChanged);
        // Loading succeeds for the unusable rows too: bad text is treated like nothing stored,
        // leaving the clock without a server time and emitting no signal.
        QVERIFY(TaskWatch<>(ground.clock.load()).succeeded());

        QCOMPARE(ground.clock.newestServerTime(), usable ? std::optional(kServer) : std::nullopt);
        QCOMPARE(changed.size(), usable ? 1 : 0);
        // What was loaded counts as persisted: a time 30 s later stays in memory.
        QVERIFY(ground.see(kServer + seconds(30)));
        // With nothing usable loaded, the later time is the first one known and is written at
        // once.
        QCOMPARE(ground.writes(), usable ? 0 : 1);
    }

    // Loading late, after the service has already reported newer times, must not turn back the clock.
    void loadNeverTurnsTheClockBack() {
        ClockGround ground;
        QVERIFY(ground.see(kServer));               // persisted
        QVERIFY(ground.see(kServer + seconds(30))); // memory only
        QSignalSpy changed(&ground.clock, &TrustedClock::newestServerTimeChanged);
        QVERIFY(TaskWatch<>(ground.clock.load()).succeeded());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ground.clock.newestServerTime(), std::optional(kServer + seconds(30)));
        QVERIFY(ground.see(kServer + seconds(60)));
        // The second write shows that loading kept the persisted mark at kServer. Had the mark
        // moved to the 30 s held in memory, the time at 60 s would be only 30 s past it and would
        // not be written.
        QCOMPARE(ground.writes(), 2);
    }

    // The registry may be taken down while the boot screen waits for load().
    void aClockGoneDuringLoadIsLeftAlone() {
        ClockGround ground;
        ground.secrets->values[kKey] = QStringLiteral("2024-03-05T14:07:09.000Z");
        ground.secrets->hold(Op::Read);
        // A separate clock on the heap, because the fixture's own can't be destroyed while its
        // store and device stay alive.
        auto clock = std::make_unique<TrustedClock>(ground.store, ground.device);
        TaskWatch<> loading(clock->load());
        // Proves that the held read has really left load() suspended; otherwise the reset below
        // would come after the work was over and test nothing.
        QVERIFY(!loading.isDone());
        clock.reset();
        // The read finishes once the clock is gone, so the rest of load() must notice this and
        // still complete successfully without touching the destroyed object.
        ground.secrets->release();
        QVERIFY(loading.succeeded());
    }

    void aFailedWriteFailsTheCallButTheTimeStands() {
        ClockGround ground;
        ground.secrets->failKey(Op::Write, kKey);
        // The caller learns of the storage error, yet the newest time is kept in memory, so the
        // clock's answers don't depend on the store working.
        QVERIFY(TaskWatch<>(ground.clock.sawServerTime(kServer)).failedWith<SecretStoreError>());
        QCOMPARE(ground.clock.newestServerTime(), std::optional(kServer));
        QVERIFY(ground.see(kServer + seconds(30)));
        QCOMPARE(ground.writes(), 1);
    }

    void fromHeader_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<std::optional<UtcTime>>("expected");
        const auto rfcExample = std::optional(at(1994, 11, 6, 8, 49, 37));
        const std::optional<UtcTime> none;
        QTest::newRow("IMF-fixdate") << QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT") << rfcExample;
        QTest::newRow("RFC 850") << QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT") << rfcExample;
        QTest::newRow("asctime, one-digit day") << QStringLiteral("Sun Nov  6 08:49:37 1994") << rfcExample;
        QTest::newRow("asctime, two-digit day")
            << QStringLiteral("Fri Mar 15 14:07:09 2024") << std::optional(at(2024, 3, 15, 14, 7, 9));
        // Two-digit years are placed in a century: 94 becomes 1994 and 24 becomes 2024.
        QTest::newRow("RFC 850, this century")
            << QStringLiteral("Tuesday, 05-Mar-24 14:07:09 GMT") << std::optional(kServer);
        QTest::newRow("surrounding spaces")
            << QStringLiteral(" Sun, 06 Nov 1994 08:49:37 GMT ") << rfcExample;
        // Second 60 is accepted and carried over, giving midnight on 1 January 2017.
        QTest::newRow("leap second") << QStringLiteral("Sat, 31 Dec 2016 23:59:60 GMT")
                                     << std::optional(at(2017, 1, 1));
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("blank") << QStringLiteral("   ") << none;
        QTest::newRow("not a date") << QStringLiteral("yesterday") << none;
        QTest::newRow("ISO text") << QStringLiteral("1994-11-06T08:49:37Z") << none;
        QTest::newRow("zone other than GMT") << QStringLiteral("Sun, 06 Nov 1994 08:49:37 UTC") << none;
        QTest::newRow("one-digit day in IMF-fixdate")
            << QStringLiteral("Sun, 6 Nov 1994 08:49:37 GMT") << none;
        QTest::newRow("no such day") << QStringLiteral("Thu, 31 Feb 1994 08:49:37 GMT") << none;
        // Unlike the leap second, hour 24 is refused and not carried into the next day.
        QTest::newRow("hour 24") << QStringLiteral("Sun, 06 Nov 1994 24:00:00 GMT") << none;
        QTest::newRow("lower-case names") << QStringLiteral("sun, 06 nov 1994 08:49:37 GMT") << none;
        QTest::newRow("unknown month") << QStringLiteral("Sun, 06 Noe 1994 08:49:37 GMT") << none;
        QTest::newRow("short day name in RFC 850") << QStringLiteral("Sun, 06-Nov-94 08:49:37 GMT") << none;
        // Spaces around the header are ignored, but any other text after the date makes the whole
        // header unreadable; the date in front of it is not salvaged.
        QTest::newRow("trailing text") << QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT+1") << none;
        QTest::newRow("cut short") << QStringLiteral("Sun, 06 Nov 1994 08:49") << none;
    }
    void fromHeader() {
        QFETCH(QString, header);
        QFETCH(std::optional<UtcTime>, expected);
        QCOMPARE(TrustedClock::fromHeader(header), expected);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTrustedClock)
#include "tst_trusted_clock.moc"
