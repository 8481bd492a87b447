// Links handed to the desktop, the store helpers of a platform without a store, and the reasons
// for keeping the display awake.

#include "core/stay_awake.h"
#include "platform/platform_links.h"
#include "platform/url_launcher.h"
#include "support/test_registry.h"

#include <QTest>

#include <qcoro/qcorotask.h>

namespace {
class FakeLauncher : public UrlLauncher {
public:
    bool launch(const QString &url) override {
        launched << url;
        return starts;
    }
    QStringList launched;
    bool starts = true;
};

// Puts a fake in place of the desktop's opener for one test.
struct LauncherInPlace {
    FakeLauncher fake;
    LauncherInPlace() { setUrlLauncher(&fake); }
    ~LauncherInPlace() { setUrlLauncher(nullptr); }
};

template <class T> T run(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
} // namespace

class TestPlatformLinks : public QObject {
    Q_OBJECT
private slots:
    void onlyCleanHttpsLinksReachTheBrowser_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("handedOver");
        QTest::newRow("https link") << "https://tavrilo.example/download"
                                    << "https://tavrilo.example/download";
        QTest::newRow("query and fragment kept") << "https://tavrilo.example/u?v=1.2&os=linux#notes"
                                                 << "https://tavrilo.example/u?v=1.2&os=linux#notes";
        QTest::newRow("normalised form") << "HTTPS://Tavrilo.Example/a%7eb"
                                         << "https://tavrilo.example/a~b";
        QTest::newRow("http") << "http://tavrilo.example/"
                              << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("custom scheme") << "ms-windows-store://downloadsandupdates"
                                       << "";
        QTest::newRow("no host") << "https:///path"
                                 << "";
        QTest::newRow("relative") << "/download"
                                  << "";
        QTest::newRow("not a link") << "tavrilo update"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("space inside") << "https://tavrilo.example/a b"
                                      << "";
        QTest::newRow("leading space") << " https://tavrilo.example/"
                                       << "";
        QTest::newRow("newline") << "https://tavrilo.example/\n--help"
                                 << "";
        QTest::newRow("tab") << "https://tavrilo.example/\tx"
                             << "";
        QTest::newRow("control character") << QStringLiteral("https://tavrilo.example/\x01") << "";
        QTest::newRow("right-to-left override") << QStringLiteral("https://tavrilo.example/\u202Eexe") << "";
        QTest::newRow("user and password") << "https://till:secret@tavrilo.example/"
                                           << "";
        QTest::newRow("user name only") << "https://bank.example@evil.example/"
                                        << "";
        QTest::newRow("bad port") << "https://tavrilo.example:99999/"
                                  << "";
    }
    void onlyCleanHttpsLinksReachTheBrowser() {
        QFETCH(QString, url);
        QFETCH(QString, handedOver);
        LauncherInPlace launcher;
        const bool opened = run(openInBrowser(url));
        QCOMPARE(opened, !handedOver.isEmpty());
        QCOMPARE(launcher.fake.launched, handedOver.isEmpty() ? QStringList() : QStringList{handedOver});
    }

    void aLauncherThatCannotStartIsFalse() {
        LauncherInPlace launcher;
        launcher.fake.starts = false;
        QVERIFY(!run(openInBrowser(QStringLiteral("https://tavrilo.example/"))));
        QCOMPARE(launcher.fake.launched.size(), 1);
    }

    void thereIsNoStoreHere() {
        LauncherInPlace launcher;
        QVERIFY(!run(openStoreUpdates()));
        QVERIFY(launcher.fake.launched.isEmpty());
        QVERIFY(!installedFromStore());
    }

    // Each row: the steps, then the hook calls they cause ("+" held, "-" none held).
    void theDisplayIsToldOnlyAtTheEdges_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("heldAfter");
        QTest::newRow("pass twice, released once")
            << QStringList{"+pass", "+pass", "-pass"} << "+-" << QStringList{};
        QTest::newRow("two reasons") << QStringList{"+incoming", "+pass", "-incoming", "-pass"} << "+-"
                                     << QStringList{};
        QTest::newRow("release of a reason not held") << QStringList{"-pass"} << "" << QStringList{};
        QTest::newRow("release of another reason keeps the display awake")
            << QStringList{"+pass", "-incoming"} << "+" << QStringList{"pass"};
        QTest::newRow("again after going empty")
            << QStringList{"+pass", "-pass", "+incoming"} << "+-+" << QStringList{"incoming"};
    }
    void theDisplayIsToldOnlyAtTheEdges() {
        QFETCH(QStringList, steps);
        QFETCH(QString, told);
        QFETCH(QStringList, heldAfter);
        QString calls;
        StayAwake awake([&calls](bool held) -> QCoro::Task<> {
            calls += held ? u'+' : u'-';
            co_return;
        });
        for (const QString &step : steps) {
            const QString reason = step.mid(1);
            if (step.startsWith(u'+'))
                QCoro::waitFor(awake.acquire(reason));
            else
                QCoro::waitFor(awake.release(reason));
        }
        QCOMPARE(calls, told);
        QStringList held = awake.reasons().values();
        held.sort();
        QCOMPARE(held, heldAfter);
    }

    void eachGenerationHasItsOwnReasons() {
        TestRegistry registry;
        StayAwake &awake = registry->read(stayAwakeProvider);
        QVERIFY(awake.reasons().isEmpty());
        QCoro::waitFor(awake.acquire(QStringLiteral("pass")));
        QCOMPARE(&registry->read(stayAwakeProvider), &awake);
        QCOMPARE(awake.reasons().size(), 1);
    }
};

QTEST_MAIN(TestPlatformLinks)
#include "tst_platform_links.moc"
