/*
 * Exercises HostWindow inside the test's own process, with the library taken from the folder above
 * the test program. Settings are redirected to a temporary folder before the first test, and the
 * stored placement is cleared ahead of each one, so a test that needs a placement writes it first.
 * Opening has two stages: the call reports success or failure at once, while the window appears
 * through the event loop, so geometry is read only after exposure. The activation test needs no
 * library, as it works on a plain QWindow.
 */
#include "runner/app_library.h"
#include "runner/host_window.h"
#include "runner/placement_record.h"
#include "runner/window_placement.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString title = QStringLiteral("Tavrilo");

QString libraryPath() { return AppLibrary::pathIn(QCoreApplication::applicationDirPath() + u"/.."_qs); }

// A missing or refused record becomes one of zeros, so the comparison fails cleanly instead of
// reading an empty optional.
WindowPlacement stored() {
    return WindowPlacement::decode(QSettings().value(QLatin1String(windowPlacementValue)))
        .value_or(WindowPlacement{0, 0, 0, {}, {}, {}});
}

} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // The till makes its picture folder at start; keep it out of the user's data.
        QStandardPaths::setTestModeEnabled(true);
        // The path and both names must be set before init runs, because a default-constructed
        // QSettings finds its file from them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        QCoreApplication::setOrganizationName(QStringLiteral("Tavrilo"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavrilo POS"));
    }

    void init() { QSettings().remove(QLatin1String(windowPlacementValue)); }

    void failsToOpenWithoutTheLibrary() {
        QTemporaryDir elsewhere;
        HostWindow window({AppLibrary::pathIn(elsewhere.path()), {}});
        QVERIFY(!window.open(title, QPoint(10, 10), QSize(1366, 768)));
        QVERIFY(window.errorString().contains(QLatin1String("app.so")));
        // Gives a show that was queued despite the failure its chance to happen, so the next check
        // means something.
        QCoreApplication::processEvents();
        QVERIFY(!window.isVisible());
    }

    // The window stays hidden until the loop runs, then appears at the stored placement; closing it
    // stores the state it is in.
    void showsAtTheStoredPlacementAndStoresItOnClose() {
        const QRect normal(30, 20, 500, 400);
        QSettings().setValue(QLatin1String(windowPlacementValue), placementRecord(1, normal).encode());

        HostWindow window({libraryPath(), {"--ignored"}});
        QVERIFY(window.open(title, QPoint(10, 10), QSize(1366, 768)));
        QVERIFY(!window.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window, patient(5000)));
        QCOMPARE(window.title(), title);
        QCOMPARE(window.geometry(), normal);
        QVERIFY(!window.icon().isNull());

        window.showMaximized();
        QTRY_VERIFY(window.geometry() != normal);
        QVERIFY(window.close());
        // The show command went from 1 to 3, while the rectangle is still 30,20 500x400 and not
        // the maximised one.
        QCOMPARE(stored(), placementRecord(3, normal));
    }

    void bringsAMinimisedWindowBack_data() {
        QTest::addColumn<Qt::WindowStates>("before");
        QTest::addColumn<Qt::WindowStates>("after");
        QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized)
                                   << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("minimised from maximised")
            << (Qt::WindowMinimized | Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
        QTest::newRow("visible") << Qt::WindowStates(Qt::WindowNoState)
                                 << Qt::WindowStates(Qt::WindowNoState);
    }

    void bringsAMinimisedWindowBack() {
        QFETCH(Qt::WindowStates, before);
        QFETCH(Qt::WindowStates, after);
        QWindow window;
        window.setTitle(title);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patient(5000)));
        window.setWindowStates(before);

        // A longer title that begins with the window's own must not match, nor change its state.
        QVERIFY(!HostWindow::activateWindowTitled(QStringLiteral("Tavrilo POS")));
        QCOMPARE(window.windowStates(), before);
        QVERIFY(HostWindow::activateWindowTitled(title));
        QCOMPARE(window.windowStates(), after);
    }
};

QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
