/*
 * Runs the sheet the way a cashier meets it and checks what ends up on the cart, on the screen and
 * in the requests the fake service received. SaleDetailsTill pairs the till, gives it a menu and
 * shows a page; a test then sets up the cart and the replies, calls open(), and works the sheet by
 * clicks and keys or through its controller. Replies belong before the step that asks for them,
 * since the channel and customer lists are read when the sheet opens. The task watched by open()
 * finishes when the sheet closes.
 */
#include "support/metatypes.h"
// The sale-details sheet over a till on the fake service: its sections for a menu from the service
// and one from the till's cache and for each order type, the area and typed delivery charge, the
// staff lookup as the service sees it, the on-account list and its fallback to the menu's, the
// channel with its order number and the channel list read again after a failure, and what Close,
// "Done" and dismissing keep. Screenshots at 1366x768 and 500x800.

#include "core/date_time.h"
#include "domain/cart_controller.h"
#include "features/cart/open_sale_details.h"
#include "features/cart/sale_details_controller.h"
#include "features/cart/sale_details_providers.h"
#include "features/cart/till_sheets.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/wide_ids.h"

#include <QFloat16> // Json as a test-data type makes QMetaType look at its comparisons with qfloat16
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// A bare page is enough, because the sheet opens over its root item and brings its own content.
constexpr auto saleDetailsPage = R"(
import QtQuick
import Tavrilo
Rectangle { color: TavriloTheme.tokens.background }
)";

// The second channel has no summary, so both shapes of entry pass through the list.
const Json saleDetailsChannels = jsonOf(R"({"data": [
  {"id": 5, "name": "FoodRush", "summary": "Commission 18%"},
  {"id": 6, "name": "Eatsy"}]})");
// The null phone and the entry that is no object are deliberate: the first must become an empty
// text, the second must be left out of the choices.
const Json saleDetailsCustomers = jsonOf(R"({"data": [
  {"id": 21, "name": "Hilltop Offices", "phone": "0300 1112223", "address": "12 Hill Road"},
  {"id": 22, "name": "Green Clinic", "phone": null, "address": "4 Canal View"},
  "not a customer"]})");

// A shop charging 100 for delivery, with Gulberg at 150, Model Town at 250 and Cantt at the shop's
// charge, and one customer on account in its menu.
Json saleDetailsBundle(const UtcTime &now, Json settings) {
    // The areas cover three cases: a summary, a summary of blanks that must show as nothing, and
    // no charge or summary at all.
    Json data = jsonOf(R"({
  "version": "v1",
  "categories": [], "products": [],
  "areas": [
    {"id": 1, "name": "Gulberg", "delivery_charge": 150, "summary": "30 to 40 minutes"},
    {"id": 2, "name": "Model Town", "delivery_charge": 250, "summary": "  "},
    {"id": 3, "name": "Cantt"}],
  "credit_customers": [{"id": 7, "name": "Menu Khata", "address": "1 Mall Road"}]
})");
    // The stamp is made from the time passed in, which is the till's own clock and not the
    // machine's.
    data["generated_at"] = toIsoUtcText(now).toStdString();
    // Written after the caller's settings arrive, so the shop's charge is 100 whatever they hold;
    // the dot is part of one flat key and not a path.
    settings["order.delivery_charge"] = 100;
    data["settings"] = std::move(settings);
    return data;
}

// A paired till whose menu came from the service, or from its own cache when `cached`, with the
// sheet's page shown in a window tall enough to click every control.
struct SaleDetailsTill : FakeServiceTill {
    // As a member of the derived struct, the harness is destroyed before the FakeServiceTill base,
    // so the window is gone before the registry its sheet reads from.
    QmlHarness h;

    // The order matters: pair, put the menu and the replies in place, read the menu, and then show
    // the page. Failures end in qFatal because a QVERIFY would merely return from the constructor
    // and let the test go on with a half-built till.
    explicit SaleDetailsTill(bool cached, Json settings = Json::object(), QSize size = {1280, 1400})
        : h(size) {
        // The branch is 3, the same number the cached menu is saved under below; with another
        // number the till would look for a different branch's menu.
        pair(Json{{"id", 1}, {"branch_id", 3}});
        const Json data = saleDetailsBundle(clock->now(), std::move(settings));
        // Out of reach, the service answers nothing the sheet asks for either.
        if (cached) {
            // Waits for the save to finish, so that the menu read below finds the bundle already
            // in the store.
            awaitTask(store().saveBundle(3, data));
            service.otherwise().reply(500);
        } else {
            // The replies are set before menuProvider is read, so that its first request already
            // finds them.
            service.on("GET", u"pos/offline-bundle"_s).reply(200, {{"data", data}});
            service.on("GET", u"channels"_s).reply(200, saleDetailsChannels);
            service.on("GET", u"customers"_s).reply(200, saleDetailsCustomers);
        }
        MenuHolder &menu = registry->read(menuProvider);
        if (!QTest::qWaitFor([&] { return menu.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the menu did not load");
        if (!h.loadSource(saleDetailsPage)) qFatal("the page did not load");
        // Typed keys go to the item with active focus, which in Qt Quick needs an active window.
        h.view().requestActivate();
    }

    CartController &cartController() { return registry->read(cartProvider); }
    const Cart &cart() { return cartController().cart(); }
    // Returns once "Done" shows and both lists have settled, so tests can look at sections and
    // options at once. Keep the returned watch: its isDone() tells when the sheet has been closed.
    TaskWatch<> open() {
        TaskWatch<> watch(openSaleDetails(h.root()));
        if (!QTest::qWaitFor([this] { return h.findVisible(u"sale-details-done"_s) != nullptr; },
                             patient(5'000)))
            qFatal("no sheet");
        // The lists the sheet reads come in on their own; wait until neither still loads.
        const auto loaded = [this] {
            // Asks for "not loading" and not for a value, because some tests make the channels
            // fail and a failed list must not hold up the opening.
            return registry->read(channelsProvider).status() != LoadStatus::loading &&
                   registry->read(creditCustomersProvider).status() != LoadStatus::loading;
        };
        if (!QTest::qWaitFor(loaded, patient(5'000))) qFatal("the lists did not load");
        return watch;
    }
    // Searched afresh on each call, so it turns null once a closed sheet has been destroyed; tests
    // use that to wait for it to go.
    QObject *sheet() { return h.view().contentItem()->findChild<QObject *>(u"sale-details-sheet"_s); }
    // Gives null when no sheet is open, so call it after open() and do not keep the pointer past
    // closing.
    SaleDetailsController *details() {
        QObject *popup = sheet();
        return popup ? popup->property("controller").value<SaleDetailsController *>() : nullptr;
    }
    bool visible(const QString &name) { return h.findVisible(name) != nullptr; }
    // A hidden item gives "<hidden>" and not an empty text, so comparing with QString() proves
    // that the field is both shown and empty.
    QString textOf(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : u"<hidden>"_s;
    }
    // A section that has just shown or gone moves the rows under it only when the sheet is laid out
    // again, before the next frame; a frame drawn now lays it out, so a click lands where it shows.
    void settle() { h.view().grabWindow(); }
    // Picks the entry `index` of a choice row by its menu, as a cashier does.
    bool pick(const QString &row, int index) {
        // Settles twice, once before opening the menu and once before choosing. Entry 0 is the
        // "none" choice and the list starts at 1: pick(u"sale-details-area"_s, 2) clicks
        // "sale-details-area-option-2", which is Model Town.
        settle();
        if (!h.click(row)) return false;
        const QString entry = row + u"-option-"_s + QString::number(index);
        if (!QTest::qWaitFor([&] { return visible(entry); }, patient(2'000))) return false;
        // A menu shown for the first time places its entries when it is next laid out: until then
        // they all stand at its top, and a click meant for one lands on another.
        settle();
        return h.click(entry);
    }
    // Replaces the text of a field with `text`, typed.
    void retype(const QString &field, const QString &text) {
        settle();
        QVERIFY(h.click(field));
        // Selecting all and deleting first means the new text replaces the old instead of joining
        // it; with an empty `text` this alone clears the field.
        QTest::keyClick(&h.view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&h.view(), Qt::Key_Backspace);
        // Each character travels as the text of the key event with no key code, so one outside
        // ASCII, such as the "é" of a staff code, can be typed too.
        for (const QChar key : text)
            QTest::sendKeyEvent(QTest::Click, &h.view(), Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
};
} // namespace

// Each test builds its own SaleDetailsTill, for each data row anew. Request counts, the cart and
// the lists already read therefore start from nothing, and checks such as "two requests in all"
// depend on that.
class TestSaleDetails : public QObject {
    Q_OBJECT
private slots:
    void sections_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("orderType");
        // Which parts show, by letter: the offline Notice, on Account, Staff meal, cHannel, the
        // Customer section, aRea, charGe, aDdress; "-" for one hidden.
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("accountNote");
        // Reading the letters by place: "-AS-C---" has no notice, shows accounts and staff meal,
        // no channel, shows the customer section, and none of the area, charge and address fields.
        QTest::newRow("live dine-in: no channel") << false << u"dine_in"_s << u"-AS-C---"_s << u"CUSTOMER"_s
                                                  << SaleDetailsController::onlineAccountNote;
        QTest::newRow("live takeaway: name and phone only")
            << false << u"takeaway"_s << u"-ASHC---"_s << u"CUSTOMER"_s
            << SaleDetailsController::onlineAccountNote;
        QTest::newRow("live delivery: everything") << false << u"delivery"_s << u"-ASHCRGD"_s << u"DELIVERY"_s
                                                   << SaleDetailsController::onlineAccountNote;
        // The heading is left empty because the customer section is hidden in this row, and the
        // test then skips the heading check.
        QTest::newRow("cached takeaway: the notice and the khata only")
            << true << u"takeaway"_s << u"NA------"_s << QString()
            << SaleDetailsController::offlineAccountNote;
        QTest::newRow("cached delivery: the delivery details too")
            << true << u"delivery"_s << u"NA--CRGD"_s << u"DELIVERY"_s
            << SaleDetailsController::offlineAccountNote;
    }
    void sections() {
        QFETCH(bool, cached);
        QFETCH(QString, orderType);
        QFETCH(QString, parts);
        SaleDetailsTill till(cached);
        // Set before opening, so the sheet is built for this order type from the start.
        till.cartController().setOrderType(orderType);
        auto closed = till.open();

        const QStringList names{u"sale-details-offline"_s,  u"sale-details-accounts"_s,
                                u"sale-details-staff"_s,    u"sale-details-channel"_s,
                                u"sale-details-delivery"_s, u"sale-details-area"_s,
                                u"sale-details-charge"_s,   u"sale-details-address"_s};
        // Letter i stands for names[i], so a new section needs its name and its letter at the same
        // place in both lists, and one more character in each row above.
        const QString letters = u"NASHCRGD"_s;
        QString seen;
        for (int i = 0; i < names.size(); ++i)
            seen += till.visible(names[i]) ? letters.at(i) : u'-';
        QCOMPARE(seen, parts);
        // True for the rows that have a "C" in their parts. In the cached takeaway row the heading
        // would read "<hidden>".
        if (!cached || orderType == u"delivery") {
            QTEST(till.textOf(u"sale-details-delivery-heading"_s), "heading");
            QVERIFY(till.visible(u"sale-details-name"_s));
            QVERIFY(till.visible(u"sale-details-phone"_s));
        }
        QTEST(till.textOf(u"sale-details-account-note"_s), "accountNote");
        // From the cache the service's lists are the menu's own: no channels asked for are shown.
        const QVariantList accounts = till.details()->accountOptions();
        // One more than the customers, for the leading "not on a khata" entry: the menu has 1, so
        // 2; the service has 2 usable ones, so 3.
        QCOMPARE(accounts.size(), cached ? 2 : 3);
        QCOMPARE(accounts.at(1).toMap().value(u"label"_s).toString(),
                 cached ? u"Menu Khata"_s : u"Hilltop Offices"_s);
        QML_VERIFY_CLEAN(till.h);
    }

    void aMenuThatFixesTheChargeHidesItsField() {
        // The sheet is opened for a delivery, which normally shows both fields, so the missing
        // charge can come from this setting alone.
        SaleDetailsTill till(false, {{"order.delivery_charge_editable", false}});
        till.cartController().setOrderType(u"delivery"_s);
        auto closed = till.open();
        QVERIFY(till.visible(u"sale-details-area"_s));
        QVERIFY(!till.visible(u"sale-details-charge"_s));
    }

    void deliveryCharge_data() {
        QTest::addColumn<int>("area"); // entry of the area row; 0 picks none
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("override");
        // Typing the charge that already applies leaves no override on the cart, so the charge
        // goes on following the area.
        QTest::newRow("Gulberg, its own 150 typed")
            << 1 << u"150"_s << u"30 TO 40 MINUTES"_s << u"150"_s << std::optional<double>();
        // The comparison is by value and not by text: "150.00" equals 150, so there is still no
        // override.
        QTest::newRow("Gulberg, 150.00 typed")
            << 1 << u"150"_s << u"30 TO 40 MINUTES"_s << u"150.00"_s << std::optional<double>();
        QTest::newRow("Gulberg, 200 typed")
            << 1 << u"150"_s << u"30 TO 40 MINUTES"_s << u"200"_s << std::optional(200.0);
        // Overrides are kept to two decimals, so 12.345 reaches the cart as 12.35.
        QTest::newRow("Gulberg, 12.345 typed is rounded")
            << 1 << u"150"_s << u"30 TO 40 MINUTES"_s << u"12.345"_s << std::optional(12.35);
        QTest::newRow("Gulberg, emptied")
            << 1 << u"150"_s << u"30 TO 40 MINUTES"_s << QString() << std::optional<double>();
        // "1.2." does not parse as a number and counts as nothing typed; it is not cut down to
        // 1.2.
        QTest::newRow("Gulberg, no number")
            << 1 << u"150"_s << u"30 TO 40 MINUTES"_s << u"1.2."_s << std::optional<double>();
        QTest::newRow("blank summary, 250 typed")
            << 2 << u"250"_s << QString() << u"250"_s << std::optional<double>();
        // The typed value is measured against the charge in force for the chosen area. Cantt has
        // none of its own, so 100 applies and 150 becomes an override, though for Gulberg the same
        // 150 would not.
        QTest::newRow("Cantt takes the shop's 100")
            << 3 << u"100"_s << QString() << u"150"_s << std::optional(150.0);
        QTest::newRow("no area, the shop's 100 typed")
            << 0 << u"100"_s << QString() << u"100"_s << std::optional<double>();
    }
    void deliveryCharge() {
        QFETCH(int, area);
        QFETCH(std::optional<double>, override);
        SaleDetailsTill till(false);
        till.cartController().setOrderType(u"delivery"_s);
        // A charge typed before goes with a new pick of the area.
        till.cartController().setDeliveryCharge(80);
        auto closed = till.open();
        QCOMPARE(till.textOf(u"sale-details-charge"_s), u"80"_s);

        // In the row with area 0 this picks "no area" on a cart that has none, and that still
        // drops the typed 80 and brings back the shop's 100.
        QVERIFY(till.pick(u"sale-details-area"_s, area));
        QCOMPARE(till.cart().areaId, area ? std::optional<std::int64_t>(area) : std::nullopt);
        QCOMPARE(till.cart().typedDeliveryCharge, std::nullopt);
        QTEST(till.textOf(u"sale-details-charge"_s), "filled");
        // Looked up with find() and not through textOf(), because some rows expect an empty
        // summary and textOf() would give "<hidden>" for a line that is not shown.
        QTEST(till.h.find(u"sale-details-area-summary"_s)->property("text").toString(), "summary");

        QFETCH(QString, typed);
        till.retype(u"sale-details-charge"_s, typed);
        // The field keeps the text exactly as typed, even where the cart holds something else:
        // "12.345" stays on screen while the cart has 12.35.
        QCOMPARE(till.textOf(u"sale-details-charge"_s), typed);
        QCOMPARE(till.cart().typedDeliveryCharge, override);
        QML_VERIFY_CLEAN(till.h);
    }

    void theChargeFieldOpensWithTheCartsCharge() {
        SaleDetailsTill till(false);
        till.cartController().setOrderType(u"delivery"_s);
        // With an area and no typed charge, the field must start from the area's 150 and not from
        // the shop's 100.
        till.cartController().setArea(1);
        auto closed = till.open();
        QCOMPARE(till.textOf(u"sale-details-charge"_s), u"150"_s);
    }

    // The code goes as one encoded query value: joined into the path as text, the "&" would end it
    // and the "+" would read as a blank.
    void staffLookupSendsTheCodeTrimmedAndEncoded() {
        SaleDetailsTill till(false);
        // The remaining sum is sent as text on purpose; it must still come out as the formatted
        // amount "1,450.50" below.
        till.service.on("GET", u"employees/lookup"_s)
            .reply(200, {{"data",
                          {{"employee_id", 3},
                           {"name", "Cara Cashier"},
                           {"code", "STF-0142"},
                           {"remaining", "1450.5"}}}});
        auto closed = till.open();
        // The blanks at both ends must go, while the one inside the code stays. The letters after
        // it are ones a URL would otherwise read as its own signs.
        till.retype(u"sale-details-staff-code"_s, u"  STF 01&x=+1/é "_s);
        QTest::keyClick(&till.h.view(), Qt::Key_Return);

        QTRY_COMPARE(till.service.count("GET", u"employees/lookup"_s), 1);
        const ReceivedRequest request = till.service.requestsTo("GET", u"employees/lookup"_s).front();
        // One item in all: an "&" left bare would have split the query in two here.
        QCOMPARE(request.query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(request.queryValue(u"code"_s), u"STF 01&x=+1/é"_s);
        // The count above rises when the request arrives, before the sheet has its answer, so the
        // result needs a wait of its own.
        QTRY_VERIFY(till.visible(u"sale-details-staff-found"_s));
        QCOMPARE(till.cart().employeeId, std::optional<std::int64_t>(3));
        QCOMPARE(till.textOf(u"sale-details-staff-name"_s), u"Cara Cashier"_s);
        QCOMPARE(till.textOf(u"sale-details-staff-meta"_s), u"STF-0142 · RS 1,450.50 LEFT THIS MONTH"_s);
        QVERIFY(!till.visible(u"sale-details-staff-code"_s));

        QVERIFY(till.h.click(u"sale-details-staff-remove"_s));
        QCOMPARE(till.cart().employeeId, std::nullopt);
        // Removing the staff member brings the code field back, and empty: a field still hidden
        // would give "<hidden>" here.
        QCOMPARE(till.textOf(u"sale-details-staff-code"_s), QString());
        QML_VERIFY_CLEAN(till.h);
    }

    void aBlankCodeSendsNothing() {
        SaleDetailsTill till(false);
        auto closed = till.open();
        till.retype(u"sale-details-staff-code"_s, u"   "_s);
        // Both ways of starting a lookup are tried, the button here and Return on the next line.
        QVERIFY(till.h.click(u"sale-details-staff-find"_s));
        QTest::keyClick(&till.h.view(), Qt::Key_Return);
        // There is no event to wait for when nothing should happen, so a short pause gives a stray
        // request time to show up in the count.
        QTest::qWait(50);
        QCOMPARE(till.service.count("GET", u"employees/lookup"_s), 0);
        QVERIFY(!till.details()->checking());
    }

    // The cart starts with employee 9 in each row, so 9 in the "employee" column means the answer
    // left the cart alone, and 0 means it was cleared.
    void staffLookupOutcomes_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<qint64>("employee"); // 0: none
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("error");
        // A person was found, so the answer replaces what the cart had, even though the
        // replacement is no id: 9 becomes none.
        QTest::newRow("found without an employee id clears the cart's")
            << FakeReply::json(200, {{"data", {{"name", "Temp"}}}}) << qint64(0) << true << QString();
        QTest::newRow("an id given as text")
            << FakeReply::json(200, {{"data", {{"employee_id", "12"}}}}) << qint64(12) << true << QString();
        // An answer without a data block is neither a find nor an error: no message is shown and
        // the 9 stays.
        QTest::newRow("no data: nothing at all")
            << FakeReply::json(200, {{"ok", true}}) << qint64(9) << false << QString();
        QTest::newRow("data not a map")
            << FakeReply::json(200, {{"data", Json::array()}}) << qint64(9) << false << QString();
        // The message shown is the one the service sent with its refusal.
        QTest::newRow("unknown code") << FakeReply::json(404, {{"message", "No staff member has that code."}})
                                      << qint64(9) << false << u"No staff member has that code."_s;
    }
    void staffLookupOutcomes() {
        QFETCH(FakeReply, reply);
        SaleDetailsTill till(false);
        auto gate = std::make_shared<FakeGate>();
        // The gate must be on the reply before handle() is called, because the lambda captures a
        // copy of the reply.
        reply.gate = gate;
        till.service.on("GET", u"employees/lookup"_s).handle([reply](const ReceivedRequest &) {
            return reply;
        });
        till.cartController().setEmployee(9);
        auto closed = till.open();
        // The reference holds because the sheet stays open to the end of this test.
        SaleDetailsController &details = *till.details();
        details.editStaffCode(u"STF-9"_s);
        details.lookUpStaff();
        // One lookup at a time: the field and the button wait for the answer.
        QVERIFY(details.checking());
        QTRY_COMPARE(till.textOf(u"sale-details-staff-find"_s), u"Checking…"_s);
        QVERIFY(!till.h.findVisible(u"sale-details-staff-find"_s)->isEnabled());
        QVERIFY(!till.h.findVisible(u"sale-details-staff-code"_s)->isEnabled());
        // A second call while the first is held at the gate must be ignored; the count of 1 below
        // proves it.
        details.lookUpStaff();
        gate->open();

        QTRY_VERIFY(!details.checking());
        QCOMPARE(till.service.count("GET", u"employees/lookup"_s), 1);
        QTEST(qint64(till.cart().employeeId.value_or(0)), "employee");
        QTEST(details.staffFound(), "found");
        QTEST(details.staffError(), "error");
        QFETCH(QString, error);
        QCOMPARE(till.visible(u"sale-details-staff-error"_s), !error.isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    void aLookupAnsweredAfterTheSheetClosedStillSetsTheMeal() {
        SaleDetailsTill till(false);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", u"employees/lookup"_s)
            .reply(200, {{"data", {{"employee_id", 4}, {"name", "Walt"}}}})
            .waitFor(gate);
        auto closed = till.open();
        till.details()->editStaffCode(u"STF-4"_s);
        till.details()->lookUpStaff();
        // Closing earlier could come before the request was even sent; waiting for it puts the
        // close in the middle of the lookup.
        QTRY_COMPARE(till.service.count("GET", u"employees/lookup"_s), 1);
        QTest::keyClick(&till.h.view(), Qt::Key_Escape);
        QTRY_VERIFY(closed.isDone());
        // The gate opens after the sheet is gone, so the answer can reach the cart only by a way
        // that does not need the sheet.
        QTRY_VERIFY(!till.sheet());
        gate->open();
        QTRY_COMPARE(till.cart().employeeId, std::optional<std::int64_t>(4));
    }

    void creditCustomers_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the service's") << FakeReply::json(200, saleDetailsCustomers)
                                       << QStringList{u"Hilltop Offices"_s, u"Green Clinic"_s};
        // A readable answer without a list means that there are no customers, and it stands. The
        // menu's list steps in for a failed, refused, lost or unreadable answer, as in the rows
        // below.
        QTest::newRow("no data: none") << FakeReply::json(200, {{"total", 0}}) << QStringList();
        QTest::newRow("server failure: the menu's") << FakeReply::json(500) << QStringList{u"Menu Khata"_s};
        QTest::newRow("refused: the menu's")
            << FakeReply::json(403, {{"message", "No."}}) << QStringList{u"Menu Khata"_s};
        QTest::newRow("no answer: the menu's") << FakeReply::dropped() << QStringList{u"Menu Khata"_s};
        QTest::newRow("a page, not an answer: the menu's")
            << FakeReply::raw(200, "<html>Sign in</html>", "text/html") << QStringList{u"Menu Khata"_s};
    }
    void creditCustomers() {
        QFETCH(FakeReply, reply);
        QFETCH(QStringList, names);
        SaleDetailsTill till(false);
        // Replaces the reply set by the constructor, and is in time because the customers are
        // first asked for when the sheet opens.
        till.service.on("GET", u"customers"_s).handle([reply](const ReceivedRequest &) { return reply; });
        auto closed = till.open();
        const ReceivedRequest request = till.service.requestsTo("GET", u"customers"_s).front();
        QCOMPARE(request.queryValue(u"credit_only"_s), u"1"_s);
        QCOMPARE(request.queryValue(u"per_page"_s), u"200"_s);
        QStringList shown;
        const QVariantList options = till.details()->accountOptions();
        // Skips the first entry, the choice of no customer.
        for (const QVariant &option : options.mid(1))
            shown.append(option.toMap().value(u"label"_s).toString());
        QCOMPARE(shown, names);
        // With nobody to choose, the whole section is hidden.
        QCOMPARE(till.visible(u"sale-details-accounts"_s), !names.isEmpty());
    }

    // The fallback is the menu in use: another menu is read again, and so is the service.
    void theCreditListFollowsTheMenu() {
        SaleDetailsTill till(false);
        // The customers fail throughout this test, so each name seen has to come from the menu.
        till.service.on("GET", u"customers"_s).reply(500);
        ServiceList<CreditCustomer> &customers = till.registry->read(creditCustomersProvider);
        // The fallback counts as a loaded value and not as an error, which is why this waits for
        // the same status as a good read.
        QTRY_COMPARE(customers.status(), LoadStatus::value);
        QCOMPARE(customers.items().front().name, u"Menu Khata"_s);

        Json data = saleDetailsBundle(till.clock->now(), Json::object());
        data["credit_customers"] = jsonOf(R"([{"id": 8, "name": "New Khata"}])");
        // Has to be in place before refreshMenu(), which fetches the bundle again.
        till.service.on("GET", u"pos/offline-bundle"_s).reply(200, {{"data", data}});
        refreshMenu(till.registry.registry());
        // The status alone would not do: just after the refresh the old list may still be there
        // with the status "value", so the new name is awaited too.
        QTRY_VERIFY(customers.status() == LoadStatus::value && !customers.items().empty() &&
                    customers.items().front().name == u"New Khata"_s);
        // One request for the first menu and one for the second.
        QCOMPARE(till.service.count("GET", u"customers"_s), 2);
    }

    void choosingACustomerOnAccount() {
        SaleDetailsTill till(false);
        till.cartController().setOrderType(u"delivery"_s);
        auto closed = till.open();
        // The account row is a composite item: its shown text belongs to a child named
        // "select-row-text", so textOf() on the row itself would not give it.
        QCOMPARE(till.h.findVisible(u"sale-details-account"_s)
                     ->findChild<QQuickItem *>(u"select-row-text"_s)
                     ->property("text")
                     .toString(),
                 u"Not on a khata"_s);

        // Green Clinic has no phone: the cart's is "" and the line shows the address alone.
        QVERIFY(till.pick(u"sale-details-account"_s, 2));
        QCOMPARE(till.cart().customer,
                 std::optional(CartCustomer{
                     .id = 22, .name = u"Green Clinic"_s, .phone = QString(), .address = u"4 Canal View"_s}));
        QCOMPARE(till.textOf(u"sale-details-account-meta"_s), u"4 CANAL VIEW"_s);
        QCOMPARE(till.textOf(u"sale-details-name"_s), u"Green Clinic"_s);
        QCOMPARE(till.textOf(u"sale-details-address"_s), u"4 Canal View"_s);

        QVERIFY(till.pick(u"sale-details-account"_s, 1));
        // With both parts present, phone and address are joined by " · " and the address is shown
        // in capitals.
        QCOMPARE(till.textOf(u"sale-details-account-meta"_s), u"0300 1112223 · 12 HILL ROAD"_s);

        // Turned on by hand so there is something to lose: leaving the khata must clear the
        // dispatch mark together with the customer.
        till.cartController().setDispatch(true);
        QVERIFY(till.pick(u"sale-details-account"_s, 0));
        QCOMPARE(till.cart().customer, std::nullopt);
        QVERIFY(!till.cart().dispatch);
        QVERIFY(!till.visible(u"sale-details-account-meta"_s));
        // The fields are still on screen, but what the account had filled in is gone from them.
        for (const QString &field :
             {u"sale-details-name"_s, u"sale-details-phone"_s, u"sale-details-address"_s})
            QCOMPARE(till.textOf(field), QString());
        QML_VERIFY_CLEAN(till.h);
    }

    void choosingAChannel() {
        SaleDetailsTill till(false);
        auto closed = till.open();
        const ReceivedRequest request = till.service.requestsTo("GET", u"channels"_s).front();
        QCOMPARE(request.queryValue(u"active_only"_s), u"1"_s);
        // The order number belongs to a channel, so its field is hidden until one is picked.
        QVERIFY(!till.visible(u"sale-details-channel-ref"_s));

        QVERIFY(till.pick(u"sale-details-channel-pick"_s, 1));
        QCOMPARE(till.cart().channelId, std::optional<std::int64_t>(5));
        QVERIFY(till.visible(u"sale-details-channel-note"_s));
        till.retype(u"sale-details-channel-ref"_s, u"FR-1 "_s);
        // The trailing blank is kept: the reference goes on the cart as typed, unlike the staff
        // code, which is trimmed.
        QCOMPARE(till.cart().channelRef, std::optional(u"FR-1 "_s));

        // Entry 0 takes off the channel and, with it, the reference, which would otherwise stay on
        // a sale that has no channel.
        QVERIFY(till.pick(u"sale-details-channel-pick"_s, 0));
        QCOMPARE(till.cart().channelId, std::nullopt);
        QCOMPARE(till.cart().channelRef, std::nullopt);
        QVERIFY(!till.visible(u"sale-details-channel-ref"_s));

        // The field keeps its text; the cart has no reference until it is edited.
        QVERIFY(till.pick(u"sale-details-channel-pick"_s, 2));
        QCOMPARE(till.cart().channelId, std::optional<std::int64_t>(6));
        QCOMPARE(till.textOf(u"sale-details-channel-ref"_s), u"FR-1 "_s);
        QCOMPARE(till.cart().channelRef, std::nullopt);
        QML_VERIFY_CLEAN(till.h);
    }

    // A customer's or a channel's id no JS number holds goes on the cart whole from its row, never
    // as the one beside it; a value that is no id changes nothing.
    void wideIdsGoOnTheCartWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideIdsGoOnTheCartWhole() {
        QFETCH(qint64, id);
        SaleDetailsTill till(false);
        // The entry beside it has the id one lower, because that is where rounding can lead:
        // 9007199254740993 as a double becomes 9007199254740992. An id that went through a double
        // could then pick the wrong row.
        const Json pair =
            Json::array({{{"id", id}, {"name", "FoodRush"}}, {{"id", id - 1}, {"name", "Eatsy"}}});
        till.service.on("GET", u"channels"_s).reply(200, {{"data", pair}});
        till.service.on("GET", u"customers"_s).reply(200, {{"data", pair}});
        till.cartController().setOrderType(u"delivery"_s);
        auto closed = till.open();
        QVERIFY(till.pick(u"sale-details-account"_s, 1));
        QCOMPARE(till.cart().customer ? till.cart().customer->id : 0, id);
        QVERIFY(till.pick(u"sale-details-channel-pick"_s, 1));
        QCOMPARE(till.cart().channelId, std::optional<std::int64_t>(id));
        // An area is picked as well, so the garbage below has a value it could spoil in each of
        // the three choices.
        QVERIFY(till.pick(u"sale-details-area"_s, 1));
        const std::optional<std::int64_t> area = till.cart().areaId;
        QVERIFY(area);
        for (const QString &garbage : wide_ids::garbage) {
            till.details()->chooseAccount(garbage);
            till.details()->chooseChannel(garbage);
            till.details()->chooseArea(garbage);
        }
        // A double can no longer tell the id from its neighbour, so it must be refused like the
        // garbage, and the channel picked before stays.
        till.details()->chooseChannel(double(id));
        QCOMPARE(till.cart().customer ? till.cart().customer->id : 0, id);
        QCOMPARE(till.cart().channelId, std::optional<std::int64_t>(id));
        QCOMPARE(till.cart().areaId, area);
        QML_VERIFY_CLEAN(till.h);
    }

    // A failed read of the channels is tried again at the next opening; a good one is kept.
    void theChannelsAreReadAgainAfterAFailure() {
        SaleDetailsTill till(false);
        till.service.on("GET", u"channels"_s).reply(500);
        {
            auto closed = till.open();
            // A failed read leaves no channels to offer, so the section does not show, yet the
            // sheet opens and closes as usual.
            QVERIFY(!till.visible(u"sale-details-channel"_s));
            QVERIFY(till.h.click(u"sale-details-done"_s));
            QTRY_VERIFY(closed.isDone());
            // The task is done before the sheet is destroyed. Waiting for it to go keeps the next
            // open() from finding the "Done" button of the old sheet.
            QTRY_VERIFY(!till.sheet());
        }
        till.service.on("GET", u"channels"_s).reply(200, saleDetailsChannels);
        // Two openings are needed: the first shows that the failure is tried again, the second
        // that the good list is not.
        for (int opening = 0; opening < 2; ++opening) {
            auto closed = till.open();
            QTRY_VERIFY(till.visible(u"sale-details-channel"_s));
            QVERIFY(till.h.click(u"sale-details-done"_s));
            QTRY_VERIFY(closed.isDone());
            QTRY_VERIFY(!till.sheet());
        }
        // One failed and one good request; a 3 would mean that the kept list was read again.
        QCOMPARE(till.service.count("GET", u"channels"_s), 2);
    }

    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("saves");
        // The two buttons keep what was typed; Escape and a press outside drop it.
        QTest::newRow("Done") << u"sale-details-done"_s << true;
        QTest::newRow("Close") << u"sheet-header-close"_s << true;
        QTest::newRow("Escape") << u"escape"_s << false;
        QTest::newRow("a press outside") << u"outside"_s << false;
    }
    void closing() {
        QFETCH(QString, how);
        QFETCH(bool, saves);
        SaleDetailsTill till(false);
        till.cartController().setOrderType(u"delivery"_s);
        // Each text differs from what is typed below, so saving and dropping cannot look the same.
        const CartCustomer before{.id = 21, .name = u"Hilltop"_s, .phone = u"1"_s, .address = u"2"_s};
        till.cartController().setCustomer(before);
        auto closed = till.open();
        till.retype(u"sale-details-name"_s, u" Ali "_s);
        till.retype(u"sale-details-phone"_s, u"0300"_s);
        till.retype(u"sale-details-address"_s, QString());
        // Typing alone does not touch the cart; the contact details go there on closing.
        QCOMPARE(till.cart().customer, std::optional(before));

        if (how == u"escape")
            QTest::keyClick(&till.h.view(), Qt::Key_Escape);
        else if (how == u"outside")
            QTest::mouseClick(&till.h.view(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            QVERIFY(till.h.click(how));
        QTRY_VERIFY(closed.isDone());
        // The id stays 21 although the texts were changed, so the sale remains with the same
        // customer. The blanks around the name are kept, and the emptied address is saved as
        // empty.
        const CartCustomer typed{.id = 21, .name = u" Ali "_s, .phone = u"0300"_s, .address = QString()};
        QCOMPARE(till.cart().customer, std::optional(saves ? typed : before));
    }

    // An empty customer is set all the same.
    void doneWithNothingTypedSetsAnEmptyCustomer() {
        SaleDetailsTill till(false);
        auto closed = till.open();
        // Calls the controller directly, with no field touched, so what lands on the cart is the
        // empty contact itself and not an absent customer.
        till.details()->done();
        QTRY_VERIFY(closed.isDone());
        QCOMPARE(till.cart().customer, std::optional(CartCustomer{}));
    }

    void theTillSheetsOpenIt() {
        SaleDetailsTill till(false);
        TillSheets sheets;
        sheets.openSaleDetails(till.h.root());
        // The controller can be reached only through an open sheet, so finding it proves that
        // TillSheets opened the right one.
        QTRY_VERIFY(till.details());
    }

    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cached");
        QTest::newRow("wide") << QSize(1366, 768) << false;
        QTest::newRow("narrow") << QSize(500, 800) << false;
        QTest::newRow("wide from the cache") << QSize(1366, 768) << true;
    }
    void screenshots() {
        QFETCH(QSize, size);
        QFETCH(bool, cached);
        // Takes the real window size here; the other tests use the tall default so that each
        // control is within reach of a click.
        SaleDetailsTill till(cached, Json::object(), size);
        till.service.on("GET", u"employees/lookup"_s)
            .reply(200, {{"data",
                          {{"employee_id", 3},
                           {"name", "Cara Cashier"},
                           {"code", "STF-0142"},
                           {"remaining", 1450.5}}}});
        // The cart is filled before opening, so the picture shows sections with content and not
        // just empty fields.
        till.cartController().setOrderType(u"delivery"_s);
        till.cartController().setCustomer({.id = 21,
                                           .name = u"Hilltop Offices"_s,
                                           .phone = u"0300 1112223"_s,
                                           .address = u"12 Hill Road"_s});
        till.cartController().setChannel(5);
        till.cartController().setChannelRef(u"FR-20931"_s);
        till.cartController().setArea(1);
        auto closed = till.open();
        // From the cache the staff section is not shown, so there is no lookup to make.
        if (!cached) {
            till.details()->editStaffCode(u"STF-0142"_s);
            till.details()->lookUpStaff();
            QTRY_VERIFY(till.details()->staffFound());
        }
        QTest::qWait(50);
        // The live and cached rows share the size 1366x768, so "cached-" keeps their pictures
        // apart: "sale-details-1366x768" and "sale-details-cached-1366x768".
        const QString name = u"sale-details-"_s + (cached ? u"cached-"_s : QString()) +
                             QString::number(size.width()) + u"x"_s + QString::number(size.height());
        QVERIFY(!till.h.screenshot(name).isEmpty());
        // And its foot, scrolled to.
        auto *scroll = till.h.find<QQuickItem>(u"sale-details-scroll"_s);
        // The furthest scroll position is the content's height less the height of the view; for
        // content of 1000 in a view of 600 that is 400.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        till.settle();
        QVERIFY(!till.h.screenshot(name + u"-foot"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }
};

// As the class with Q_OBJECT stands in this .cpp, the .moc line has to follow it.
QTEST_MAIN(TestSaleDetails)
#include "tst_sale_details.moc"
