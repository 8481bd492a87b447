// The host's customer display: the choice from the command line and its memory, the screen a choice
// picks, and the display's process kept on that screen as screens come and go and as it dies.

#include "features/display/display_problem.h"
#include "runner/customer_display_choice.h"
#include "runner/customer_display_host.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Screens of those names side by side, 1920x1080 each, from the left.
QList<ScreenPlace> sideBySide(const QStringList &names) {
    QList<ScreenPlace> places;
    // The list's size before each append is the screen's index, so the first screen starts at x =
    // 0, the second at 1920, and no two overlap.
    for (const QString &name : names)
        places.append({name, QRect(int(places.size()) * 1920, 0, 1920, 1080)});
    return places;
}
} // namespace

class TestCustomerDisplayHost : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

    // A display that notes the screen it was started for, then waits to be ended.
    QString displayProgram() {
        const QString path = m_folder.filePath(u"display.sh"_s);
        QFile script(path);
        if (!script.exists()) {
            script.open(QIODevice::WriteOnly);
            // The script exits with 2 unless its first argument is the display option, so a wrong
            // command line leaves no line in the log. The exec makes sleep take over the shell's
            // process id; without it, killing that id would end only the shell and leave sleep
            // running.
            script.write("#!/bin/sh\n[ \"$1\" = --as-customer-display ] || exit 2\n"
                         "echo \"$2\" >> \"$DISPLAY_STARTS\"\nexec sleep 600\n");
            script.close();
            // Without the execute permission the host could not start the script as a program.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return path;
    }
    QStringList starts() {
        QFile file(m_folder.filePath(u"starts.txt"_s));
        // No file means that no display has logged a start since init(), which counts as an empty
        // list.
        if (!file.open(QIODevice::ReadOnly)) return {};
        // Each line ends in a newline, so a plain split would add an empty last entry; "HDMI-1\n"
        // has to give one entry, not two.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        // Has to come before the first QSettings object is made, so that the tests use the
        // temporary folder and not the user's own settings. The two names set next are what a
        // default-constructed QSettings needs to find its file.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QCoreApplication::setOrganizationName(u"Tavrilo"_s);
        QCoreApplication::setApplicationName(u"Tavrilo POS"_s);
        // The display processes inherit this variable and append to the file it names, the same
        // one starts() reads.
        qputenv("DISPLAY_STARTS", QFile::encodeName(m_folder.filePath(u"starts.txt"_s)));
    }
    void init() {
        // A choice left by an earlier test would break the first check of
        // aGivenChoiceIsRemembered, which expects "auto" with nothing stored.
        QSettings().remove(QLatin1String(customerDisplayValue));
        QFile::remove(m_folder.filePath(u"starts.txt"_s));
    }

    void theChoiceOnTheCommandLine_data() {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QString>("given");
        QTest::newRow("not given") << QList<QByteArray>{"--other", "x"} << QString();
        QTest::newRow("a screen") << QList<QByteArray>{"--customer-display", "HDMI-1"} << u"HDMI-1"_s;
        QTest::newRow("with an equals sign") << QList<QByteArray>{"--customer-display=none"} << u"none"_s;
        QTest::newRow("the last one counts")
            << QList<QByteArray>{"--customer-display=none", "--customer-display", "DP-2"} << u"DP-2"_s;
        QTest::newRow("without a value") << QList<QByteArray>{"--customer-display"} << QString();
        QTest::newRow("an empty value") << QList<QByteArray>{"--customer-display="} << QString();
        // The option has to match as a whole; sharing the ending "customer-display" is not enough.
        QTest::newRow("the display's own option is another")
            << QList<QByteArray>{"--as-customer-display", "DP-2"} << QString();
    }
    void theChoiceOnTheCommandLine() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QString, given);
        // An absent option and an empty value both compare as an empty string here, so the rows do
        // not tell the two apart.
        QCOMPARE(optionValue(arguments, customerDisplayOption).value_or(QString()), given);
    }

    void aGivenChoiceIsRemembered() {
        QSettings settings;
        // std::nullopt stands for no choice on the command line: the remembered one is used then,
        // or "auto" if there is none. A given choice replaces the remembered one, as the later
        // steps show with "none" and then "HDMI-1".
        QCOMPARE(chooseCustomerDisplay(settings, std::nullopt), u"auto"_s);
        QCOMPARE(chooseCustomerDisplay(settings, u"none"_s), u"none"_s);
        QCOMPARE(chooseCustomerDisplay(settings, std::nullopt), u"none"_s);
        QCOMPARE(chooseCustomerDisplay(settings, u"HDMI-1"_s), u"HDMI-1"_s);
        // A second settings object has to see the choice too, so it must be stored and not just
        // held in the first one.
        QSettings later;
        QCOMPARE(chooseCustomerDisplay(later, std::nullopt), u"HDMI-1"_s);
    }

    void theScreenAChoicePicks_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QList<ScreenPlace>>("screens");
        QTest::addColumn<QString>("till");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("missing");
        const auto two = sideBySide({u"eDP-1"_s, u"HDMI-1"_s});
        // Two X screens, both "screen": told apart by where they are.
        const auto alike = sideBySide({u"screen"_s, u"screen"_s});
        // When names repeat, a screen's key is its name followed by width x height + x + y, so the
        // two differ only in the x offset, 0 or 1920.
        const QString left = u"screen 1920x1080+0+0"_s;
        const QString right = u"screen 1920x1080+1920+0"_s;
        // Same name and same rectangle, hence the same key: neither can be told from the till's
        // screen.
        const QList<ScreenPlace> mirrored{{u"screen"_s, QRect(0, 0, 1920, 1080)},
                                          {u"screen"_s, QRect(0, 0, 1920, 1080)}};
        // With "auto", having no second screen is normal: nothing is picked and no reason is
        // given.
        QTest::newRow("one screen") << u"auto"_s << sideBySide({u"eDP-1"_s}) << u"eDP-1"_s << QString()
                                    << QString();
        QTest::newRow("the screen the till is not on")
            << u"auto"_s << two << u"eDP-1"_s << u"HDMI-1"_s << QString();
        QTest::newRow("the till on the second screen")
            << u"auto"_s << two << u"HDMI-1"_s << u"eDP-1"_s << QString();
        QTest::newRow("turned off") << u"none"_s << two << u"eDP-1"_s << QString() << QString();
        QTest::newRow("a screen named") << u"HDMI-1"_s << two << u"eDP-1"_s << u"HDMI-1"_s << QString();
        // Only "auto" avoids the till's screen; a screen asked for by name is used even if the
        // till is on it.
        QTest::newRow("the till's own screen named")
            << u"eDP-1"_s << two << u"eDP-1"_s << u"eDP-1"_s << QString();
        // A named screen that is absent is reported, and the display does not fall back to HDMI-1
        // although that one is free.
        QTest::newRow("a screen named but not attached")
            << u"DP-3"_s << two << u"eDP-1"_s << QString()
            << u"No screen called \"DP-3\" is attached (attached: eDP-1, HDMI-1)."_s;
        QTest::newRow("names alike, the till on the left")
            << u"auto"_s << alike << left << right << QString();
        QTest::newRow("names alike, the till on the right")
            << u"auto"_s << alike << right << left << QString();
        // A bare name that fits both screens picks the one the till is not on; the next row shows
        // that a full key picks exactly its screen, even the till's.
        QTest::newRow("a name two screens carry") << u"screen"_s << alike << left << right << QString();
        QTest::newRow("one of them by its key") << left << alike << left << left << QString();
        QTest::newRow("mirrored screens show the till")
            << u"auto"_s << mirrored << left << QString()
            << u"Every attached screen shows the till's own picture (attached: screen 1920x1080+0+0, "
               u"screen 1920x1080+0+0)."_s;
    }
    void theScreenAChoicePicks() {
        QFETCH(QString, choice);
        QFETCH(QList<ScreenPlace>, screens);
        QFETCH(QString, till);
        QFETCH(QString, picked);
        QFETCH(QString, missing);
        // Both functions get the same input, so each row also fixes how they agree: a reason is
        // given only where no screen is picked.
        QCOMPARE(customerDisplayScreen(choice, screens, till), picked);
        QCOMPARE(customerDisplayMissing(choice, screens, till), missing);
    }

    void whyNoDisplayShowsIsToldToTheTill() {
        CustomerDisplayHost host(u"HDMI-1"_s, displayProgram());
        // Zero delays let the restart, and the clearing of the problem after it, happen within a
        // few turns of the event loop.
        host.setRestartDelay(0ms);
        host.setSettleDelay(0ms);
        DisplayProblemWatch watch;
        QSignalSpy told(&watch, &DisplayProblemWatch::changed);
        QSignalSpy started(&host, &CustomerDisplayHost::displayStarted);
        // Every reason the till was told, in turn: with no delays a restart may clear one before a
        // look at the watch would see it.
        QStringList heard;
        QObject::connect(&watch, &DisplayProblemWatch::changed, &watch, [&] { heard << watch.problem(); });

        host.screensChanged(sideBySide({u"eDP-1"_s}), u"eDP-1"_s);
        // Checked without running the event loop, so the report has to be made during
        // screensChanged itself.
        QCOMPARE(watch.problem(), u"No screen called \"HDMI-1\" is attached (attached: eDP-1)."_s);
        QCOMPARE(told.count(), 1);

        host.screensChanged(sideBySide({u"eDP-1"_s, u"HDMI-1"_s}), u"eDP-1"_s);
        QCOMPARE(started.count(), 1);
        QCOMPARE(watch.problem(), QString());

        // Dies: said until the display started again has kept running.
        QVERIFY(host.processId() > 0);
        // SIGKILL cannot be caught, so the process ends by a signal, which is reported as a crash
        // and not as a normal exit.
        QCOMPARE(::kill(pid_t(host.processId()), SIGKILL), 0);
        QTRY_VERIFY(std::any_of(heard.cbegin(), heard.cend(), [](const QString &problem) {
            return problem.startsWith(u"The display on HDMI-1 stopped: it crashed."_s);
        }));
        // The second start and the clearing of the problem arrive through the event loop, so these
        // checks poll instead of comparing once.
        QTRY_COMPARE(started.count(), 2);
        QTRY_COMPARE(watch.problem(), QString());
    }

    void aDisplayTurnedOffIsNoProblem() {
        {
            // The inner block destroys this host and its watch before the second host is made.
            // Both hosts are refused a channel for want of a folder, but only the one that wants a
            // display may report that as a problem.
            CustomerDisplayHost host(u"none"_s, displayProgram());
            DisplayProblemWatch watch;
            QVERIFY(!host.offerChannel(QString()));
            host.screensChanged(sideBySide({u"eDP-1"_s, u"HDMI-1"_s}), u"eDP-1"_s);
            QCOMPARE(watch.problem(), QString());
        }
        CustomerDisplayHost wanted(u"auto"_s, displayProgram());
        QVERIFY(!wanted.offerChannel(QString()));
        // This watch is made after the offer failed and still has to know the reason, so a problem
        // must reach watches created later, not only those already listening.
        QVERIFY(DisplayProblemWatch().problem().contains(u"no private runtime folder"_s));
    }

    void theChannelIsOfferedUnlessTheDisplayIsOff() {
        // A value inherited from the environment would make the check on the refused offer fail.
        // The variable belongs to the whole process, so it is removed again at the end.
        qunsetenv("TAVRILO_CUSTOMER_DISPLAY_SOCKET");
        CustomerDisplayHost off(u"none"_s, displayProgram());
        QVERIFY(!off.offerChannel(m_folder.path()));
        QVERIFY(qEnvironmentVariable("TAVRILO_CUSTOMER_DISPLAY_SOCKET").isEmpty());
        CustomerDisplayHost on(u"auto"_s, displayProgram());
        QVERIFY(!on.offerChannel(QString()));
        QVERIFY(on.offerChannel(m_folder.path()));
        // The trailing slash makes sure that the socket lies inside the folder and not beside it
        // under a longer name.
        QVERIFY(qEnvironmentVariable("TAVRILO_CUSTOMER_DISPLAY_SOCKET").startsWith(m_folder.path() + u'/'));
        qunsetenv("TAVRILO_CUSTOMER_DISPLAY_SOCKET");
    }

    void theDisplayFollowsItsScreenAndComesBackWhenItDies() {
        CustomerDisplayHost host(u"auto"_s, displayProgram());
        host.setRestartDelay(0ms);
        QSignalSpy started(&host, &CustomerDisplayHost::displayStarted);
        QSignalSpy ended(&host, &CustomerDisplayHost::displayEnded);

        host.screensChanged(sideBySide({u"eDP-1"_s}), u"eDP-1"_s);
        QCOMPARE(started.count(), 0);
        QCOMPARE(host.screen(), QString());

        // A second screen attached: the display starts there, once.
        host.screensChanged(sideBySide({u"eDP-1"_s, u"HDMI-1"_s}), u"eDP-1"_s);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), u"HDMI-1"_s);
        // The same screens reported again must leave the running display alone, not start a second
        // one.
        host.screensChanged(sideBySide({u"eDP-1"_s, u"HDMI-1"_s}), u"eDP-1"_s);
        QCOMPARE(started.count(), 1);
        // The start signal can come before the script has written its line, so the log is polled.
        QTRY_COMPARE(starts(), QStringList{u"HDMI-1"_s});

        // Killed: it ends, and is started again on its screen.
        const qint64 first = host.processId();
        // Never 0: that would signal the whole process group, this test among it.
        QVERIFY(first > 0);
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        // Waiting runs the event loop, through which the host learns that its process has died.
        QVERIFY(ended.wait(patient(5000)));
        QTRY_COMPARE(started.count(), 2);
        QVERIFY(host.processId() != first);
        QTRY_COMPARE(starts(), (QStringList{u"HDMI-1"_s, u"HDMI-1"_s}));

        // The till's window moved to that screen: the display goes to the other one.
        host.screensChanged(sideBySide({u"eDP-1"_s, u"HDMI-1"_s}), u"HDMI-1"_s);
        // wait() sees only signals emitted after it is called. If the old display already ended
        // during screensChanged, the count is 2 and waiting would time out, so the count is looked
        // at first.
        QVERIFY(ended.count() == 2 || ended.wait(patient(5000)));
        QTRY_COMPARE(started.count(), 3);
        QCOMPARE(host.screen(), u"eDP-1"_s);

        // Its screen detached: it is ended and not started again.
        const qint64 last = host.processId();
        QVERIFY(last > 0);
        // The display was on eDP-1, and the only screen left is the till's own, so "auto" has
        // nowhere to move it.
        host.screensChanged(sideBySide({u"HDMI-1"_s}), u"HDMI-1"_s);
        QVERIFY(ended.count() == 3 || ended.wait(patient(5000)));
        QCOMPARE(host.screen(), QString());
        // Signal 0 delivers nothing and only checks that the process exists; -1 shows that it has
        // gone and been reaped, since a zombie would still be found.
        QCOMPARE(::kill(pid_t(last), 0), -1);
        // A restart with a delay of 0 ms would fire only from the event loop, so it gets ten turns
        // to show itself before the count is checked.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(started.count(), 3);
    }
};

QTEST_MAIN(TestCustomerDisplayHost)
#include "tst_customer_display_host.moc"
