// A drawer's declaration: the till's own figures from the sales and cash movements it holds,
// checked against figures worked out by hand; the service's figures and when they give way to the
// till's; the count of the drawer's sales the service does not have; the amount reader they share.

#include "core/money.h"
#include "features/shifts/shift_service.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/offline_store_ground.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One text ties a drawer's rows together: sales carry it in their payload, cash movements take it
// as an argument and the shift row is saved under it, so a row with other text belongs to another
// drawer.
const QString kDrawer = u"drawer-1"_s;

// The order of the members matters: `api` is built on the ground's `secure`, and `shifts` on
// `api`, the store and the clock. C++ builds them from top to bottom and destroys them in reverse,
// so a member moved above what it refers to would start from an unbuilt one.
struct Till {
    OfflineStoreGround g;
    FakeService service;
    TavriloApi api{g.secure};
    ShiftService shifts{api, g.store, g.clock};
    int sales = 0;

    Till() {
        // The address has to be set before a test asks for anything, or requests would not reach
        // the fake service. `qFatal` ends the run here rather than letting each test fail in its
        // own way.
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }

    // One outbox row, its payload and quoted totals stored as the texts given.
    void saleText(const std::string &payload, const std::string &quoted,
                  const QString &status = u"pending"_s) {
        // Raised before use, so the first sale is number 1. The number gives the row its id, its
        // label and its minute, which keeps the rows of one till distinct and in order of time.
        ++sales;
        auto row = OutboxOrdersCompanion::insert(
            u"sale-%1"_s.arg(sales), 3, g.at(sales), QString::fromStdString(payload),
            QString::fromStdString(quoted), u"L-%1"_s.arg(sales), g.at(sales));
        // The `insert` helper is given no status, so it is put on the row before the row is
        // written.
        row.status = status;
        awaitTask(g.db.insert(row));
    }
    // `count` sales of earlier drawers that went up long ago, as a till keeps them for its life.
    void pastSales(int count) {
        // Each of these sales holds 9 in cash for another drawer. Were 10,000 of them counted,
        // cash would rise by 90,000 and the count of orders from 7 to 10,007, so a leak between
        // drawers cannot go unnoticed.
        const std::string payload = Json{{"shift_client_uuid", "drawer-0"},
                                         {"payments", Json::array({{{"method", "cash"}, {"amount", 9}}})}}
                                        .dump();
        // All rows go in under one transaction, since a commit for each of ten thousand would be
        // slow. The lambda holds its values as copies and needs nothing of this function's locals.
        awaitTask(
            g.db.transaction([count, at = g.at(-1), text = QString::fromStdString(payload)](SqlSession &s) {
                for (int i = 0; i < count; ++i) {
                    auto row = OutboxOrdersCompanion::insert(u"past-%1"_s.arg(i), 3, at, text,
                                                             u"{\"total\": 9}"_s, u"P-%1"_s.arg(i), at);
                    row.status = u"synced"_s;
                    s.insert(row);
                }
            }));
    }
    // A sale of the drawer.
    void sale(const Json &payments, const Json &quoted, const QString &status = u"pending"_s) {
        // Payments and quoted totals are separate texts in the row: the drawer and the payments
        // come from the payload, the sums from the quoted totals. A sale can therefore have one
        // readable and the other not.
        saleText(Json{{"shift_client_uuid", kDrawer.toStdString()}, {"payments", payments}}.dump(),
                 quoted.dump(), status);
    }
    void movement(const QString &direction, double amount, const QString &reason, std::optional<QString> note,
                  const QString &drawer = kDrawer) {
        // Static, so the numbering runs on through all tests of the process and no two movements
        // share a uuid. The time rises with the number too, so order of time and order of creation
        // agree.
        static int n = 0;
        ++n;
        awaitTask(g.store.holdCashMovement(amount, 3, u"cm-%1"_s.arg(n), direction, note, 9, reason,
                                           u"Ayesha"_s, g.at(100 + n), drawer));
    }

    // The drawer's sales, one of each kind the declaration tells apart, and a few rows of no drawer.
    void seedOutbox() {
        // Gross sales come from `items_total` over the seven sales: 1600 + 1500 + 1300 + 400 + 150
        // + 0 + 0 = 4950. Discounts make 100 + 0 + 50.25 + 12.50 + 5 = 167.75, which leaves net
        // sales of 4782.25. Tax is 80 + 75 + 20 = 175.
        sale(Json::array({{{"method", "cash"}, {"amount", 1500}}}), {{"items_total", 1600},
                                                                     {"discount_amount", 100},
                                                                     {"tax_amount", 80},
                                                                     {"total", 1580},
                                                                     {"discount_source", "manual"}});
        // Split, one amount as numeric text; a discount of 0 counts for no source.
        sale(Json::array({{{"method", "cash"}, {"amount", "700.50"}}, {{"method", "card"}, {"amount", 800}}}),
             {{"items_total", "1500"},
              {"discount_amount", 0},
              {"tax_amount", 75},
              {"total", 1575},
              {"discount_source", "promo"}},
             u"synced"_s);
        // Two cash entries.
        sale(Json::array({{{"method", "cash"}, {"amount", 1000}}, {{"method", "cash"}, {"amount", 299.5}}}),
             {{"items_total", 1300},
              {"discount_amount", 50.25},
              {"tax_amount", 0},
              {"total", 1249.75},
              {"discount_source", "campaign"}},
             u"discrepancy"_s);
        // A method of none of the rows; the discount as text.
        sale(Json::array({{{"method", "acct-17"}, {"amount", 400}}}),
             {{"items_total", 400},
              {"discount_amount", "12.5"},
              {"tax_amount", 20},
              {"total", 407.5},
              {"discount_source", "foc"}},
             u"rejected"_s);
        // Text that is no amount, an entry that is no object, a source of another kind.
        sale(Json::array({{{"method", "wallet"}, {"amount", 120}},
                          {{"method", "bank"}, {"amount", "abc"}},
                          "cash",
                          {{"method", "credit"}, {"amount", 30}}}),
             {{"items_total", 150},
              {"discount_amount", 5},
              {"tax_amount", 0},
              {"total", 145},
              {"discount_source", 1}},
             u"syncing"_s);
        // Quoted totals that cannot be read: the sale counts with zero amounts.
        saleText(Json{{"shift_client_uuid", kDrawer.toStdString()},
                      {"payments", Json::array({{{"method", "card"}, {"amount", 60}}})}}
                     .dump(),
                 "{not json");
        // Payments that are no list.
        sale({{"method", "cash"}, {"amount", 9999}}, {{"items_total", 0}, {"total", 0}});

        // None of these five rows may count. Another drawer's total of 77 would show at once in
        // `total_sales`, and the others name no drawer in a form that can be matched.
        saleText(Json{{"shift_client_uuid", "another-drawer"}, {"payments", Json::array()}}.dump(),
                 Json{{"total", 77}}.dump());
        saleText("not json at all", "{}");
        // The payload is a list that holds the key and the drawer's uuid as plain elements. A
        // search of the raw text would find both, so the drawer has to be read as a member of an
        // object.
        saleText(Json::array({"shift_client_uuid", kDrawer.toStdString()}).dump(), "{}");
        saleText(Json{{"payments", Json::array()}}.dump(), Json{{"total", 5}}.dump());
        // A number in place of the uuid is a mismatch and must not stop the reading of the other
        // rows.
        saleText(Json{{"shift_client_uuid", 1}}.dump(), Json{{"total", 5}}.dump());

        // Of this drawer, 500 comes in and 200 + 49.50 = 249.50 goes out. The expected cash is
        // then 1249.50 + 3500 + 500 - 249.50 = 5000.
        movement(u"in"_s, 500, u"Float top-up"_s, u"from safe"_s);
        movement(u"out"_s, 200, u"Petty cash"_s, std::nullopt);
        // An empty note gives the same label as no note, plain "Milk", without the separator that
        // joins "Float top-up" to "from safe".
        movement(u"out"_s, 49.5, u"Milk"_s, u""_s);
        movement(u"in"_s, 1000, u"Elsewhere"_s, std::nullopt, u"another-drawer"_s);
    }

    // Saves the row and returns it as read back from the store. Tests call it more than once on
    // one till, which saves the same drawer again; without `serverId` the drawer is one the
    // service does not know.
    LocalShift drawer(std::optional<std::int64_t> serverId = std::nullopt) {
        auto row = LocalShiftsCompanion::insert(kDrawer, 3, 7, g.at(0));
        row.terminalName = u"Front till"_s;
        row.openedBy = u"Ayesha"_s;
        row.openingFloat = 1249.5;
        row.serverId = serverId;
        awaitTask(g.store.saveShift(row));
        return *awaitTask(g.store.shiftFor(kDrawer));
    }
};

// Worked out by hand from `seedOutbox` and an opening float of 1,249.50.
const char *const kFigures = R"({
  "terminal": "Front till",
  "opened_by": "Ayesha",
  "opened_at": "2023-11-14T22:13:20.000Z",
  "closed_at": null,
  "opening_float": 1249.5,
  "orders_count": 7,
  "gross_sales": 4950.0,
  "discount_total": 167.75,
  "net_sales": 4782.25,
  "tax_total": 175.0,
  "total_sales": 4957.25,
  "by_payment_method": [
    {"method": "cash", "label": "Cash", "count": 4, "amount": 3500.0},
    {"method": "card", "label": "Card", "count": 2, "amount": 860.0},
    {"method": "wallet", "label": "Wallet", "count": 1, "amount": 120.0},
    {"method": "bank", "label": "Bank transfer", "count": 1, "amount": 0.0},
    {"method": "credit", "label": "Credit", "count": 1, "amount": 30.0}
  ],
  "by_discount_source": [
    {"source": "manual", "label": "Manual discount", "count": 1, "amount": 100.0},
    {"source": "promo", "label": "Promo code", "count": 0, "amount": 0.0},
    {"source": "campaign", "label": "Campaign", "count": 1, "amount": 50.25},
    {"source": "foc", "label": "Free of charge", "count": 1, "amount": 12.5}
  ],
  "cash_sales": 3500.0,
  "cash_in_total": 500.0,
  "cash_out_total": 249.5,
  "cash_movement_lines": [
    {"label": "Float top-up · from safe", "movement_no": "", "direction": "in", "amount": 500.0},
    {"label": "Petty cash", "movement_no": "", "direction": "out", "amount": -200.0},
    {"label": "Milk", "movement_no": "", "direction": "out", "amount": -49.5}
  ],
  "expected_cash": 5000.0,
  "counted_cash": 4950.0,
  "cash_variance": -50.0
})";

// Gives the hand-worked figures with the parts that vary between tests put in. Without a count
// both `counted_cash` and `cash_variance` stay as keys with null; with 4950 the variance is 4950 -
// 5000 = -50. Without lines their key is gone, not empty.
Json figures(bool lines, std::optional<double> counted) {
    Json out = jsonOf(kFigures);
    if (!lines) out.erase("cash_movement_lines");
    out["counted_cash"] = counted ? Json(*counted) : Json(nullptr);
    out["cash_variance"] = counted ? Json(*counted - 5000.0) : Json(nullptr);
    return out;
}

} // namespace

// Every test builds a `Till` of its own, so rows and logged requests do not carry over. Slots
// ending in `_data` supply the rows for the slot of the same name, which Qt Test runs once for
// each row.
class TestShiftDeclaration : public QObject {
    Q_OBJECT
private slots:
    void tillsFiguresOfTheDrawer_data() {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<std::optional<double>>("counted");
        // A count of 4949.999 is rounded to 4950.00 before the comparison, so the variance is
        // exactly -50 and not -50.001.
        QTest::newRow("counted 4,950 against 5,000") << true << std::optional(4949.999);
        QTest::newRow("without movement lines") << false << std::optional(4950.0);
        QTest::newRow("open drawer, not counted") << true << std::optional<double>();
    }
    void tillsFiguresOfTheDrawer() {
        QFETCH(bool, lines);
        QFETCH(std::optional<double>, counted);
        Till till;
        till.seedOutbox();
        // The count is rounded here but handed to the service as typed, so the match shows that
        // `declarationFor` rounds it itself.
        const Json expected = figures(lines, counted ? std::optional(Money::round(*counted)) : std::nullopt);
        COMPARE_JSON(awaitTask(till.shifts.declarationFor(till.drawer(), counted, lines)), expected);
        // `declarationFor` works from the local rows alone; asking the service is left to
        // `liveDeclarationFor`.
        QVERIFY(till.service.requests().isEmpty());
    }

    // The close reads the drawer's own sales: the ten thousand that went up before it change
    // neither its figures nor its count of sales still to go up.
    void salesOfEarlierDrawersChangeNothing() {
        Till till;
        till.seedOutbox();
        till.pastSales(10'000);
        COMPARE_JSON(awaitTask(till.shifts.declarationFor(till.drawer(), 4950.0, true)),
                     figures(true, 4950.0));
        QCOMPARE(awaitTask(till.shifts.pendingFor(till.drawer())), 5);
    }

    // No count is passed, so the one in the row is used. With nothing sold the expected cash is
    // the float, and 1300 - 1249.50 = 50.50.
    void closedDrawerGivesItsStoredCount() {
        Till till;
        LocalShift drawer = till.drawer();
        // Changed in memory and not saved: the closing time and the count are taken from the
        // `LocalShift` passed in, not looked up again by its uuid.
        drawer.closedAt = StoredDateTime(till.g.at(60));
        drawer.countedCash = 1300;
        const Json d = awaitTask(till.shifts.declarationFor(drawer));
        COMPARE_JSON(d["closed_at"], "2023-11-14T23:13:20.000Z");
        COMPARE_JSON(d["counted_cash"], 1300.0);
        COMPARE_JSON(d["cash_variance"], 50.5);
    }

    // A drawer without sales still gives the full set of figures: zeros rather than nulls, and a
    // row for each known payment method and discount source.
    void drawerWithNothingHeld() {
        Till till;
        till.movement(u"in"_s, 10.004, u"Change"_s, std::nullopt);
        till.movement(u"out"_s, 0.5, u"Tip"_s, std::nullopt);
        LocalShift drawer = till.drawer();
        drawer.openingFloat = 99.996;
        const Json d = awaitTask(till.shifts.declarationFor(drawer, std::nullopt, false));
        COMPARE_JSON(d["orders_count"], 0);
        for (const char *key :
             {"gross_sales", "discount_total", "net_sales", "tax_total", "total_sales", "cash_sales"})
            COMPARE_JSON(d[key], 0.0);
        for (const Json &row : d["by_payment_method"]) {
            COMPARE_JSON(row["count"], 0);
            COMPARE_JSON(row["amount"], 0.0);
        }
        // The loop above would pass on an empty list, so the sizes are checked as well.
        QCOMPARE(d["by_payment_method"].size(), std::size_t(5));
        QCOMPARE(d["by_discount_source"].size(), std::size_t(4));
        COMPARE_JSON(d["opening_float"], 100.0);
        // 99.996 + 10.00 - 0.50, the float taken unrounded.
        COMPARE_JSON(d["expected_cash"], 109.5);
        QVERIFY(!d.contains("cash_movement_lines"));
    }

    // Cash that left the drawer other than by a cash movement: a cash refund of one of its sales,
    // an expense paid out of it and held here, a supplier paid out of it. Each comes off the
    // expected cash and shows as a row of its own; nothing of other drawers or other piles.
    void cashThatLeftOtherwiseComesOffTheExpectedCash() {
        Till till;
        till.sale(Json::array({{{"method", "cash"}, {"amount", 400}}}),
                  {{"items_total", 400}, {"total", 400}});
        // One sale is in the table at this point, so the update without a condition gives just
        // that one its service id. A refund names its sale by this id, which a sale not yet sent
        // would lack.
        awaitTask(till.g.db.execute(u"UPDATE outbox_orders SET server_order_id = 501"_s));
        awaitTask(till.g.store.keepCashRefund(kDrawer, 501, u"ret-1"_s, 150));
        // No sale held here has id 777, so its 90 stays out and `cash_refunds` is 150, not 240.
        awaitTask(till.g.store.keepCashRefund(kDrawer, 777, u"ret-2"_s, 90)); // a sale not counted here
        // The pile and the drawer are known from the held payload alone. An expense comes off the
        // drawer's cash when `paid_from` is "till" and `shift_client_uuid` is this drawer.
        const auto expense = [&till](const char *uuid, double amount, const char *pile, const QString &drawer,
                                     std::optional<QString> payee) {
            awaitTask(till.g.store.holdSpend(
                amount, 3, u"Supplies"_s, QString::fromLatin1(uuid), payee,
                Json{{"paid_from", pile}, {"amount", amount}, {"shift_client_uuid", drawer.toStdString()}},
                StoredDateTime(till.g.at(5))));
        };
        expense("sp-1", 120, "till", kDrawer, u"Milk man"_s);
        // Without a payee the row is labelled "Expense". With the 120 above it makes 150.25; the
        // next two, from another pile and of another drawer, add nothing.
        expense("sp-2", 30.25, "till", kDrawer, std::nullopt);
        expense("sp-3", 500, "petty_cash", kDrawer, u"Plumber"_s);
        expense("sp-4", 70, "till", u"another-drawer"_s, u"Baker"_s);
        awaitTask(till.shifts.keepSupplierCash(kDrawer, u"pay-1"_s, 2000));
        // The payment's uuid makes this harmless to repeat: suppliers stand at 2000, not 4000.
        awaitTask(till.shifts.keepSupplierCash(kDrawer, u"pay-1"_s, 2000)); // the same payment again
        awaitTask(till.shifts.keepSupplierCash(u"another-drawer"_s, u"pay-2"_s, 300));

        const Json d = awaitTask(till.shifts.declarationFor(till.drawer(), 3000.0, true));
        COMPARE_JSON(d["cash_refunds"], 150.0);
        COMPARE_JSON(d["cash_paid_out"], 150.25);
        COMPARE_JSON(d["cash_to_suppliers"], 2000.0);
        // Amounts paid out are positive in these rows, whereas a cash movement out of the drawer
        // is listed with a minus sign.
        COMPARE_JSON(d["paid_out_lines"], jsonOf(R"([{"label": "Milk man", "expense_no": "", "amount": 120.0},
                                {"label": "Expense", "expense_no": "", "amount": 30.25}])"));
        // 1,249.50 + 400 - 150 - 150.25 - 2,000
        COMPARE_JSON(d["expected_cash"], -650.75);
        COMPARE_JSON(d["cash_variance"], 3650.75);
    }

    void pendingLeavesOutWhatTheServiceHas() {
        Till till;
        till.seedOutbox();
        // pending, rejected, syncing and the unreadable totals; not synced, discrepancy, other drawers.
        QCOMPARE(awaitTask(till.shifts.pendingFor(till.drawer())), 5);
        // The count goes by `clientUuid`, so changing it on the row in memory is enough to make
        // the drawer one without sales.
        LocalShift other = till.drawer();
        other.clientUuid = u"nobody"_s;
        QCOMPARE(awaitTask(till.shifts.pendingFor(other)), 0);
    }

    // The service's path needs the drawer's server id. Without one there is nothing to ask for,
    // and the till's figures are the answer at once.
    void drawerUnknownToTheServiceAsksNothing() {
        Till till;
        till.seedOutbox();
        COMPARE_JSON(awaitTask(till.shifts.liveDeclarationFor(till.drawer(), false)),
                     figures(false, std::nullopt));
        QVERIFY(till.service.requests().isEmpty());
    }

    void serviceFiguresOfAKnownDrawer() {
        Till till;
        // These differ from what the empty till would work out, and `cash_banked` is a key the
        // till's own figures lack, so the comparison shows that the service's object comes back
        // whole.
        const Json service{{"orders_count", 31}, {"paid_out_lines", Json::array()}, {"cash_banked", 500}};
        till.service.on("GET", "shifts/41/declaration").reply(200, {{"figures", service}});
        COMPARE_JSON(awaitTask(till.shifts.liveDeclarationFor(till.drawer(41))), service);
        QCOMPARE(till.service.count("GET", "shifts/41/declaration"), 1);
    }

    // Each row is a way for the service to give no usable figures. Refusals and a lost sign-in
    // count here too: the declaration has to be had whatever the service says. Status 0 stands for
    // a dropped connection.
    void tillsFiguresWhenTheServiceGivesNone_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("answer");
        QTest::newRow("no figures") << 200 << Json::object();
        QTest::newRow("null figures") << 200 << Json{{"figures", nullptr}};
        QTest::newRow("server") << 500 << Json::object();
        QTest::newRow("refused") << 422 << Json{{"message", "No."}};
        QTest::newRow("not allowed") << 403 << Json::object();
        QTest::newRow("signed out") << 401 << Json::object();
        QTest::newRow("no connection") << 0 << Json::object();
    }
    void tillsFiguresWhenTheServiceGivesNone() {
        QFETCH(int, status);
        QFETCH(Json, answer);
        Till till;
        till.seedOutbox();
        if (status == 0)
            till.service.otherwise().drop();
        else
            till.service.on("GET", "shifts/41/declaration").reply(status, answer);
        // Neither lines nor a count is asked for in the call, so the default form with movement
        // lines and null for the count is expected.
        Json expected = figures(true, std::nullopt);
        COMPARE_JSON(awaitTask(till.shifts.liveDeclarationFor(till.drawer(41))), expected);
    }

    // Text where an object belongs is not the same as null or missing figures: it raises an error
    // instead of falling back to the till's figures.
    void figuresOfAnotherShapeAreAnError() {
        Till till;
        till.service.on("GET", "shifts/41/declaration").reply(200, {{"figures", "none"}});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(till.shifts.liveDeclarationFor(till.drawer(41))));
    }
};

QTEST_GUILESS_MAIN(TestShiftDeclaration)
#include "tst_shift_declaration.moc"
