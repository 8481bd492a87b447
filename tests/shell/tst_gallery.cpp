// The kit's gallery in both looks at the three window sizes the till meets most: every building
// block and both set-up side panes, page by page, as PNG files in the build folder.

#include "core/app_restart.h"
#include "features/auth/standing_strip_controller.h"
#include "screen_kit/theme/theme_providers.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QTest>

using namespace std::chrono_literals;

// Renders the gallery once for each pairing of window size and theme and saves it as a numbered
// series of pictures. The data slot makes six rows, three sizes in light and dark. For each row
// the test sets the theme, loads the page, feeds the strips through fillStrips and then scrolls
// down a page at a time. The strips are filled before the first picture, so that their states are
// in it.
class TestGallery : public QObject {
    Q_OBJECT
private slots:
    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(500, 800), QSize(1366, 768), QSize(1920, 1080)})
            for (const bool dark : {false, true})
                QTest::addRow("%dx%d-%s", size.width(), size.height(), dark ? "dark" : "light")
                    << size << dark;
    }

    void screenshots() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the harness, so it is destroyed after it. The theme is set before the
        // page loads, so the page is built in the right look from the start.
        AppRestart root(nullptr);
        root.registry().set(themeModeProvider, dark ? ThemeMode::dark : ThemeMode::light);
        QmlHarness h(size);
        root.setWindow(&h.view());
        QVERIFY(h.load(QStringLiteral("features/shell/Gallery.qml")));
        fillStrips(h);

        auto *scroller = h.find(QStringLiteral("gallery-scroller"));
        QVERIFY(scroller);
        const QString base = QStringLiteral("gallery-%1x%2-%3")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // Page through the whole gallery so every block is in some picture.
        const qreal pageHeight = scroller->height();
        const qreal contentHeight = scroller->property("contentHeight").toReal();
        int page = 1;
        // y runs on in whole pages while contentY stops at the last full page. With 2000 of
        // content and pages of 800, y is 0, 800 and 1600, the view stands at 0, 800 and 1200, and
        // the loop ends after picture 3. Content shorter than a page gives one picture.
        for (qreal y = 0;; y += pageHeight, ++page) {
            scroller->setProperty("contentY", std::min(y, std::max<qreal>(0, contentHeight - pageHeight)));
            QVERIFY(QTest::qWaitForWindowExposed(&h.view(), patient(5000)));
            QVERIFY(!h.screenshot(base + QStringLiteral("-%1").arg(page)).isEmpty());
            if (y + pageHeight >= contentHeight) break;
        }
        QML_VERIFY_CLEAN(h);
    }

private:
    static void fillStrips(QmlHarness &h) {
        const auto set = [&](const char *name, StandingInputs inputs) {
            auto *strip = h.find(QString::fromLatin1(name));
            QVERIFY(strip);
            auto *controller = strip->property("controller").value<StandingStripController *>();
            QVERIFY(controller);
            controller->setInputs(inputs);
        };
        StandingInputs clock;
        clock.rolledBack = true;
        set("gallery-strip-clock", clock);
        StandingInputs resume;
        resume.hasSession = true;
        resume.offlineSession = true;
        resume.role = QStringLiteral("cashier");
        resume.email = QStringLiteral("amina@example.com");
        set("gallery-strip-resume", resume);
        // A copy of the resumed session, so the role and email stay filled in.
        StandingInputs refused = resume;
        refused.offlineSession = false;
        refused.sessionRefused = true;
        set("gallery-strip-refused", refused);
        StandingInputs away;
        away.awayFor = std::chrono::hours(30);
        set("gallery-strip-away", away);
        // The lambda takes its inputs by value, so this change leaves the earlier strip at 30
        // hours.
        away.awayFor = std::chrono::hours(24 * 4);
        set("gallery-strip-away-long", away);
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
