// The alert sounds' output: a machine that had no output at the first alert looks for one again at
// each alert, so a speaker plugged in later rings.

#include "platform/sound_sink.h"

#include <QAudioDevice>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A WAV file with a header and a few samples.
QByteArray shortWav() { return QByteArray(44, '\0') + QByteArray(64, '\1'); }
} // namespace

class TestSoundSink : public QObject {
    Q_OBJECT
private slots:
    void noOutputIsLookedForAgainAtEachAlert_data() {
        QTest::addColumn<int>("alerts");
        QTest::newRow("one alert") << 1;
        QTest::newRow("three alerts") << 3;
    }
    void noOutputIsLookedForAgainAtEachAlert() {
        QFETCH(int, alerts);
        int asked = 0;
        AudioOutputSink sink([&asked] {
            ++asked;
            return QAudioDevice();
        });
        for (int i = 0; i < alerts; ++i)
            sink.play(shortWav());
        QCOMPARE(asked, alerts);
        // Stopping with no output touches nothing, nor looks for one.
        sink.stop();
        QCOMPARE(asked, alerts);
        // A file with no samples plays nothing and is no reason to look.
        sink.play(QByteArray(44, '\0'));
        QCOMPARE(asked, alerts);
    }
};

QTEST_MAIN(TestSoundSink)
#include "tst_sound_sink.moc"
