/*
 * Runs the built program as child processes in a throwaway home and runtime folder, so lock,
 * socket and settings files belong to one test alone. A typical test starts a copy, polls its
 * socket until it accepts, then starts another copy or writes to the socket itself. The effect is
 * read from exit codes and from the lines the first copy writes to standard error. Every process
 * is kept in one list, which is killed off after the test before its folders are deleted.
 */
#include "runner/placement_record.h"
// The host program as a process: one copy per user, the activation handshake, a lock left by a
// killed copy, the exit codes and the placement kept between runs.

#include "runner/window_placement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {
// Start-up of a sanitised build on a busy machine can be slow; this bounds waiting for a first copy.
constexpr int startUpMs = 60000;
// Matched byte for byte in the child's output, so a reworded message in the program leaves the
// counts at zero.
const QByteArray activatedLine = "activation requested by a second start";

QString program() {
    return QDir(QCoreApplication::applicationDirPath() + u"/.."_qs).filePath(u"tavrilo_pos"_qs);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds pointers, so a reference returned by start stays valid when a later start makes the
    // vector grow.
    std::vector<std::unique_ptr<QProcess>> m_processes;

    QString runtimeFolder() const { return m_dir->filePath(u"run"_qs); }
    // The name ends in the effective user id, for example 1000, and has to equal the one the
    // program builds for itself.
    QString socketPath() const {
        return QDir(runtimeFolder()).filePath(u"TavriloPOS.SingleInstance-%1.socket"_qs.arg(::geteuid()));
    }
    QString lockPath() const {
        return QDir(runtimeFolder()).filePath(u"TavriloPOS.SingleInstance-%1.lock"_qs.arg(::geteuid()));
    }
    // Follows from the XDG_CONFIG_HOME set in start: native QSettings on Unix use a folder named
    // after the organisation and a .conf file named after the application.
    QString settingsPath() const { return m_dir->filePath(u"home/.config/Tavrilo/Tavrilo POS.conf"_qs); }

    // Returns without waiting for the process to come up, so callers wait by the socket or on the
    // process itself. The process stays owned by the list until cleanup.
    QProcess &start(const QString &path = program(), const QStringList &extraEnvironment = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        environment.insert(u"XDG_RUNTIME_DIR"_qs, runtimeFolder());
        environment.insert(u"HOME"_qs, m_dir->filePath(u"home"_qs));
        environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir->filePath(u"home/.config"_qs));
        // Dropped before the extra entries are added, so a value inherited from the shell has no
        // effect while a test can still pass its own.
        environment.remove(u"TAVRILO_EXIT_AFTER_FIRST_FRAME"_qs);
        // Only the first equals sign splits an entry: A=b=c sets A to b=c.
        for (const QString &entry : extraEnvironment)
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        process->setProcessEnvironment(environment);
        process->setProgram(path);
        process->start();
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // A first copy is ready once its socket takes connections (a crashed copy's file refuses them).
    bool listening() const {
        // Each probe is a real connection that closes without sending anything, and the tests rely
        // on it not counting as an activation.
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        return probe.waitForConnected(100);
    }

    // Reading drains the pipe, so the caller must pass the same buffer each time for one process.
    // The result is the total so far, not the number of new lines, and a line split over two reads
    // is counted once its rest arrives.
    static int activations(QProcess &process, QByteArray &seen) {
        seen += process.readAllStandardError();
        return int(seen.count(activatedLine));
    }

    // Gives -1 when the run does not end in time and -2 when it crashes; neither can be mistaken
    // for a Unix exit code, which is 0 to 255.
    int runToEnd(const QStringList &extraEnvironment = {}) {
        QProcess &run = start(program(), extraEnvironment);
        if (!run.waitForFinished(patient(startUpMs))) return -1;
        if (run.exitStatus() != QProcess::NormalExit) return -2;
        return run.exitCode();
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(runtimeFolder()));
        // Qt expects the XDG runtime folder to be accessible to its owner only, which is mode
        // 0700.
        QVERIFY(
            QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(m_dir->filePath(u"home/.config"_qs)));
    }

    void cleanup() {
        // Processes go before the folder, since a running copy could still write into it.
        for (auto &process : m_processes) {
            process->kill();
            process->waitForFinished(patient(5000));
        }
        m_processes.clear();
        m_dir.reset();
    }

    void secondStartActivatesTheFirstAndEndsWithZero() {
        QProcess &first = start();
        // Without this wait the two copies would race, and either could become the first.
        QTRY_VERIFY_WITH_TIMEOUT(listening(), startUpMs);

        QProcess &second = start();
        QVERIFY(second.waitForStarted(patient(30000)));
        // Counted from the moment the process has started, so the launch itself is not charged to
        // this shorter limit.
        QVERIFY(second.waitForFinished(patient(1000)));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QByteArray seen;
        QTRY_COMPARE(activations(first, seen), 1);
        QCOMPARE(first.state(), QProcess::Running);
    }

    void onlyTheExactMessageActivates() {
        QProcess &first = start();
        QTRY_VERIFY_WITH_TIMEOUT(listening(), startUpMs);

        // Hands the socket back because destroying it would close the connection, and the
        // lingering peer must stay open from this side.
        auto send = [this](const QByteArray &message, bool close) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath());
            if (!socket->waitForConnected(patient(1000))) return socket;
            socket->write(message);
            socket->flush();
            if (close) socket->disconnectFromServer();
            return socket;
        };
        const auto lingering = send("activate", false);
        const auto tooLong = send("activate\n", true);
        const auto cutShort = send("activat", true);
        const auto otherCase = send("ACTIVATE", true);
        const auto empty = send("", true);

        // A peer that sends the message but does not end the exchange is dropped.
        QTRY_COMPARE(lingering->state(), QLocalSocket::UnconnectedState);
        // One buffer serves both counts, so going from 0 to 1 shows that the exact message alone
        // was reported.
        QByteArray seen;
        QCOMPARE(activations(first, seen), 0);

        const auto exact = send("activate", true);
        QTRY_COMPARE(activations(first, seen), 1);
    }

    void lockOfAKilledCopyDoesNotBlockTheNextStart() {
        QProcess &killed = start();
        QTRY_VERIFY_WITH_TIMEOUT(listening(), startUpMs);
        killed.kill();
        QVERIFY(killed.waitForFinished(patient(5000)));
        // The kill gives the copy no chance to tidy up. These checks confirm that the leftovers
        // exist, or the next start would prove nothing.
        QVERIFY(QFile::exists(lockPath()));
        QVERIFY(QFile::exists(socketPath()));
        QVERIFY(!listening());

        QProcess &next = start();
        QTRY_VERIFY_WITH_TIMEOUT(listening(), startUpMs);
        QCOMPARE(next.state(), QProcess::Running);

        QProcess &second = start();
        QVERIFY(second.waitForFinished(patient(5000)));
        QCOMPARE(second.exitCode(), 0);
        QByteArray seen;
        QTRY_COMPARE(activations(next, seen), 1);
    }

    void missingLibraryEndsWithOne() {
        // The program alone, without the data folder beside it.
        const QString lonely = m_dir->filePath(u"lonely/tavrilo_pos"_qs);
        QVERIFY(QDir().mkpath(m_dir->filePath(u"lonely"_qs)));
        QVERIFY(QFile::copy(program(), lonely));

        QProcess &run = start(lonely);
        QVERIFY(run.waitForFinished(patient(startUpMs)));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1);
        // A run that had no window has no placement to keep, so not even the settings file may
        // appear.
        QVERIFY(!QFile::exists(settingsPath()));
    }

    // A run that ends normally leaves the placement it was shown with for the next one.
    void keepsThePlacementBetweenRuns_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<WindowPlacement>("saved");
        // With nothing sound stored, the window was placed from its made size and its frame, which only
        // the program sees: the record is then checked to lie on the screen rather than compared whole.
        QTest::addColumn<bool>("firstPlaced");

        const QRect created(10, 10, 1366, 768);
        // Read from the test's own screen, so the expectations hold when it matches the offscreen
        // screen the child gets.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected show command depends on the screen: at 800 pixels wide, a window of 1366 is
        // far too wide, so 3 is expected instead of 1.
        const bool createdFits = !showsMaximised(Qt::WindowNoState, created, available);
        const QRect small(30, 20, 500, 400);

        QTest::newRow("first start") << QVariant() << placementRecord(createdFits ? 1 : 3, created) << true;
        QTest::newRow("normal") << QVariant(placementRecord(1, small).encode()) << placementRecord(1, small)
                                << false;
        QTest::newRow("maximised") << QVariant(placementRecord(3, small).encode())
                                   << placementRecord(3, small) << false;
        QTest::newRow("minimised opens normal")
            << QVariant(placementRecord(2, small).encode()) << placementRecord(1, small) << false;
        // The first byte turns from 0x2c to 0x28, so the record claims 40 bytes while holding 44
        // and is refused.
        QTest::newRow("wrong length field ignored")
            << QVariant(placementRecord(1, small).encode().replace(0, 1, "\x28"))
            << placementRecord(createdFits ? 1 : 3, created) << true;
    }

    void keepsThePlacementBetweenRuns() {
        QFETCH(QVariant, stored);
        QFETCH(WindowPlacement, saved);
        QFETCH(bool, firstPlaced);
        if (stored.isValid()) {
            // The inner block ends this object's life, which writes the value to disk before the
            // child reads it.
            QSettings settings(settingsPath(), QSettings::IniFormat);
            settings.setValue(QLatin1String(windowPlacementValue), stored);
        }

        QCOMPARE(runToEnd({u"TAVRILO_EXIT_AFTER_FIRST_FRAME=1"_qs}), 0);

        QSettings settings(settingsPath(), QSettings::IniFormat);
        const auto kept = WindowPlacement::decode(settings.value(QLatin1String(windowPlacementValue)));
        if (!firstPlaced) {
            QCOMPARE(kept, std::optional(saved));
            return;
        }
        QVERIFY(kept);
        QCOMPARE(kept->showCmd, saved.showCmd);
        // Coming back from maximised must not put the till's foot past the screen's.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(available.contains(kept->normalPosition),
                 qPrintable(QDebug::toString(kept->normalPosition) + u" outside "_s +
                            QDebug::toString(available)));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
