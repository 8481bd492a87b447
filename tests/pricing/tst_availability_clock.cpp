// The moment availability is judged at moves on by itself only while the menu has windows, and the
// closed reasons follow it.

#include "core/trusted_clock.h"
#include "domain/menu_bundle.h"
#include "domain/pricing/availability_clock.h"
#include "support/fake_service_till.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

using nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
ordered_json bundleWith(const ordered_json &product) {
    return {{"data", {{"products", ordered_json::array({product})}}}};
}
std::string hourAndMinute(const QDateTime &at) { return at.toString(u"HH:mm"_s).toStdString(); }
// The till's clock starts at the present: a window from a minute before it to a minute after.
ordered_json lateSnack() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return {{"id", 10},
            {"name", "Late snack"},
            {"category_id", 1},
            {"available_from", hourAndMinute(now.addSecs(-60))},
            {"available_until", hourAndMinute(now.addSecs(60))},
            {"variants", {{{"id", 100}}}}};
}
const ordered_json kCola = {{"id", 11}, {"name", "Cola"}, {"category_id", 1}, {"variants", {{{"id", 110}}}}};

struct Till : FakeServiceTill {
    explicit Till(const ordered_json &product) {
        pair(ordered_json{{"id", 1}, {"branch_id", 3}});
        service.on("GET", "pos/offline-bundle").reply(200, bundleWith(product));
        MenuHolder &menu = registry->read(menuProvider);
        if (!QTest::qWaitFor([&] { return menu.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the menu did not load");
    }
    const Product &product() { return registry->read(menuProvider).value()->products.front(); }
};
} // namespace

class TestAvailabilityClock : public QObject {
    Q_OBJECT
private slots:
    void movesOnOnlyWhileTheMenuHasWindows_data() {
        QTest::addColumn<bool>("timed");
        QTest::newRow("a product with a window") << true;
        QTest::newRow("no windows") << false;
    }
    void movesOnOnlyWhileTheMenuHasWindows() {
        QFETCH(bool, timed);
        Till till(timed ? lateSnack() : kCola);
        AvailabilityClock moment(till.registry->read(menuProvider), till.registry->read(trustedClockProvider),
                                 20ms);
        const UtcTime start = moment.value();
        QCOMPARE(start, till.registry->read(trustedClockProvider).now());
        QCOMPARE(moment.isTicking(), timed);

        QSignalSpy changes(&moment, &AvailabilityClock::changed);
        till.clock->advance(std::chrono::minutes(3));
        if (timed) {
            QTRY_VERIFY(changes.count() >= 1);
            QCOMPARE(moment.value(), till.registry->read(trustedClockProvider).now());
            QVERIFY(moment.isTicking());
        } else {
            QTest::qWait(100);
            QCOMPARE(changes.count(), 0);
            QCOMPARE(moment.value(), start);
        }
    }

    // The reasons the browser reads change when the window closes, without a tap.
    void closedReasonsFollowTheMoment() {
        Till till(lateSnack());
        DerivedValue<ClosedReasons> &reasons = till.registry->read(closedReasonProvider);
        QCOMPARE(reasons.value()(till.product()).value_or(u"sold"_s), u"sold"_s);

        AvailabilityClock &moment = till.registry->read(availabilityClockProvider);
        QVERIFY(moment.isTicking());
        till.clock->advance(std::chrono::minutes(3));
        // The provider's own tick is 30 s; a new menu moves the moment at once as well.
        refreshMenu(till.registry.registry());
        QTRY_COMPARE_WITH_TIMEOUT(reasons.value()(till.product()), std::optional(u"Not sold now"_s), 10'000);
    }
};

QTEST_GUILESS_MAIN(TestAvailabilityClock)
#include "tst_availability_clock.moc"
