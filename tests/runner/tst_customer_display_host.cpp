// The host's customer display: the choice from the command line and its memory, the screen a choice
// picks, and the display's process kept on that screen as screens come and go and as it dies.

#include "runner/customer_display_choice.h"
#include "runner/customer_display_host.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestCustomerDisplayHost : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

    // A display that notes the screen it was started for, then waits to be ended.
    QString displayProgram() {
        const QString path = m_folder.filePath(u"display.sh"_s);
        QFile script(path);
        if (!script.exists()) {
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\n[ \"$1\" = --as-customer-display ] || exit 2\n"
                         "echo \"$2\" >> \"$DISPLAY_STARTS\"\nexec sleep 600\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return path;
    }
    QStringList starts() {
        QFile file(m_folder.filePath(u"starts.txt"_s));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QCoreApplication::setOrganizationName(u"Tavrilo"_s);
        QCoreApplication::setApplicationName(u"Tavrilo POS"_s);
        qputenv("DISPLAY_STARTS", QFile::encodeName(m_folder.filePath(u"starts.txt"_s)));
    }
    void init() {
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
        QTest::newRow("the display's own option is another")
            << QList<QByteArray>{"--as-customer-display", "DP-2"} << QString();
    }
    void theChoiceOnTheCommandLine() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QString, given);
        QCOMPARE(optionValue(arguments, customerDisplayOption).value_or(QString()), given);
    }

    void aGivenChoiceIsRemembered() {
        QSettings settings;
        QCOMPARE(chooseCustomerDisplay(settings, std::nullopt), u"auto"_s);
        QCOMPARE(chooseCustomerDisplay(settings, u"none"_s), u"none"_s);
        QCOMPARE(chooseCustomerDisplay(settings, std::nullopt), u"none"_s);
        QCOMPARE(chooseCustomerDisplay(settings, u"HDMI-1"_s), u"HDMI-1"_s);
        QSettings later;
        QCOMPARE(chooseCustomerDisplay(later, std::nullopt), u"HDMI-1"_s);
    }

    void theScreenAChoicePicks_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("screens");
        QTest::addColumn<QString>("till");
        QTest::addColumn<QString>("picked");
        const QStringList two{u"eDP-1"_s, u"HDMI-1"_s};
        QTest::newRow("one screen") << u"auto"_s << QStringList{u"eDP-1"_s} << u"eDP-1"_s << QString();
        QTest::newRow("the screen the till is not on") << u"auto"_s << two << u"eDP-1"_s << u"HDMI-1"_s;
        QTest::newRow("the till on the second screen") << u"auto"_s << two << u"HDMI-1"_s << u"eDP-1"_s;
        QTest::newRow("turned off") << u"none"_s << two << u"eDP-1"_s << QString();
        QTest::newRow("a screen named") << u"HDMI-1"_s << two << u"eDP-1"_s << u"HDMI-1"_s;
        QTest::newRow("the till's own screen named") << u"eDP-1"_s << two << u"eDP-1"_s << u"eDP-1"_s;
        QTest::newRow("a screen named but not attached") << u"DP-3"_s << two << u"eDP-1"_s << QString();
    }
    void theScreenAChoicePicks() {
        QFETCH(QString, choice);
        QFETCH(QStringList, screens);
        QFETCH(QString, till);
        QFETCH(QString, picked);
        QCOMPARE(customerDisplayScreen(choice, screens, till), picked);
    }

    void theChannelIsOfferedUnlessTheDisplayIsOff() {
        qunsetenv("TAVRILO_CUSTOMER_DISPLAY_SOCKET");
        CustomerDisplayHost off(u"none"_s, displayProgram());
        QVERIFY(!off.offerChannel(m_folder.path()));
        QVERIFY(qEnvironmentVariable("TAVRILO_CUSTOMER_DISPLAY_SOCKET").isEmpty());
        CustomerDisplayHost on(u"auto"_s, displayProgram());
        QVERIFY(!on.offerChannel(QString()));
        QVERIFY(on.offerChannel(m_folder.path()));
        QVERIFY(qEnvironmentVariable("TAVRILO_CUSTOMER_DISPLAY_SOCKET").startsWith(m_folder.path() + u'/'));
        qunsetenv("TAVRILO_CUSTOMER_DISPLAY_SOCKET");
    }

    void theDisplayFollowsItsScreenAndComesBackWhenItDies() {
        CustomerDisplayHost host(u"auto"_s, displayProgram());
        host.setRestartDelay(0ms);
        QSignalSpy started(&host, &CustomerDisplayHost::displayStarted);
        QSignalSpy ended(&host, &CustomerDisplayHost::displayEnded);

        host.screensChanged({u"eDP-1"_s}, u"eDP-1"_s);
        QCOMPARE(started.count(), 0);
        QCOMPARE(host.screen(), QString());

        // A second screen attached: the display starts there, once.
        host.screensChanged({u"eDP-1"_s, u"HDMI-1"_s}, u"eDP-1"_s);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), u"HDMI-1"_s);
        host.screensChanged({u"eDP-1"_s, u"HDMI-1"_s}, u"eDP-1"_s);
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE(starts(), QStringList{u"HDMI-1"_s});

        // Killed: it ends, and is started again on its screen.
        const qint64 first = host.processId();
        // Never 0: that would signal the whole process group, this test among it.
        QVERIFY(first > 0);
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QVERIFY(ended.wait(patient(5000)));
        QTRY_COMPARE(started.count(), 2);
        QVERIFY(host.processId() != first);
        QTRY_COMPARE(starts(), (QStringList{u"HDMI-1"_s, u"HDMI-1"_s}));

        // The till's window moved to that screen: the display goes to the other one.
        host.screensChanged({u"eDP-1"_s, u"HDMI-1"_s}, u"HDMI-1"_s);
        QVERIFY(ended.count() == 2 || ended.wait(patient(5000)));
        QTRY_COMPARE(started.count(), 3);
        QCOMPARE(host.screen(), u"eDP-1"_s);

        // Its screen detached: it is ended and not started again.
        const qint64 last = host.processId();
        QVERIFY(last > 0);
        host.screensChanged({u"HDMI-1"_s}, u"HDMI-1"_s);
        QVERIFY(ended.count() == 3 || ended.wait(patient(5000)));
        QCOMPARE(host.screen(), QString());
        QCOMPARE(::kill(pid_t(last), 0), -1);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(started.count(), 3);
    }
};

QTEST_MAIN(TestCustomerDisplayHost)
#include "tst_customer_display_host.moc"
