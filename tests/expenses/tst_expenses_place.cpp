// The till's rail offers "Expenses" only to those who may record expenses, and opens the screen
// over the till.

#include "expense_till.h"
#include "support/qml_harness.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

constexpr auto tillWithRail = R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    PosScreen { anchors.fill: parent }
}
)";

} // namespace

class TestExpensesPlace : public QObject {
    Q_OBJECT
private slots:
    void theRailOffersExpensesByRight() {
        ExpenseTill till;
        till.signIn(u"cashier"_s);
        till.loadBundle(Json{{"shifts.required", false}});
        till.service.on("GET", u"expenses"_s).reply(200, {{"data", Json::array()}});
        QmlHarness h({1366, 768});
        QVERIFY(h.loadSource(tillWithRail));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"rail-sales"_s), kExpenseStepTimeout);
        QVERIFY(!h.findVisible(u"rail-expenses"_s));

        till.loadBundle(Json{{"shifts.required", false}, {"expenses.cashier_may_record", true}});
        // The rail's places open once the menu is read, which happens off the screen's thread.
        QTRY_VERIFY(h.findVisible(u"rail-expenses"_s) && h.findVisible(u"rail-expenses"_s)->isEnabled());
        QVERIFY(h.click(u"rail-expenses"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"expenses-empty"_s), kExpenseStepTimeout);
        QCOMPARE(h.findVisible(u"expenses-empty"_s)->property("text").toString(),
                 u"Nothing has been paid out today."_s);
        QVERIFY(h.findVisible(u"rail-expenses"_s)->property("selected").toBool());

        // Signed out of the right, the place goes from the rail.
        till.signIn(u"waiter"_s);
        QTRY_VERIFY(!h.findVisible(u"rail-expenses"_s));
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestExpensesPlace)
#include "tst_expenses_place.moc"
