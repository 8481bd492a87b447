// The two alert sounds byte for byte (their header, length, first samples and loudest samples),
// the tone's edges, and the alerts handing them to the sound sink.

#include "features/kitchen_alerts/alarm_sounds.h"
#include "features/kitchen_alerts/order_alerts.h"
#include "kitchen_alerts/fake_sound_sink.h"

#include <QTest>
#include <QtEndian>

#include <algorithm>

namespace {
// Decodes the sounds back into numbers and compares them with fixed values, so that a change in
// the tone or file-writing code shows up as a changed sample, length or header. wavSamples skips
// the 44 header bytes and reads little-endian pairs, ignoring an odd last byte; wavHeader builds
// the expected header on its own, without calling the code under test. The last test then passes
// the same sounds through OrderAlerts into a fake sink. Samples are widened to int, so negating a
// peak can't overflow.
std::vector<int> wavSamples(const QByteArray &wav) {
    std::vector<int> out;
    for (qsizetype at = 44; at + 1 < wav.size(); at += 2)
        out.push_back(qFromLittleEndian<qint16>(wav.constData() + at));
    return out;
}

QByteArray wavHeader(quint32 samples) {
    QByteArray h;
    auto u32 = [&h](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        h.append(b, 4);
    };
    auto u16 = [&h](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        h.append(b, 2);
    };
    h.append("RIFF");
    // The size counts everything after its own eight bytes: 36 more header bytes and two for each
    // sample. For the alarm's 14553 samples that is 29142, and the data size at the end is 29106.
    u32(36 + 2 * samples);
    h.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes per second: 22050 samples of one channel at two bytes each.
    u32(44100);
    u16(2);
    u16(16);
    h.append("data");
    u32(2 * samples);
    return h;
}
} // namespace

class TestAlarmSounds : public QObject {
    Q_OBJECT
private slots:
    void theSoundsByteForByte_data() {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<int>("peak");
        // 29150 bytes are the 44 of the header and 14553 samples of two bytes; the chime's 22094
        // leave 11025 samples, half a second.
        QTest::newRow("order alarm") << alarm_sounds::orderAlarmWav() << 29150
                                     << QList<int>{0, 82, 163, 245, 326, 408} << 18022;
        QTest::newRow("plate chime") << alarm_sounds::plateChimeWav() << 22094
                                     << QList<int>{0, 12, 49, 107, 182, 269} << 14745;
    }
    void theSoundsByteForByte() {
        QFETCH(QByteArray, wav);
        QFETCH(int, bytes);
        QFETCH(QList<int>, first);
        QFETCH(int, peak);
        // The length comes first because a failed QCOMPARE leaves the function, so the reads below
        // can't run past the end of a short file.
        QCOMPARE(wav.size(), bytes);
        QCOMPARE(wav.left(44), wavHeader(quint32((bytes - 44) / 2)));
        const std::vector<int> samples = wavSamples(wav);
        QCOMPARE(QList<int>(samples.begin(), samples.begin() + first.size()), first);
        QCOMPARE(*std::ranges::max_element(samples), peak);
        QCOMPARE(*std::ranges::min_element(samples), -peak);
        QCOMPARE(samples.back(), 0);
    }

    // The alarm's rests are silent exactly where they stand: after 3528 samples of C6 and after
    // 3528 of G5, 1323 each.
    void theAlarmsRests() {
        const std::vector<int> samples = wavSamples(alarm_sounds::orderAlarmWav());
        QCOMPARE(samples.size(), std::size_t(14553));
        for (std::size_t rest : {std::size_t(3528), std::size_t(3528 + 1323 + 3528)}) {
            // A tone begins and ends on a sample of 0, so the probes look one sample further in on
            // either side. For the first rest they read 3526 and 4852, around the silence from
            // 3528 to 4850.
            QVERIFY(samples[rest - 2] != 0);
            QVERIFY(std::all_of(samples.begin() + std::ptrdiff_t(rest),
                                samples.begin() + std::ptrdiff_t(rest + 1323), [](int s) { return s == 0; }));
            QVERIFY(samples[rest + 1323 + 1] != 0);
        }
    }

    void silentTones_data() {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("count");
        QTest::newRow("a rest") << 0.0 << 0.06 << 1323;
        // The envelope is 0 throughout a tone of one or two samples.
        QTest::newRow("one sample") << 440.0 << 1.0 / 22050 << 1;
        QTest::newRow("two samples") << 440.0 << 2.0 / 22050 << 2;
        // An empty tone passes the silence check whatever it does, so here the count is what tests
        // it.
        QTest::newRow("none") << 440.0 << 0.0 << 0;
    }
    void silentTones() {
        QFETCH(double, frequency);
        QFETCH(double, seconds);
        QFETCH(int, count);
        // The square shape is tried as well, since a rest must stay silent in both.
        for (const bool square : {false, true}) {
            const std::vector<int> samples = alarm_sounds::tone(frequency, seconds, 1.0, square);
            QCOMPARE(int(samples.size()), count);
            QVERIFY(std::ranges::all_of(samples, [](int s) { return s == 0; }));
        }
    }

    // Samples beyond 16 bits are clamped, never wrapped round.
    void loudSamplesClamp() {
        // Wrapped round, 40000 would come out as -25536, a jump to the opposite sign. The 7 shows
        // that a loud neighbour does not scale the others down, and 50 bytes are the header and
        // three samples.
        const QByteArray bytes = alarm_sounds::wav({40000, -40000, 7});
        QCOMPARE(bytes.size(), 50);
        const std::vector<int> samples = wavSamples(bytes);
        QCOMPARE(samples, (std::vector<int>{32767, -32768, 7}));
    }

    // Each alert plays its own sound, the same bytes every time (made once); cancelling all stops
    // what plays, and the per-order and per-plate cancels stop nothing.
    void alertsPlayThroughTheSink() {
        FakeSoundSink sink;
        OrderAlerts alerts(sink);
        QCOMPARE(alerts.status(), AlertPermission::granted);
        QCOMPARE(alerts.request(), AlertPermission::granted);
        QCOMPARE(OrderAlerts::permissionText(AlertPermission::unavailable),
                 QStringLiteral("AlertPermission.unavailable"));
        alerts.alertOrder();
        alerts.alertPlate();
        alerts.alertOrder();
        QCOMPARE(sink.played.size(), 3);
        QCOMPARE(sink.played[0], alarm_sounds::orderAlarmWav());
        QCOMPARE(sink.played[1], alarm_sounds::plateChimeWav());
        QCOMPARE(sink.played[2].constData(), sink.played[0].constData());
        // The sink has one stop for everything, so a cancel for a single order or plate must leave
        // it alone or it would silence the other alerts too.
        alerts.cancel(4);
        alerts.cancelPlate(4);
        QCOMPARE(sink.stops, 0);
        alerts.cancelAll();
        QCOMPARE(sink.stops, 1);
    }
};

QTEST_GUILESS_MAIN(TestAlarmSounds)
#include "tst_alarm_sounds.moc"
