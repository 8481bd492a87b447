// A cash sale and its return through the till's own screens against the local service program: the
// water sold for cash shows in the drawer's expected cash on the sales screen; taken back from the
// sale's page, the refund comes out of it. The same for a sale the till held while the link was cut,
// and for the figure the till works out itself when the service cannot be reached.

#include "boot/selling_till.h"
#include "features/outbox/outbox_notifier.h"
#include "features/shifts/shift_service.h"
#include "support/await_task.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
constexpr double kFloat = 5000;
// Long enough for the link monitor's probe and the pass after it.
constexpr int kLinkComesBack = 60'000;
const QString cashFigure = u"Cash in the drawer"_s;

struct ReturnTill : SellingTill {
    using SellingTill::SellingTill;

    // Opens the page of the sales screen's first sale.
    bool openFirstSale() {
        QQuickItem *card = nullptr;
        if (!QTest::qWaitFor([&] { return (card = shown(u"sales-sale-card"_s)) != nullptr; },
                             patient(kStepTimeout)))
            return false;
        return h.tap(card) && QTest::qWaitFor([&] { return shown(u"order-detail-screen"_s) != nullptr; },
                                              patient(kStepTimeout));
    }
    // Back from a sale's page to the sales screen, which reads its figures again by itself after
    // a return went through.
    bool backToSales() {
        if (!h.click(u"screen-scaffold-back"_s)) return false;
        return QTest::qWaitFor([&] { return !shown(u"order-detail-screen"_s) && shown(u"sales-refresh"_s); },
                               patient(kStepTimeout));
    }
};
} // namespace

class TestDrawerReturnEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void aCashReturnComesOutOfTheDrawersExpectedCash() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        ReturnTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        till.sellWaterOnline();

        QVERIFY(till.openSales());
        QTRY_VERIFY_WITH_TIMEOUT(till.figureShown(cashFigure) > kFloat, kStepTimeout);
        const double withSale = till.figureShown(cashFigure);
        const double water = withSale - kFloat;

        QVERIFY(till.openFirstSale());
        till.takeBackOne(u"Spilled"_s);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!till.h.screenshot(u"end-to-end-returned"_s).isEmpty());
        QVERIFY(till.backToSales());
        QTRY_COMPARE_WITH_TIMEOUT(till.figureShown(cashFigure), withSale - water, kStepTimeout);
        QCOMPARE(QString::fromUtf8(service.output())
                     .count(QRegularExpression(u"POST /api/v1/orders/\\d+/till-returns 201"_s)),
                 1);
        QML_VERIFY_CLEAN(till.h);
    }

    // A sale held here while the link was cut, sent up once it came back and then taken back: the
    // figures the till works out itself, when the service cannot give them, count the refund too.
    void aReturnOfASaleHeldHereComesOutOfTheTillsOwnFigures() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        ReturnTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        QVERIFY(cutTheLink(service.baseUrl(), true));
        till.ringWaterFor(QString());
        till.payExactCash();
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Saved on this till"_s, kStepTimeout);
        till.nextSale();
        Registry &registry = till.root.registry();
        OutboxNotifier &outbox = registry.read(outboxProvider);
        QVERIFY(cutTheLink(service.baseUrl(), false));
        QTRY_VERIFY_WITH_TIMEOUT(!outbox.state().held.empty() &&
                                     outbox.state().held.front().status == u"synced"_s,
                                 kLinkComesBack);

        QVERIFY(till.openSales());
        QTRY_VERIFY_WITH_TIMEOUT(till.figureShown(cashFigure) > kFloat, kStepTimeout);
        const double water = till.figureShown(cashFigure) - kFloat;
        QVERIFY(till.openFirstSale());
        till.takeBackOne(u"Spilled"_s);
        if (QTest::currentTestFailed()) return;
        QVERIFY(till.backToSales());
        QTRY_COMPARE_WITH_TIMEOUT(till.figureShown(cashFigure), kFloat, kStepTimeout);

        // What the sales screen shows for this drawer while the service cannot be reached.
        QVERIFY(cutTheLink(service.baseUrl(), true));
        const std::optional<LocalShift> drawer = registry.read(currentShiftProvider).state();
        QVERIFY(drawer);
        const nlohmann::ordered_json own =
            awaitTask(registry.read(shiftServiceProvider).liveDeclarationFor(*drawer));
        QCOMPARE(own.value("cash_sales", 0.0), water);
        QCOMPARE(own.value("expected_cash", 0.0), kFloat);
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestDrawerReturnEndToEnd)
#include "tst_drawer_return_end_to_end.moc"
