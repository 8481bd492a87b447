// The customer display on a second screen while the till sells through its own screens against the
// local service. The till's host starts the display's process full screen on the screen the till's
// window is not on, and what that screen shows follows the sale: the welcome, a line as it is rung
// with its quantity, options and amount, the total with its discount and tax while the cashier
// takes payment, the thanks with the change, and the welcome for the next customer. A display
// killed in the middle of a sale costs the till nothing, and the one started after it shows the
// cart as it is then.

#include "boot/selling_till.h"
#include "domain/menu_bundle.h"
#include "runner/customer_display_host.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
const QString tillScreen = u"Till"_s;
const QString customerScreen = u"Customer"_s;
constexpr std::int64_t burgers = 2;
// A display's process started on a loaded machine (sanitizers, software drawing, the till beside
// it) can take longer than a step of the till to draw its first frame.
constexpr int kDisplayTimeout = 60'000;

// The offscreen platform's screens for this test: the till's, and the customer's to its right.
QString screensFile() {
    return QDir::temp().filePath(u"tavrilo-two-screens-%1.json"_s.arg(QCoreApplication::applicationPid()));
}

// One line of the display process's report (customer_display_driver.cpp).
struct Shown {
    qint64 pid = 0;
    QString screen;
    bool fullScreen = false;
    QString size;
    QString png;
    QStringList texts;
};

// The till, its host's display and the display's reports, on the ground of one test.
struct DisplayedTill {
    QTemporaryDir channelFolder;
    QTemporaryDir reports;
    LocalServiceProcess service;
    TillGround ground;
    SellingTill till{ground};
    CustomerDisplayHost host{u"auto"_s,
                             QCoreApplication::applicationDirPath() + u"/customer_display_driver"_s};

    DisplayedTill() {
        QFile::setPermissions(channelFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TAVRILO_DISPLAY_REPORT", QFile::encodeName(reports.filePath(u"shown.txt"_s)));
    }
    ~DisplayedTill() { qunsetenv("TAVRILO_CUSTOMER_DISPLAY_SOCKET"); }

    // The till loaded on its screen with the display's channel offered, as the host program starts.
    void start() {
        QVERIFY(service.start());
        QVERIFY(host.offerChannel(channelFolder.path()));
        QVERIFY(till.load());
        QCOMPARE(till.h.view().screen()->name(), tillScreen);
        host.follow(till.h.view());
        QTRY_COMPARE_WITH_TIMEOUT(host.screen(), customerScreen, kStepTimeout);
    }

    // What the display process running now reported last.
    std::optional<Shown> shown() const {
        QFile file(reports.filePath(u"shown.txt"_s));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const QStringList fields = line->split(u'\t');
            if (fields.size() != 6 || fields[0].toLongLong() != host.processId()) continue;
            return Shown{.pid = fields[0].toLongLong(),
                         .screen = fields[1],
                         .fullScreen = fields[2] == u"full"_s,
                         .size = fields[3],
                         .png = fields[4],
                         .texts = fields[5].split(u" | "_s)};
        }
        return std::nullopt;
    }
    // Waits until the display shows every text of `texts` and none starting with one of `absent`,
    // then keeps its picture as the screenshot `name`.
    void awaitShown(const QStringList &texts, const QStringList &absent, const QString &name) {
        const auto matches = [&] {
            const std::optional<Shown> now = shown();
            if (!now) return false;
            for (const QString &text : texts)
                if (!now->texts.contains(text)) return false;
            for (const QString &text : absent)
                for (const QString &seen : now->texts)
                    if (seen.startsWith(text)) return false;
            return true;
        };
        const bool seen = QTest::qWaitFor(matches, patient(kDisplayTimeout));
        const std::optional<Shown> now = shown();
        QVERIFY2(seen, qPrintable(u"waited for "_s + texts.join(u" | "_s) + u"; the display shows "_s +
                                  (now ? now->texts.join(u" | "_s) : u"nothing"_s)));
        QCOMPARE(now->screen, customerScreen);
        QVERIFY(now->fullScreen);
        QCOMPARE(now->size, u"1024x600"_s);
        QString dir = qEnvironmentVariable("TAVRILO_SCREENSHOT_DIR");
        if (dir.isEmpty()) dir = QDir::tempPath() + u"/tavrilo-screenshots"_s;
        // Written over, as the harness's screenshots are: copies of this test running side by side
        // may keep the same name at once.
        const QImage picture(now->png);
        QCOMPARE(picture.size(), QSize(1024, 600));
        QVERIFY(picture.save(QDir(dir).filePath(name + u".png"_s)));
    }
    QString shop() { return till.root.registry().read(menuProvider).value()->companyName; }
    QString symbol() { return till.root.registry().read(menuProvider).value()->currencySymbol; }
};
} // namespace

class TestCustomerDisplayEndToEnd : public QObject {
    Q_OBJECT
public:
    // Before the application is made: the offscreen platform reads its screens from a file.
    static void initMain() {
        QFile file(screensFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the screens file");
        file.write(R"({"screens": [
            {"name": "Till", "x": 0, "y": 0, "width": 1366, "height": 768},
            {"name": "Customer", "x": 1366, "y": 0, "width": 1024, "height": 600}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screensFile()));
    }

private slots:
    void cleanupTestCase() { QFile::remove(screensFile()); }

    void theSecondScreenFollowsASale() {
        DisplayedTill displayed;
        displayed.start();
        if (QTest::currentTestFailed()) return;
        SellingTill &till = displayed.till;
        displayed.awaitShown({u"Welcome"_s, u"Tavrilo"_s}, {}, u"customer-display-before-selling"_s);
        if (QTest::currentTestFailed()) return;

        till.pairAndStartSelling(displayed.service.baseUrl());
        if (QTest::currentTestFailed()) return;
        const QString shop = displayed.shop();
        const QString symbol = displayed.symbol();
        displayed.awaitShown({u"Welcome"_s, shop}, {}, u"customer-display-welcome"_s);
        if (QTest::currentTestFailed()) return;

        // Two burgers with cheese and an extra patty: 2 × (650 + 60 + 250).
        QVERIFY(till.tapProduct(burgers, zingerBurger));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"options-group-5-chip-1"_s), kStepTimeout);
        QVERIFY(till.tapInSheet(u"options-group-5-chip-0"_s));
        QVERIFY(till.tapInSheet(u"options-group-5-chip-1"_s));
        QVERIFY(till.h.click(u"options-quantity-plus"_s));
        till.addFromSheet(1);
        if (QTest::currentTestFailed()) return;
        const QString title = till.root.registry().read(cartProvider).cart().lines.front().title();
        displayed.awaitShown({shop, u"2×"_s, title, u"Cheese slice · Extra patty"_s, symbol + u" 1,920.00"_s,
                              u"Items"_s, u"1,920"_s},
                             {u"Welcome"_s, u"Total"_s}, u"customer-display-line"_s);
        if (QTest::currentTestFailed()) return;

        // A tenth off, within what a cashier gives alone.
        till.giveDiscount(u"10"_s);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"discount-sheet"_s), kStepTimeout);

        // Paying: 1,728 after the discount and 16% tax on it in cash.
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.received"_s), kStepTimeout);
        displayed.awaitShown({title, u"Discount"_s, u"-"_s + symbol + u" 192.00"_s, u"Total"_s,
                              u"Including "_s + symbol + u" 276.48 tax"_s, u"2,004"_s, u".48"_s},
                             {u"Items"_s, u"Welcome"_s}, u"customer-display-paying"_s);
        if (QTest::currentTestFailed()) return;

        till.type(u"pay.received"_s, u"2100"_s);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.charge"_s) && till.shown(u"pay.charge"_s)->isEnabled(),
                                 kStepTimeout);
        QVERIFY(till.h.click(u"pay.charge"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Sale saved"_s, kStepTimeout);
        displayed.awaitShown({u"Thank you"_s, u"Total"_s, u"2,004"_s, u"Paid"_s, symbol + u" 2,100.00"_s,
                              u"Change"_s, u"95"_s, u".52"_s},
                             {u"Welcome"_s, title}, u"customer-display-thank-you"_s);
        if (QTest::currentTestFailed()) return;

        till.nextSale();
        displayed.awaitShown({u"Welcome"_s, shop}, {u"Thank you"_s, u"Change"_s},
                             u"customer-display-next-sale"_s);
        QML_VERIFY_CLEAN(till.h);
    }

    void aKilledDisplayComesBackWithTheCart() {
        DisplayedTill displayed;
        displayed.start();
        if (QTest::currentTestFailed()) return;
        SellingTill &till = displayed.till;
        till.pairAndStartSelling(displayed.service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.scanOneLine(waterCode);
        const QString water = till.root.registry().read(cartProvider).cart().lines.front().title();
        displayed.awaitShown({water}, {u"Welcome"_s}, u"customer-display-before-the-kill"_s);
        if (QTest::currentTestFailed()) return;

        const qint64 first = displayed.host.processId();
        // Never 0: that would signal the whole process group, this test among it.
        QVERIFY(first > 0);
        QSignalSpy ended(&displayed.host, &CustomerDisplayHost::displayEnded);
        QSignalSpy started(&displayed.host, &CustomerDisplayHost::displayStarted);
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QVERIFY(ended.wait(patient(kStepTimeout)));

        // The till sells on while no display runs.
        till.scanOneLine(colaCanCode);
        QCOMPARE(till.cartLines(), 2);

        QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1, kDisplayTimeout);
        QCOMPARE(started.at(0).at(0).toString(), customerScreen);
        QVERIFY(displayed.host.processId() != first);
        const Cart &cart = till.root.registry().read(cartProvider).cart();
        displayed.awaitShown({cart.lines[0].title(), cart.lines[1].title(), u"1×"_s, u"Items"_s},
                             {u"Welcome"_s}, u"customer-display-after-the-kill"_s);
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestCustomerDisplayEndToEnd)
#include "tst_customer_display_end_to_end.moc"
