// The close-drawer sheet against the fake service and a fake receipt printer: the figures it
// shows before the close (the service's, else the till's), the count that closes the drawer, the
// slip printed after it (the service's rendering only for a close that went up), the printer's
// readiness, and the change of the opening amount with a manager's approval.

#include "data/db/offline_store.h"
#include "features/printing/local_printers.h"
#include "features/shifts/close_shift_form.h"
#include "features/shifts/close_shift_sheet.h"
#include "features/shifts/current_shift.h"
#include "shift_till.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The service sends these bytes in base64. Finding exactly them at the printer shows that the
// service's slip was printed and not one the till made.
const QByteArray kServiceSlip = "SERVICE SLIP\n";

// A paired till with a receipt printer (unless told otherwise) and an open drawer of 1,000.49
// whose opening is on the service as 41 (unless told otherwise), shown under a sheet.
struct CloseTill : ShiftTill {
    // Members go in reverse order, and the base class after them: first the watch on the sheet's
    // task, then the window, then the printer, and last the till with its registry and service.
    // Keep this order, so the window never outlives what its sheet uses.
    fake_printer::FakePrinter printer;
    QmlHarness h;
    std::optional<TaskWatch<>> sheet;

    // Passing no id makes a drawer whose opening has not reached the service. The tests use that
    // to see the till manage on its own figures.
    explicit CloseTill(std::optional<std::int64_t> serverId = 41, bool withPrinter = true,
                       QSize window = {1366, 768})
        : h(window) {
        serveSettings(Json{{"shifts.required", true}});
        if (withPrinter) {
            // A failed setup ends the run. QVERIFY would only leave this constructor, and the test
            // would go on with half a till.
            if (!printer.listen()) qFatal("the fake printer could not listen");
            LocalPrinter receipt{.id = u"r1"_s,
                                 .name = u"Counter"_s,
                                 .role = PrinterRole::receipt,
                                 .host = u"127.0.0.1"_s,
                                 .port = printer.port()};
            awaitTask(registry->read(localPrintersProvider).save(receipt));
        }
        // Branch 3 and till 7 are those of the paired till in ShiftTill.
        auto row = LocalShiftsCompanion::insert(u"d-1"_s, 3, 7, clock->now());
        row.terminalName = u"Front till"_s;
        row.openedBy = u"Ayesha"_s;
        // The service's figures have a float of 1,000, so the 49 cents show whose figures are on
        // the sheet.
        row.openingFloat = 1000.49;
        row.serverId = serverId;
        // Kept in step with the id: a drawer without one is also marked as not yet sent.
        row.openSynced = serverId.has_value();
        awaitTask(store().saveShift(row));
        // The saved row is read back and made the current drawer, so the store and the registry
        // start out with the same drawer. Several tests check both afterwards.
        registry->read(currentShiftProvider).replace(awaitTask(store().shiftFor(u"d-1"_s)));
        service.on("GET", u"shifts/41/print"_s)
            .reply(200, {{"data", {{"escpos", kServiceSlip.toBase64().toStdString()}}}});
    }

    // Opens the sheet over a bare rectangle and waits until the form exists, has its figures and
    // has a label for its button. The service's replies and the held sales must be in place before
    // this call, because the figures are fetched and built during it.
    bool show() {
        if (!h.loadSource("import QtQuick\nRectangle { color: \"#dde3ea\" }\n")) return false;
        // The watch is kept, so that a test can see the sheet's task end when the sheet is left.
        sheet.emplace(openCloseShiftSheet(h.root()));
        return QTest::qWaitFor(
            [&] { return form() && form()->figuresKnown() && form()->submitLabel().size(); },
            patient(120'000));
    }
    // Searched from the window's content item and not from the loaded root, so a sheet laid over
    // the root is found as well. It is looked up on each call and is null while there is no form,
    // which is why show() tests it first.
    CloseShiftForm *form() {
        return h.view().contentItem()->findChild<CloseShiftForm *>(u"close-shift-form"_s);
    }
    bool shown(const QString &name) { return h.findVisible(name) != nullptr; }
    QString text(const QString &name, const char *property = "text") {
        QQuickItem *item = h.findVisible(name);
        // A missing item gives a text that names it, so a failed comparison says which item was
        // not on screen.
        return item ? item->property(property).toString() : u"<no %1>"_s.arg(name);
    }
    // Sends real key presses to the focused field. What is typed is added to what the field
    // already holds, and the characters must be Latin-1, as each is turned into a single byte.
    void type(const QString &field, const QString &typed) {
        h.find(field)->forceActiveFocus();
        for (const QChar c : typed)
            QTest::keyClick(&h.view(), c.toLatin1());
    }
    // "label = amount" of every row on screen, in order.
    QStringList rows() {
        // Read from the form's sections and not from the drawn items, and joined into one list, so
        // the order across sections is checked as well.
        QStringList out;
        for (const QVariant &section : form()->sections())
            for (const QVariant &row : section.toMap()[u"rows"_s].toList())
                out.append(row.toMap()[u"label"_s].toString() + u" = "_s +
                           row.toMap()[u"amount"_s].toString());
        return out;
    }
    // An empty token leaves the key out of the answer: the manager is still approved by name, but
    // there is nothing to send along with the change.
    void managerApproves(const char *token) {
        Json data = {{"approver", {{"name", "Mo"}}}};
        if (*token) data["token"] = token;
        service.on("POST", u"approvals"_s).reply(200, {{"data", data}});
    }
    // The keys go to the window, so they reach whatever has the focus, and that is why the PIN
    // field is waited for first. False means that it never came up.
    bool typePin() {
        if (!QTest::qWaitFor([&] { return shown(u"manager-pin-field"_s); }, patient(60'000))) return false;
        for (const char key : {'0', '4', '2', '0'})
            QTest::keyClick(&h.view(), key);
        return true;
    }
};

// Amounts come both as numbers and as text, and both have to be read. They add up: 1,000 float +
// 850 sales - 150 refunds = 1,700 expected, and 1,650 counted is 50 short. The count and the
// difference are there to show that the sheet does not use them before the close.
Json serviceFigures() {
    return Json{{"opening_float", 1000},
                {"by_payment_method",
                 Json::array({{{"method", "cash"}, {"label", "Cash"}, {"count", 2}, {"amount", 850}}})},
                {"by_discount_source", Json::array()},
                {"cash_sales", 850},
                {"cash_refunds", "150.00"},
                {"expected_cash", "1700.00"},
                {"counted_cash", 1650},
                {"cash_variance", "-50.00"}};
}

} // namespace

class TestCloseShiftSheet : public QObject {
    Q_OBJECT
private slots:
    // The service's figures of a drawer it knows, read with the till's amount reader; the till's
    // own when the service fails or does not know the drawer.
    void theFiguresShown_data() {
        QTest::addColumn<std::optional<std::int64_t>>("serverId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("banner");
        // The till lists every way of paying and every kind of discount, also at zero, and gives
        // no number of sales for a zero row. With no sales the cash expected is the float alone.
        const QStringList tills = {u"Cash the drawer started with = Rs 1,000.49"_s,
                                   u"Cash = Rs 0.00"_s,
                                   u"Card = Rs 0.00"_s,
                                   u"Wallet = Rs 0.00"_s,
                                   u"Bank transfer = Rs 0.00"_s,
                                   u"Credit = Rs 0.00"_s,
                                   u"Manual discount = Rs 0.00"_s,
                                   u"Promo code = Rs 0.00"_s,
                                   u"Campaign = Rs 0.00"_s,
                                   u"Free of charge = Rs 0.00"_s,
                                   u"Float = Rs 1,000.49"_s,
                                   u"Cash taken = Rs 0.00"_s,
                                   u"Expected in the drawer = Rs 1,000.49"_s};
        // Only what the service lists becomes a row: one way of paying with its 2 sales, and no
        // discounts. The refund is sent as 150.00 and shown as a negative amount.
        QTest::newRow("the service's") << std::optional<std::int64_t>(41) << 200
                                       << QStringList{u"Cash the drawer started with = Rs 1,000.00"_s,
                                                      u"Cash (2) = Rs 850.00"_s,
                                                      u"Float = Rs 1,000.00"_s,
                                                      u"Cash taken = Rs 850.00"_s,
                                                      u"Cash refunded = -Rs 150.00"_s,
                                                      u"Expected in the drawer = Rs 1,700.00"_s}
                                       << QString();
        QTest::newRow("the service fails") << std::optional<std::int64_t>(41) << 500 << tills << QString();
        // The status has no effect in this row: a drawer without an id is not asked about, which
        // the request count in the test confirms.
        QTest::newRow("not on the service") << std::optional<std::int64_t>() << 200 << tills << QString();
    }
    void theFiguresShown() {
        QFETCH(std::optional<std::int64_t>, serverId);
        QFETCH(int, status);
        QFETCH(QStringList, rows);
        QFETCH(QString, banner);
        CloseTill t(serverId);
        // Set before the sheet opens, since show() returns only once the figures are settled.
        t.service.on("GET", u"shifts/41/declaration"_s).reply(status, {{"figures", serviceFigures()}});
        QVERIFY(t.show());
        QCOMPARE(t.rows(), rows);
        // One request for a drawer the service knows, also when it fails, and none for a drawer it
        // does not know.
        QCOMPARE(t.service.count("GET", u"shifts/41/declaration"_s), serverId ? 1 : 0);
        if (banner.isEmpty()) {
            // The service's figures hold a difference of -50.00, and still there is no verdict,
            // because nobody has counted yet.
            QVERIFY(!t.shown(u"declaration-banner"_s));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"declaration-banner"_s), 60'000);
            QCOMPARE(t.text(u"declaration-banner-label"_s) + u' ' + t.text(u"declaration-banner-amount"_s),
                     banner);
        }
        QCOMPARE(t.text(u"sheet-header-title"_s), u"Close the drawer"_s);
        QVERIFY(t.shown(u"change-opening-float"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    // The count closes the drawer; the slip prints as the service renders it only for a close
    // that went up, else as the till renders it.
    void theCountClosesTheDrawerAndTheSlipPrints_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("the close goes up") << true;
        QTest::newRow("no connection") << false;
    }
    void theCountClosesTheDrawerAndTheSlipPrints() {
        QFETCH(bool, online);
        CloseTill t;
        // Makes the figures before the close the till's own in both rows, so the cash expected is
        // 1,000.49, the amount typed below.
        t.service.on("GET", u"shifts/41/declaration"_s).reply(500);
        t.service.on("GET", u"shifts/current"_s).reply(200, {{"shift", {{"id", 41}}}});
        if (online)
            t.service.on("POST", u"shifts/close"_s)
                .reply(200, {{"data",
                              {{"totals",
                                {{"opening_float", 1000.49},
                                 {"expected_cash", 1000.49},
                                 {"counted_cash", 1000.49},
                                 {"cash_variance", 0}}}}}});
        else
            t.service.on("POST", u"shifts/close"_s).drop();
        QVERIFY(t.show());
        QTRY_VERIFY_WITH_TIMEOUT(!t.form()->submitLabel().isEmpty(), 60'000);
        QVERIFY(!t.h.screenshot(u"close-shift-sheet-open"_s).isEmpty());
        // Before a count is typed, it is enough that either the button is disabled or the form
        // refuses to submit.
        QVERIFY(!t.h.findVisible(u"close-shift-submit"_s)->isEnabled() || !t.form()->maySubmit());

        t.type(u"close-shift-count"_s, u"1000.49"_s);
        QCOMPARE(t.form()->count(), u"1000.49"_s);
        QVERIFY(!t.h.screenshot(u"close-shift-sheet-counted"_s).isEmpty());
        QVERIFY(t.h.click(u"close-shift-submit"_s));
        // Closing and printing are waited for one after the other, because the slip is printed
        // after the close. The waits are long, as the offline row has to get through a lost
        // connection first.
        QTRY_VERIFY_WITH_TIMEOUT(t.form()->closed(), 120'000);
        QTRY_VERIFY_WITH_TIMEOUT(!t.form()->printedText().isEmpty(), 120'000);

        // The drawer is gone from the till in both rows: a close that could not be sent still
        // closes it here.
        QVERIFY(!t.registry->read(currentShiftProvider).state());
        const auto closes = t.service.requestsTo("POST", u"shifts/close"_s);
        // One attempt in the offline row as well: the dropped request was received and counts.
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes[0].json["counted_cash"].get<double>(), 1000.49);
        QCOMPARE(t.text(u"sheet-header-title"_s), u"Drawer closed"_s);
        QCOMPARE(t.form()->printedText(), u"Printed on Counter."_s);
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"close-shift-printed"_s), 60'000);
        QCOMPARE(t.shown(u"close-shift-offline"_s), !online);
        // The service is asked for its slip only when it has the close. Offline the till does not
        // even try.
        QCOMPARE(t.service.count("GET", u"shifts/41/print"_s), online ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(!t.printer.received().isEmpty(), 60'000);
        // Something is printed in both rows. Online it must be the service's bytes, and offline it
        // must be anything but those.
        QCOMPARE(t.printer.received() == kServiceSlip, online);
        // The verdict is checked for the online row, where the service's totals give a difference
        // of 0.
        if (online) {
            QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"declaration-banner"_s), 60'000);
            QCOMPARE(t.text(u"declaration-banner-label"_s), u"Balanced"_s);
        }
        QCOMPARE(t.text(u"close-shift-print-label"_s), u"Print again"_s);
        QVERIFY(
            !t.h.screenshot(online ? u"close-shift-sheet-closed"_s : u"close-shift-sheet-closed-offline"_s)
                 .isEmpty());

        // Leaving by the button has to end the task that opening the sheet returned, or whoever
        // waits on it would never go on.
        QVERIFY(t.h.click(u"close-shift-done"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.sheet->isDone(), 60'000);
        QML_VERIFY_CLEAN(t.h);
    }

    // Before the close the verdict is the count's: none until one is typed, whatever figures the
    // service sent, and the difference follows the count as it is typed.
    void theVerdictFollowsTheCountAsItIsTyped_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void theVerdictFollowsTheCountAsItIsTyped() {
        QFETCH(QSize, window);
        CloseTill t(41, true, window);
        t.service.on("GET", u"shifts/41/declaration"_s).reply(200, {{"figures", serviceFigures()}});
        QVERIFY(t.show());
        // The service sent a count of 1,650 and a difference along with its figures; neither may
        // appear before somebody has counted.
        QVERIFY(!t.shown(u"declaration-banner"_s));
        QVERIFY(!t.rows().contains(u"Counted = Rs 1,650.00"_s));

        // Each step adds keys to the same field, so the count runs 1, 16, 1650, "1650." and
        // 1650.5. Against the 1,700 expected, 16 is short by 1,684 and 1,650.50 by 49.50. A point
        // with nothing after it still reads as 1,650, so the verdict does not flicker while cents
        // are being typed.
        const struct {
            QString typed;
            QString counted;
            QString banner;
        } steps[] = {
            {u"1"_s, u"Counted = Rs 1.00"_s, u"Short -Rs 1,699.00"_s},
            {u"6"_s, u"Counted = Rs 16.00"_s, u"Short -Rs 1,684.00"_s},
            {u"50"_s, u"Counted = Rs 1,650.00"_s, u"Short -Rs 50.00"_s},
            {u"."_s, u"Counted = Rs 1,650.00"_s, u"Short -Rs 50.00"_s},
            {u"5"_s, u"Counted = Rs 1,650.50"_s, u"Short -Rs 49.50"_s},
        };
        for (const auto &step : steps) {
            t.type(u"close-shift-count"_s, step.typed);
            // The counted row comes after the cash expected, and is there only while a count can
            // be read.
            QCOMPARE(t.rows().last(), step.counted);
            QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"declaration-banner"_s), 60'000);
            QCOMPARE(t.text(u"declaration-banner-label"_s) + u' ' + t.text(u"declaration-banner-amount"_s),
                     step.banner);
        }
        QVERIFY(!t.h.screenshot(u"close-shift-sheet-typing-%1x%2"_s.arg(window.width()).arg(window.height()))
                     .isEmpty());
        // Set on the form directly, which replaces the whole count where typing would add to it.
        // 1,800 is more than the 1,700 expected, and 1,700 matches it.
        t.form()->setCount(u"1800"_s);
        QTRY_COMPARE_WITH_TIMEOUT(t.text(u"declaration-banner-label"_s), u"Over"_s, 60'000);
        t.form()->setCount(u"1700"_s);
        QTRY_COMPARE_WITH_TIMEOUT(t.text(u"declaration-banner-label"_s), u"Balanced"_s, 60'000);
        // Clearing the count takes away both the verdict and the counted row, so the cash expected
        // is the last row again.
        t.form()->setCount(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!t.shown(u"declaration-banner"_s), 60'000);
        QCOMPARE(t.rows().last(), u"Expected in the drawer = Rs 1,700.00"_s);
        QML_VERIFY_CLEAN(t.h);
    }

    // Closing is final: a count that is no number, or none, never closes the drawer at 0.
    void aCountThatIsNoNumberClosesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("two points") << u"12.5.3"_s;
        QTest::newRow("nothing") << QString();
    }
    // The two rows take different ways in. Typed text goes through the button. With nothing typed
    // the form does not allow a submit, so closeDrawer is called directly to show that it checks
    // the count itself and does not lean on the button.
    void aCountThatIsNoNumberClosesNothing() {
        QFETCH(QString, typed);
        CloseTill t;
        t.service.on("GET", u"shifts/41/declaration"_s).reply(500);
        QVERIFY(t.show());
        if (!typed.isEmpty()) {
            t.type(u"close-shift-count"_s, typed);
            // The field keeps "12.5.3" just as it was typed; it is refused only when the drawer is
            // to be closed.
            QCOMPARE(t.form()->count(), typed);
            QVERIFY(t.h.click(u"close-shift-submit"_s));
        } else {
            QVERIFY(!t.form()->maySubmit());
            t.form()->closeDrawer();
        }
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"close-shift-error"_s), 60'000);
        QCOMPARE(t.text(u"close-shift-error"_s, "message"), u"Enter the counted cash as a number."_s);
        QVERIFY(!t.form()->closed());
        // The drawer must still be open everywhere: in the form, as the registry's current drawer,
        // at the service, which got no request, and in the store.
        QVERIFY(t.registry->read(currentShiftProvider).state());
        QCOMPARE(t.service.count("POST", u"shifts/close"_s), 0);
        QCOMPARE(awaitTask(t.store().shiftFor(u"d-1"_s))->status, u"open"_s);
    }

    // Sales of the drawer still held on the till are counted in the warning; the figures hold
    // their cash only when the till builds them, and the warning says which it is: the till's own
    // when the drawer is not on the service or the service cannot be reached, the service's when it
    // answers.
    void salesStillOnTheTillAreWarnedOf_data() {
        QTest::addColumn<std::optional<std::int64_t>>("serverId");
        // 0 stands for no reply set up, which suits the drawer without an id, as the service is
        // not asked about it.
        QTest::addColumn<int>("declarationStatus");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("cashRow");
        QTest::addColumn<QSize>("window");
        // Used by two rows, because a drawer unknown to the service and a service that cannot
        // answer both leave the till's own figures, and those include the held sales.
        const QString tillsOwn =
            u"3 sale(s) rung on this till have not reached the server yet. The figures above are this "
            "till's own and hold their cash — send them from the outbox when the connection is back."_s;
        QTest::newRow("drawer not on the service") << std::optional<std::int64_t>() << 0 << tillsOwn
                                                   << u"Cash (3) = Rs 300.00"_s << QSize(1366, 768);
        QTest::newRow("service unreachable") << std::optional<std::int64_t>(41) << 503 << tillsOwn
                                             << u"Cash (3) = Rs 300.00"_s << QSize(1000, 600);
        // The service counts 2 sales of 850 in all and knows nothing of the three held here, so
        // the warning has to say that their cash is missing above.
        QTest::newRow("the service's figures")
            << std::optional<std::int64_t>(41) << 200
            << u"3 sale(s) rung on this till have not reached the server yet. Their cash is not in the "
               "figures above — send them from the outbox first."_s
            << u"Cash (2) = Rs 850.00"_s << QSize(800, 600);
    }
    void salesStillOnTheTillAreWarnedOf() {
        QFETCH(std::optional<std::int64_t>, serverId);
        QFETCH(int, declarationStatus);
        QFETCH(QString, warning);
        QFETCH(QString, cashRow);
        QFETCH(QSize, window);
        CloseTill t(serverId, true, window);
        if (declarationStatus == 200)
            t.service.on("GET", u"shifts/41/declaration"_s).reply(200, {{"figures", serviceFigures()}});
        else if (declarationStatus)
            t.service.on("GET", u"shifts/41/declaration"_s).reply(declarationStatus);
        // Three cash sales of 100, tied to this drawer by its d-1, give "Cash (3) = Rs 300.00" in
        // the till's own figures. They are held before the sheet opens so that its figures and its
        // warning find them.
        for (const char *uuid : {"s-1", "s-2", "s-3"})
            awaitTask(t.store().holdSale(
                3, QString::fromLatin1(uuid), u"L-"_s + QString::fromLatin1(uuid),
                Json{{"shift_client_uuid", "d-1"},
                     {"payments", Json::array({{{"method", "cash"}, {"amount", 100}}})}},
                Json{{"items_total", 100}, {"discount_amount", 0}, {"tax_amount", 0}, {"total", 100}},
                t.clock->now(), std::nullopt, std::nullopt));
        QVERIFY(t.show());
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"close-shift-pending"_s), 60'000);
        QCOMPARE(t.text(u"close-shift-pending"_s, "message"), warning);
        // On failure all the rows are printed, which shows whose figures came up.
        QVERIFY2(t.rows().contains(cashRow), qPrintable(t.rows().join(u", "_s)));
        QVERIFY(!t.h.screenshot(u"close-shift-pending-%1x%2"_s.arg(window.width()).arg(window.height()))
                     .isEmpty());
        QML_VERIFY_CLEAN(t.h);
    }

    // The drawer's cash movements and expenses still held on the till are said beside the sales:
    // the close goes up after them. Another drawer's are not counted.
    void heldMoneyOfTheDrawerIsWarnedOf() {
        CloseTill t;
        // The drawer is the last argument of a cash movement. This one counts.
        awaitTask(t.store().holdCashMovement(50, 3, u"cm-1"_s, u"out"_s, std::nullopt, 9, u"Change run"_s,
                                             std::nullopt, t.clock->now(), u"d-1"_s));
        // The same kind of movement for drawer d-0. It must stay out, or the message below would
        // say 3.
        awaitTask(t.store().holdCashMovement(70, 3, u"cm-2"_s, u"out"_s, std::nullopt, 9, u"Change run"_s,
                                             std::nullopt, t.clock->now(), u"d-0"_s));
        // An expense names its drawer inside its JSON and not as an argument of its own, so the
        // sheet has to find it there.
        awaitTask(t.store().holdSpend(25, 3, u"Tea"_s, u"sp-1"_s, std::nullopt,
                                      Json{{"amount", 25}, {"shift_client_uuid", "d-1"}}, t.clock->now()));
        QVERIFY(t.show());
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"close-shift-pending"_s), 60'000);
        // One movement and one expense are told as a single count of 2.
        QCOMPARE(
            t.text(u"close-shift-pending"_s, "message"),
            u"2 cash movement(s) and expense(s) of this drawer have not reached the server yet. The close "
            "goes up after them, never before."_s);
        QML_VERIFY_CLEAN(t.h);
    }

    // Orders still open on the service are said before the close, which leaves them open.
    void ordersStillOpenOnTheServiceAreSaid() {
        CloseTill t;
        // The number in the message is the number of orders listed: three entries give 3, although
        // they hold nothing but ids.
        t.service.on("GET", u"orders"_s)
            .reply(200, {{"data", Json::array({{{"id", 3}}, {{"id", 2}}, {{"id", 1}}})}});
        QVERIFY(t.show());
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"close-shift-pending"_s), 60'000);
        QCOMPARE(t.text(u"close-shift-pending"_s, "message"),
                 u"3 open order(s) are still on the server, not paid. They stay open after this drawer "
                 "closes."_s);
        QML_VERIFY_CLEAN(t.h);
    }

    // Without a receipt printer the sheet says so, offers to close without printing and prints
    // nothing at the close.
    void withoutAPrinterTheCloseDoesNotPrint() {
        CloseTill t(41, false);
        t.service.on("GET", u"shifts/41/declaration"_s).reply(500);
        // An answer without totals. The close has to go through all the same.
        t.service.on("POST", u"shifts/close"_s).reply(200, {{"data", Json::object()}});
        QVERIFY(t.show());
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"close-shift-readiness"_s), 60'000);
        QCOMPARE(
            t.text(u"close-shift-readiness"_s, "message"),
            u"No receipt printer is set up on this till yet — add one under Printers. The declaration will "
            "not print. Fix it and check again, or close without printing."_s);
        QCOMPARE(t.form()->submitLabel(), u"Close without printing"_s);
        // A typed 0 is a count like any other, unlike an empty field, which closes nothing.
        t.type(u"close-shift-count"_s, u"0"_s);
        QVERIFY(t.h.click(u"close-shift-submit"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.form()->closed(), 120'000);
        // There is nothing to wait for when no printing is expected, so a short pause gives a
        // stray print the time to show itself before the checks.
        QTest::qWait(200);
        QVERIFY(!t.form()->printing());
        QVERIFY(t.form()->printedText().isEmpty());
        // CloseTill has a slip ready for this drawer, so the 0 means that it was not asked for.
        QCOMPARE(t.service.count("GET", u"shifts/41/print"_s), 0);
    }

    // The dialog starts with the float as it stands, so a save with only a reason keeps it; a
    // manager's approval sends the same values again with its token; an approval without a token
    // says the change needs the internet; a lost answer that cannot be read back says the outcome is
    // not known.
    void theOpeningAmountChanges_data() {
        QTest::addColumn<QString>("manager");
        // How many times the change is sent: twice only when the first try is turned down and a
        // token allows a second. An approval without a token stops after the first.
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("error");
        // The same in every row, because the dialog's amount is left as it is and only a reason is
        // typed.
        QTest::addColumn<double>("stored");
        const QString needsInternet = u"Changing the opening amount needs the internet."_s;
        QTest::newRow("no manager needed") << u"none"_s << 1 << QString() << 1000.49;
        QTest::newRow("a manager approves") << u"token"_s << 2 << QString() << 1000.49;
        QTest::newRow("approved on the till") << u"no token"_s << 1 << needsInternet << 1000.49;
        QTest::newRow("the answer lost")
            << u"offline"_s << 1
            << u"The service did not answer, so this till cannot tell whether the opening amount changed. "
               u"Save it again: it is set to the same amount, so it cannot change twice."_s
            << 1000.49;
    }
    void theOpeningAmountChanges() {
        QFETCH(QString, manager);
        QFETCH(int, posts);
        QFETCH(QString, error);
        QFETCH(double, stored);
        CloseTill t;
        t.service.on("GET", u"shifts/41/declaration"_s).reply(500);
        if (manager == u"offline") {
            // The connection is dropped without an answer, so the till cannot know whether the
            // change was made.
            t.service.on("POST", u"shifts/41/opening-float"_s).drop();
        } else {
            const bool wantsManager = manager != u"none";
            // The service asks for a manager by refusing with an error on approval_token, and
            // accepts any request that carries one. That lets one handler serve both the first try
            // and the repeat.
            t.service.on("POST", u"shifts/41/opening-float"_s)
                .handle([wantsManager](const ReceivedRequest &request) {
                    if (!wantsManager || request.json.contains("approval_token"))
                        return FakeReply::json(200, {{"data", {{"id", 41}}}});
                    return FakeReply::json(422, {{"message", "A manager must approve this."},
                                                 {"errors", {{"approval_token", {"Required."}}}}});
                });
            t.managerApproves(manager == u"no token" ? "" : "ap-1");
        }
        QVERIFY(t.show());
        QVERIFY(t.h.click(u"change-opening-float"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"opening-float-amount"_s), 60'000);
        QCOMPARE(t.text(u"opening-float-amount"_s), u"1000.49"_s);
        // The amount is already filled in, so it is the missing reason that keeps the button off.
        QVERIFY(!t.h.findVisible(u"opening-float-save"_s)->isEnabled());
        // Typed with a space on either side; the request further down must carry the reason
        // without them.
        t.type(u"opening-float-reason"_s, u" Miscounted "_s);
        QTRY_VERIFY_WITH_TIMEOUT(t.h.findVisible(u"opening-float-save"_s)->isEnabled(), 60'000);
        QVERIFY(t.h.click(u"opening-float-save"_s));
        // Only these two rows get the service's demand for a manager; in the others no PIN is
        // asked for.
        if (manager == u"token" || manager == u"no token") {
            QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"manager-pin-field"_s), 60'000);
            QCOMPARE(t.h.find(u"manager-pin-reason"_s)->property("text").toString(),
                     u"Changing the drawer's opening amount."_s);
            QVERIFY(t.typePin());
        }
        QTRY_VERIFY_WITH_TIMEOUT(t.service.requestsTo("POST", u"shifts/41/opening-float"_s).size() == posts,
                                 120'000);
        // The number of requests alone is not the end of it: the answer still has to be handled,
        // so the form must be idle and the PIN field gone before the results are read.
        QTRY_VERIFY_WITH_TIMEOUT(!t.form()->busy() && !t.shown(u"manager-pin-field"_s), 120'000);
        // Leaves time for a request too many to arrive, so the count that follows would catch it.
        QTest::qWait(100);

        const auto sent = t.service.requestsTo("POST", u"shifts/41/opening-float"_s);
        QCOMPARE(sent.size(), posts);
        // The first request goes without a token in every row. The repeat must have the same
        // amount and reason, with only the token added.
        COMPARE_JSON(sent[0].json, (Json{{"opening_float", 1000.49}, {"reason", "Miscounted"}}));
        if (posts == 2)
            COMPARE_JSON(
                sent[1].json,
                (Json{{"opening_float", 1000.49}, {"reason", "Miscounted"}, {"approval_token", "ap-1"}}));
        QCOMPARE(t.form()->error(), error);
        // The registry's drawer and the stored one are both checked, since a change has to reach
        // the two of them.
        QCOMPARE(t.registry->read(currentShiftProvider).state()->openingFloat, stored);
        QCOMPARE(awaitTask(t.store().shiftFor(u"d-1"_s))->openingFloat, stored);
        QML_VERIFY_CLEAN(t.h);
    }

    // A change whose answer is lost is read back: a drawer that still shows its earlier amount did
    // not change, and the sheet says so; one read back with another amount cannot be told.
    void aLostFloatChangeIsReadBack_data() {
        // The drawer starts at 1,000.49 and 900 is asked for. Reading 1,000.49 back means nothing
        // changed, 900 means the change was made and only its answer was lost, and 800 is neither,
        // so the outcome stays unknown.
        QTest::addColumn<double>("readBack");
        QTest::addColumn<QString>("error");
        QTest::newRow("unchanged") << 1000.49
                                   << u"The opening amount did not change: the service still holds the "
                                      "drawer's earlier amount. Save it again."_s;
        QTest::newRow("another amount")
            << 800.0
            << u"The service did not answer, so this till cannot tell whether the opening amount changed. "
               u"Save it again: it is set to the same amount, so it cannot change twice."_s;
        QTest::newRow("changed") << 900.0 << QString();
    }
    void aLostFloatChangeIsReadBack() {
        QFETCH(double, readBack);
        QFETCH(QString, error);
        CloseTill t;
        t.service.on("GET", u"shifts/41/declaration"_s).reply(500);
        t.service.on("POST", u"shifts/41/opening-float"_s).drop();
        t.service.on("GET", u"shifts/current"_s)
            .reply(200, {{"shift", {{"id", 41}, {"client_uuid", "d-1"}, {"opening_float", readBack}}}});
        QVERIFY(t.show());
        // Called on the form directly, past the dialog, because only the handling of the lost
        // answer matters here.
        t.form()->changeOpeningFloat(u"900"_s, u"Typed 1,000 for 900"_s, t.h.root());
        // The request that reads the drawer back is waited for first; only after it does an idle
        // form mean that the outcome has been judged.
        QTRY_VERIFY_WITH_TIMEOUT(t.service.count("GET", u"shifts/current"_s) > 0, 120'000);
        QTRY_VERIFY_WITH_TIMEOUT(!t.form()->busy(), 120'000);
        QCOMPARE(t.form()->error(), error);
        // The till takes over the new amount only when the service was seen to hold it. In both
        // error rows it keeps the old one.
        QCOMPARE(t.registry->read(currentShiftProvider).state()->openingFloat,
                 error.isEmpty() ? 900 : 1000.49);
    }

    // An amount with more than two decimals is rounded to cents: 700.126 becomes 700.13.
    void aNewFloatIsStoredRounded() {
        CloseTill t;
        t.service.on("GET", u"shifts/41/declaration"_s).reply(500);
        // The answer does not repeat the amount, so the float stored afterwards comes from what
        // was typed.
        t.service.on("POST", u"shifts/41/opening-float"_s).reply(200, {{"data", {{"id", 41}}}});
        QVERIFY(t.show());
        t.form()->changeOpeningFloat(u"700.126"_s, u"Typed 1,000 for 700"_s, t.h.root());
        QTRY_VERIFY_WITH_TIMEOUT(t.registry->read(currentShiftProvider).state()->openingFloat == 700.13,
                                 120'000);
        // The figures are read again with the new float.
        QTRY_VERIFY_WITH_TIMEOUT(t.rows().contains(u"Cash the drawer started with = Rs 700.13"_s), 60'000);
    }

    // A whole amount is written without decimals and any other with two, so 12.5 becomes "12.50".
    void theDialogStartsWithTheFloatAsItStands_data() {
        QTest::addColumn<double>("openingFloat");
        QTest::addColumn<QString>("text");
        QTest::newRow("cents") << 1000.49 << u"1000.49"_s;
        QTest::newRow("whole") << 1000.0 << u"1000"_s;
        QTest::newRow("tenths") << 12.5 << u"12.50"_s;
    }
    void theDialogStartsWithTheFloatAsItStands() {
        QFETCH(double, openingFloat);
        QFETCH(QString, text);
        QCOMPARE(CloseShiftForm::floatText(openingFloat), text);
        // Reading the text back must give the very same amount. Otherwise saving the dialog with
        // only a reason would change the float.
        QCOMPARE(CloseShiftForm::floatOf(text), std::optional<double>(openingFloat));
    }
};

QTEST_MAIN(TestCloseShiftSheet)
#include "tst_close_shift_sheet.moc"
