// The "Suppliers" screen and the pay-supplier sheet against the fake service: the list and its
// failures, nothing asked while the link is down, the sheet's balance, piles and bills, and the
// payment it sends.

#include "core/failure_sentence.h"
#include "core/link_monitor.h"
#include "features/auth/session.h"
#include "features/payables/pay_supplier_sheet_form.h"
#include "features/payables/payables_screen_controller.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/shift_service.h"
#include "support/fake_service_till.h"
#include "support/full_disk.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/write_outcomes.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The list's path; its query comes with it.
const QString kList = u"suppliers"_s;

Json suppliers() {
    return Json{
        {"data",
         Json::array({{{"id", 1}, {"name", "Karachi Mills"}, {"balance", -1500}, {"payment_terms_days", 0}},
                      {{"id", 2}, {"name", "Ali Dairy"}, {"balance", "2500.5"}, {"payment_terms_days", 30}},
                      {{"id", 3}, {"name", "Rickshaw"}}})}};
}

Json openBills() {
    return Json{
        {"data",
         {{"balance", 2500.5},
          {"bills", Json::array({{{"bill_key", "purchase:7"},
                                  {"purchase_id", 7},
                                  {"purchase_charge_id", 70},
                                  {"outstanding", "1500"},
                                  {"is_past_due", true},
                                  {"reference", "INV-9"},
                                  {"business_date", "2023-11-01"}},
                                 {{"purchase_id", 8}, {"outstanding", 1000.5}, {"purchase_no", "P-8"}}})}}}};
}

struct PayablesTill : FakeServiceTill {
    QmlHarness h{{1366, 768}};

    // On files of its own, or on those `kept` holds: a till started again.
    explicit PayablesTill(const QString &role = u"cashier"_s, KeptTill *kept = nullptr)
        : FakeServiceTill(kept) {
        Session session;
        session.userName = u"Ayesha"_s;
        session.role = role;
        registry->set(sessionProvider, std::optional(session));
        service.on("GET", kList).reply(200, suppliers());
        service.on("GET", u"suppliers/2/open-bills"_s).reply(200, openBills());
        service.on("POST", u"suppliers/2/payments"_s).reply(201, {{"data", {{"id", 1}}}});
    }

    bool show() {
        if (!h.load(u"features/payables/PayablesScreen.qml"_s)) return false;
        return QTest::qWaitFor([&] { return controller() && !controller()->state().loading; },
                               patient(60'000));
    }
    PayablesScreenController *controller() {
        return h.root() ? h.root()->property("controller").value<PayablesScreenController *>() : nullptr;
    }
    PaySupplierSheetForm *form() { return h.view().contentItem()->findChild<PaySupplierSheetForm *>(); }
    bool shown(const QString &name) { return h.findVisible(name) != nullptr; }
    QString text(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : u"<no %1>"_s.arg(name);
    }
    QString message(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("message").toString() : QString();
    }
    QStringList rows() {
        QStringList out;
        for (int i = 0; shown(u"supplier-%1"_s.arg(i)); ++i)
            out.append(text(u"supplier-%1-name"_s.arg(i)) + u" | "_s + text(u"supplier-%1-terms"_s.arg(i)) +
                       u" | "_s + text(u"supplier-%1-amount"_s.arg(i)) + u" | "_s +
                       text(u"supplier-%1-standing"_s.arg(i)));
        return out;
    }
    void type(const QString &field, const QString &typed) {
        h.find(field)->forceActiveFocus();
        for (const QChar c : typed)
            QTest::keyClick(&h.view(), c.toLatin1());
    }
    // Opens Ali Dairy's sheet (the first row) and waits for its bills.
    bool openSheet() {
        if (!h.click(u"supplier-0"_s)) return false;
        return QTest::qWaitFor([&] { return form() && !form()->loading(); }, patient(60'000));
    }
};

} // namespace

class TestPayablesScreen : public QObject {
    Q_OBJECT
private slots:
    void theList() {
        PayablesTill t;
        QVERIFY(t.show());
        QCOMPARE(t.rows(), (QStringList{u"Ali Dairy | 30 days | Rs 2,500.50 | owed"_s,
                                        u"Rickshaw | On delivery | Rs 0.00 | settled"_s,
                                        u"Karachi Mills | On delivery | Rs 1,500.00 | paid ahead"_s}));
        QVERIFY(!t.shown(u"payables-offline"_s));
        QVERIFY(!t.shown(u"payables-empty"_s));
        const ReceivedRequest &asked = t.service.requestsTo("GET", kList).first();
        QCOMPARE(asked.query.toString(), u"active_only=1&per_page=200"_s);
        QVERIFY(!t.h.screenshot(u"payables-screen"_s).isEmpty());
        QML_VERIFY_CLEAN(t.h);
    }

    // A failed listing shows its sentence over the list it had.
    void aFailedListingKeepsTheList() {
        PayablesTill t;
        QVERIFY(t.show());
        t.service.on("GET", kList).reply(403, {{"message", "You may not see the suppliers."}});
        QVERIFY(t.h.click(u"payables-refresh"_s));
        QTRY_COMPARE_WITH_TIMEOUT(t.message(u"payables-error"_s), u"You may not see the suppliers."_s,
                                  60'000);
        QCOMPARE(t.rows().size(), 3);
        QVERIFY(!t.shown(u"payables-empty"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    void anEmptyList() {
        PayablesTill t;
        t.service.on("GET", kList).reply(200, Json::object());
        QVERIFY(t.show());
        QVERIFY(t.shown(u"payables-empty"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    // With the link down nothing is asked: the notice, no Refresh, and rows shown earlier do not
    // open the sheet.
    void nothingAskedWhileTheLinkIsDown() {
        PayablesTill t;
        QVERIFY(t.show());
        t.registry->read(linkProvider).saw(false);
        QTRY_COMPARE(t.message(u"payables-offline"_s), PayablesScreenController::offlineText);
        t.service.clearLog();
        QVERIFY(!t.shown(u"payables-refresh"_s));
        t.controller()->load();
        QVERIFY(t.h.tap(t.h.findVisible(u"supplier-0"_s)));
        QTest::qWait(200);
        QVERIFY(!t.form());
        QVERIFY(t.service.requests().isEmpty());
        QCOMPARE(t.rows().size(), 3);
        QVERIFY(!t.shown(u"payables-loading"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    // A screen opened while the link was down asks the service once the link is back, and says
    // there are no suppliers only on the service's word: a sign-in it refuses says so instead.
    void theLinkBackAsksTheService_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("empty");
        QTest::newRow("the list") << 200 << QByteArray(suppliers().dump().c_str()) << 3 << QString() << false;
        QTest::newRow("none") << 200 << R"({"data":[]})"_ba << 0 << QString() << true;
        QTest::newRow("sign-in refused") << 401 << R"({"message":"Your sign-in has ended."})"_ba << 0
                                         << u"Your sign-in has ended."_s << false;
    }
    void theLinkBackAsksTheService() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        QFETCH(QString, error);
        QFETCH(bool, empty);
        PayablesTill t;
        t.service.on("GET", kList).reply(status, jsonOf(body));
        t.registry->read(linkProvider).saw(false);
        QVERIFY(t.show());
        QTRY_COMPARE(t.message(u"payables-offline"_s), PayablesScreenController::offlineText);
        QVERIFY(!t.shown(u"payables-empty"_s));
        QCOMPARE(t.service.count("GET", kList), 0);

        t.registry->read(linkProvider).saw(true);
        QTRY_COMPARE_WITH_TIMEOUT(t.service.count("GET", kList), 1, 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(!t.controller()->loading(), 60'000);
        QCOMPARE(t.rows().size(), rows);
        QCOMPARE(t.message(u"payables-error"_s), error);
        QCOMPARE(t.shown(u"payables-empty"_s), empty);
        QML_VERIFY_CLEAN(t.h);
    }

    // Back online after an offline sign-in the service refuses the session, and the screen says so;
    // once the cashier signs in again online the list is asked for again and shown.
    void aSignInTakenUpAgainAsksTheService() {
        PayablesTill t;
        Session offline = *t.registry->read(sessionProvider);
        offline.isOffline = true;
        t.registry->set(sessionProvider, std::optional(offline));
        t.service.on("GET", kList).reply(401, {{"message", "Your session has ended. Sign in again."}});
        QVERIFY(t.show());
        QTRY_COMPARE_WITH_TIMEOUT(t.message(u"payables-error"_s), u"Your session has ended. Sign in again."_s,
                                  60'000);
        QVERIFY(!t.shown(u"payables-empty"_s));
        QCOMPARE(t.service.count("GET", kList), 1);

        t.service.on("GET", kList).reply(200, suppliers());
        Session online = offline;
        online.isOffline = false;
        t.registry->set(sessionProvider, std::optional(online));
        QTRY_COMPARE_WITH_TIMEOUT(t.service.count("GET", kList), 2, 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(!t.controller()->loading(), 60'000);
        QCOMPARE(t.rows().size(), 3);
        QVERIFY(!t.shown(u"payables-error"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    // What the payment carries: the amount as typed, the pile, the one key of the chosen bill and
    // a reference only when one was typed. The list is read again after it.
    void thePayment_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("pile");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<Json>("body");
        QTest::newRow("cashier, the account") << u"cashier"_s << QString() << QString() << u"   "_s
                                              << Json{{"amount", 1234.567}, {"paid_from", "till"}};
        QTest::newRow("manager, petty cash, a charge")
            << u"branch_manager"_s << u"petty_cash"_s << u"pay-supplier-bill-0"_s << u" CHQ-1 "_s
            << Json{{"amount", 1234.567},
                    {"paid_from", "petty_cash"},
                    {"purchase_charge_id", 70},
                    {"reference", "CHQ-1"}};
        QTest::newRow("owner, the bank, a purchase")
            << u"company_owner"_s << u"bank"_s << u"pay-supplier-bill-1"_s << QString()
            << Json{{"amount", 1234.567}, {"paid_from", "bank"}, {"purchase_id", 8}};
        QTest::newRow("a bill, then the account again")
            << u"company_owner"_s << QString() << u"pay-supplier-bill-1 pay-supplier-account"_s << QString()
            << Json{{"amount", 1234.567}, {"paid_from", "till"}};
    }
    void thePayment() {
        QFETCH(QString, role);
        QFETCH(QString, pile);
        QFETCH(QString, bill);
        QFETCH(QString, reference);
        QFETCH(Json, body);
        PayablesTill t(role);
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        QCOMPARE(t.form()->title(), u"Ali Dairy"_s);
        QCOMPARE(t.text(u"pay-supplier-balance"_s), u"Rs 2,500.50 owed · 30 days"_s);
        const bool onePile = role == u"cashier";
        QCOMPARE(t.shown(u"pay-supplier-one-pile"_s), onePile);
        QCOMPARE(t.shown(u"pay-supplier-piles"_s), !onePile);
        if (onePile) QCOMPARE(t.text(u"pay-supplier-one-pile"_s), u"Out of the till."_s);
        QCOMPARE(t.text(u"pay-supplier-bill-0-caption"_s), u"Rs 1,500.00 · past due · 2023-11-01"_s);
        QCOMPARE(t.text(u"pay-supplier-bill-1-caption"_s), u"Rs 1,000.50"_s);
        if (role == u"branch_manager") QVERIFY(!t.h.screenshot(u"pay-supplier-sheet"_s).isEmpty());

        t.type(u"pay-supplier-amount"_s, u"1234.567"_s);
        if (!pile.isEmpty()) QVERIFY(t.h.click(u"pay-supplier-pile-"_s + pile));
        for (const QString &option : bill.split(u' ', Qt::SkipEmptyParts))
            QVERIFY(t.h.click(option));
        if (!reference.isEmpty()) t.type(u"pay-supplier-reference"_s, reference);
        t.service.clearLog();
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
        const auto sent = t.service.requestsTo("POST", u"suppliers/2/payments"_s);
        QCOMPARE(sent.size(), 1);
        Json paid = sent[0].json;
        QVERIFY(paid.value("client_uuid", Json()).is_string() &&
                !paid["client_uuid"].get<std::string>().empty());
        paid.erase("client_uuid");
        COMPARE_JSON(paid, body);
        QTRY_COMPARE_WITH_TIMEOUT(t.service.count("GET", kList), 1, 60'000);
        QML_VERIFY_CLEAN(t.h);
    }

    void nothingHandedOver_data() {
        QTest::addColumn<QString>("amount");
        QTest::newRow("empty") << QString();
        QTest::newRow("0") << u"0"_s;
        QTest::newRow("a lone point") << u"."_s;
        QTest::newRow("1.2.3") << u"1.2.3"_s;
        QTest::newRow("below a cent") << u"0.004"_s;
    }
    void nothingHandedOver() {
        QFETCH(QString, amount);
        PayablesTill t;
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        t.type(u"pay-supplier-amount"_s, amount);
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QCOMPARE(t.message(u"pay-supplier-error"_s), PaySupplierSheetForm::nothingMessage);
        QTest::qWait(100);
        QCOMPARE(t.service.count("POST", u"suppliers/2/payments"_s), 0);
        QVERIFY(t.form());
        QML_VERIFY_CLEAN(t.h);
    }

    // The open bills that cannot be read leave the account to pay against; a refused payment keeps
    // the sheet with what was typed; "Cancel" closes it and nothing is listed again.
    void failuresInTheSheet() {
        PayablesTill t;
        t.service.on("GET", u"suppliers/2/open-bills"_s).reply(500);
        t.service.on("POST", u"suppliers/2/payments"_s).reply(422, {{"message", "That cheque was used."}});
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        QCOMPARE(t.message(u"pay-supplier-error"_s),
                 u"The server had a problem. Try again — if it keeps happening, call support."_s);
        QCOMPARE(t.text(u"pay-supplier-balance"_s), u"Rs 2,500.50 owed · 30 days"_s);
        QVERIFY(t.shown(u"pay-supplier-nothing-open"_s));
        t.type(u"pay-supplier-amount"_s, u"100"_s);
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_COMPARE_WITH_TIMEOUT(t.message(u"pay-supplier-error"_s), u"That cheque was used."_s, 60'000);
        QVERIFY(t.form());
        QCOMPARE(t.text(u"pay-supplier-amount"_s), u"100"_s);
        t.service.clearLog();
        QVERIFY(t.h.click(u"pay-supplier-cancel"_s));
        QTRY_VERIFY(!t.form());
        QTest::qWait(100);
        QCOMPARE(t.service.count("GET", kList), 0);
        QML_VERIFY_CLEAN(t.h);
    }

    // An answer lost on the way: the payment sent again carries the key of its first attempt, so
    // the service takes it as the one it may already have.
    void aPaymentSentAgainKeepsItsKey() {
        PayablesTill t;
        t.service.on("POST", u"suppliers/2/payments"_s).reply(503);
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        t.type(u"pay-supplier-amount"_s, u"100"_s);
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.message(u"pay-supplier-error"_s).isEmpty(), 60'000);
        QVERIFY(t.form());
        t.service.on("POST", u"suppliers/2/payments"_s).reply(201, {{"data", {{"id", 1}}}});
        // The error line has pushed the button below the window's edge: paid again from the form.
        t.form()->pay();
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
        const auto sent = t.service.requestsTo("POST", u"suppliers/2/payments"_s);
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent[0].json.value("client_uuid", Json()).is_string());
        COMPARE_JSON(sent[1].json["client_uuid"], sent[0].json["client_uuid"]);
        QML_VERIFY_CLEAN(t.h);
    }

    // A payment whose outcome is not known (no answer, a 5xx, a 2xx without the payment) is not
    // taken as paid: the sheet stays, says so and where to look, and holds the payment as it was; a
    // refusal is an outcome, with the service's words, and the form can be changed again.
    void aPaymentWithoutAnOutcome_data() {
        writeOutcomeRows(PaySupplierSheetForm::unknownOutcomeMessage, u"That cheque was used."_s);
    }
    void aPaymentWithoutAnOutcome() {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        const bool locked = error == PaySupplierSheetForm::unknownOutcomeMessage;
        PayablesTill t;
        answerWrite(t.service.on("POST", u"suppliers/2/payments"_s), answer, u"That cheque was used."_s);
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        t.type(u"pay-supplier-amount"_s, u"10"_s);
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.form()->paying() && !t.form()->error().isEmpty(), 60'000);
        QCOMPARE(t.form()->error(), error);
        QCOMPARE(t.form()->locked(), locked);
        QTest::qWait(50);
        QVERIFY(t.form());
        QCOMPARE(t.service.count("GET", kList), 1);
        // A corrected amount: typed over a held payment it changes nothing.
        t.type(u"pay-supplier-amount"_s, u"0"_s);
        QCOMPARE(t.text(u"pay-supplier-amount"_s), locked ? u"10"_s : u"100"_s);
        QML_VERIFY_CLEAN(t.h);
    }

    // Pay 10, the answer is lost, then 110 is meant: the next "Record the payment" is the 10 sent
    // again under its key, also from a sheet opened again for the supplier, so what the service
    // answers is what the sheet sent and the sheet never closes as if 110 were paid.
    void aPaymentWithoutAnAnswerIsSentAgainAsItWas() {
        PayablesTill t(u"branch_manager"_s);
        t.service.on("POST", u"suppliers/2/payments"_s).drop();
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        t.type(u"pay-supplier-amount"_s, u"10"_s);
        QVERIFY(t.h.click(u"pay-supplier-pile-petty_cash"_s));
        QVERIFY(t.h.click(u"pay-supplier-bill-0"_s));
        t.type(u"pay-supplier-reference"_s, u"CHQ-7"_s);
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.form()->locked(), 60'000);
        t.form()->setAmount(u"110"_s);
        t.form()->choosePile(u"bank"_s);
        t.form()->chooseBill(QString());
        QCOMPARE(t.form()->amount(), u"10"_s);
        // The error line has pushed the buttons below the window's edge.
        t.form()->cancel();
        QTRY_VERIFY(!t.form());

        QVERIFY(t.openSheet());
        QVERIFY(t.form()->locked());
        QCOMPARE(t.form()->error(), PaySupplierSheetForm::unknownOutcomeMessage);
        QCOMPARE(t.text(u"pay-supplier-amount"_s), u"10"_s);
        QCOMPARE(t.text(u"pay-supplier-reference"_s), u"CHQ-7"_s);
        QVERIFY(t.form()->bills().at(0).toMap().value(u"selected"_s).toBool());
        QVERIFY(t.form()->piles().at(1).toMap().value(u"selected"_s).toBool());
        QVERIFY(!t.h.screenshot(u"pay-supplier-sheet-held"_s).isEmpty());
        t.service.on("POST", u"suppliers/2/payments"_s).reply(201, {{"data", {{"id", 1}}}});
        t.form()->pay();
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
        const auto sent = t.service.requestsTo("POST", u"suppliers/2/payments"_s);
        QCOMPARE(sent.size(), 2);
        COMPARE_JSON(sent[1].json, sent[0].json);
        COMPARE_JSON(sent[0].json["amount"], Json(10.0));
        COMPARE_JSON(sent[0].json["paid_from"], Json("petty_cash"));
        COMPARE_JSON(sent[0].json["purchase_charge_id"], Json(70));

        // Answered, it is done with: the next sheet is a payment of its own.
        QVERIFY(t.openSheet());
        QVERIFY(!t.form()->locked());
        QCOMPARE(t.text(u"pay-supplier-amount"_s), QString());
        QML_VERIFY_CLEAN(t.h);
    }

    // A payment sent again after a lost answer, then turned away before the service looked at it (a
    // session refused, too many requests), may still have been recorded the first time: the sheet
    // holds it under its key and sends it so once more. Only a refusal of the payment itself lets
    // the key go, and the next payment goes under a key of its own.
    void aResentPaymentTurnedAwayKeepsItsKey_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("session refused") << 401 << true;
        QTest::newRow("too many requests") << 429 << true;
        QTest::newRow("the payment refused") << 422 << false;
    }
    void aResentPaymentTurnedAwayKeepsItsKey() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        PayablesTill t;
        t.service.on("POST", u"suppliers/2/payments"_s).drop();
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        t.type(u"pay-supplier-amount"_s, u"10"_s);
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.form()->locked(), 60'000);
        t.service.on("POST", u"suppliers/2/payments"_s).reply(status, {{"message", "Not now."}});
        t.form()->pay();
        QTRY_VERIFY_WITH_TIMEOUT(!t.form()->paying(), 60'000);
        QCOMPARE(t.form()->locked(), kept);
        t.service.on("POST", u"suppliers/2/payments"_s).reply(201, {{"data", {{"id", 1}}}});
        // The error line has pushed the button below the window's edge: paid again from the form.
        t.form()->pay();
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
        const auto sent = t.service.requestsTo("POST", u"suppliers/2/payments"_s);
        QCOMPARE(sent.size(), 3);
        COMPARE_JSON(sent[2].json["amount"], Json(10.0));
        QCOMPARE(sent[2].json["client_uuid"] == sent[0].json["client_uuid"], kept);
        QML_VERIFY_CLEAN(t.h);
    }

    // The service recorded a payment out of the till, and then the disk under the till's database
    // is full, so the cash that left the drawer cannot be written into its figures here. The sheet
    // says the payment was recorded and why the drawer's figures leave it out; it sends nothing
    // again, and closing it lists the suppliers again as after any payment.
    void aPaymentRecordedWhenItsDrawerShareCannotBeKept_data() {
        QTest::addColumn<FullDisk::Refusal>("refusal");
        QTest::newRow("no room") << FullDisk::Refusal::noRoom;
        QTest::newRow("write error") << FullDisk::Refusal::writeError;
    }
    void aPaymentRecordedWhenItsDrawerShareCannotBeKept() {
        QFETCH(FullDisk::Refusal, refusal);
        FullDisk disk(refusal);
        PayablesTill t;
        OfflineStore &store = t.registry->read(offlineStoreProvider);
        auto row = LocalShiftsCompanion::insert(u"d-1"_s, 3, 7, t.clock->now());
        row.openingFloat = 5000;
        awaitTask(store.saveShift(row));
        t.registry->read(currentShiftProvider).replace(*awaitTask(store.shiftFor(u"d-1"_s)));
        t.service.on("POST", u"suppliers/2/payments"_s).handle([&disk](const ReceivedRequest &) {
            disk.fill();
            return FakeReply::json(201, {{"data", {{"id", 1}}}});
        });
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        t.type(u"pay-supplier-amount"_s, u"2000"_s);
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.message(u"pay-supplier-recorded"_s).isEmpty(), 60'000);
        QCOMPARE(t.message(u"pay-supplier-recorded"_s),
                 u"The payment was recorded. Its cash could not be taken off this drawer's figures on this "
                 "till, so the drawer's expected cash worked out here leaves it out. "_s +
                     diskFailedSentence(FailedWork::other));
        QVERIFY(disk.refusedWrites() > 0);
        QVERIFY(!t.shown(u"pay-supplier-error"_s));
        QVERIFY(!t.shown(u"pay-supplier-pay"_s));
        QCOMPARE(t.text(u"pay-supplier-amount"_s), u"2000"_s);
        QCOMPARE(t.text(u"pay-supplier-cancel"_s), u"Close"_s);
        QVERIFY(!t.h.screenshot(u"pay-supplier-sheet-recorded"_s).isEmpty());
        t.form()->pay();
        QTest::qWait(100);
        QCOMPARE(t.service.count("POST", u"suppliers/2/payments"_s), 1);
        disk.free();
        // The notice has pushed "Close" below the window's edge.
        t.form()->cancel();
        QTRY_VERIFY(!t.form());
        QTRY_COMPARE_WITH_TIMEOUT(t.service.count("GET", kList), 2, 60'000);
        QML_VERIFY_CLEAN(t.h);
    }

    // A payment whose answer was lost, or that was under way when the till stopped, is on the till
    // after a restart: the supplier's sheet holds it, and sends it again as it first went, under
    // its key. Answered, it is gone from the till.
    void aPaymentWithoutAnOutcomeOutlivesARestart_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("its answer lost") << true;
        QTest::newRow("stopped before an answer") << false;
    }
    void aPaymentWithoutAnOutcomeOutlivesARestart() {
        QFETCH(bool, answered);
        KeptTill kept;
        Json first;
        {
            PayablesTill t(u"cashier"_s, &kept);
            auto gate = std::make_shared<FakeGate>();
            if (answered)
                t.service.on("POST", u"suppliers/2/payments"_s).drop();
            else
                t.service.on("POST", u"suppliers/2/payments"_s).waitFor(gate);
            QVERIFY(t.show());
            QVERIFY(t.openSheet());
            t.type(u"pay-supplier-amount"_s, u"10"_s);
            QVERIFY(t.h.click(u"pay-supplier-pay"_s));
            if (answered)
                QTRY_VERIFY_WITH_TIMEOUT(t.form()->locked(), 60'000);
            else
                QTRY_COMPARE_WITH_TIMEOUT(t.service.count("POST", u"suppliers/2/payments"_s), 1, 60'000);
            first = t.service.requestsTo("POST", u"suppliers/2/payments"_s).last().json;
        }

        PayablesTill t(u"cashier"_s, &kept);
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        QVERIFY(t.form()->locked());
        QCOMPARE(t.form()->error(), PaySupplierSheetForm::unknownOutcomeMessage);
        QCOMPARE(t.text(u"pay-supplier-amount"_s), u"10"_s);
        t.form()->pay();
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
        const auto sent = t.service.requestsTo("POST", u"suppliers/2/payments"_s);
        QCOMPARE(sent.size(), 1);
        COMPARE_JSON(sent[0].json, first);

        QVERIFY(t.openSheet());
        QVERIFY(!t.form()->locked());
        QML_VERIFY_CLEAN(t.h);
    }

    // A supplier paid ahead, with the service's balance standing for the row's.
    void aSupplierPaidAhead() {
        PayablesTill t;
        t.service.on("GET", u"suppliers/1/open-bills"_s).reply(200, {{"data", {{"bills", Json::array()}}}});
        QVERIFY(t.show());
        QVERIFY(t.h.click(u"supplier-2"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.form() && !t.form()->loading(), 60'000);
        QCOMPARE(t.text(u"pay-supplier-balance"_s), u"Rs 1,500.00 paid ahead · On delivery"_s);
        QVERIFY(t.shown(u"pay-supplier-nothing-open"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    // Cash handed to a supplier out of the till comes off the drawer's expected cash in the till's
    // own figures; petty cash leaves the drawer as it was.
    void aPaymentOutOfTheTillComesOffTheDrawer_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("pile");
        QTest::addColumn<bool>("offTheDrawer");
        QTest::newRow("out of the till") << u"cashier"_s << QString() << true;
        QTest::newRow("petty cash") << u"branch_manager"_s << u"petty_cash"_s << false;
    }
    void aPaymentOutOfTheTillComesOffTheDrawer() {
        QFETCH(QString, role);
        QFETCH(QString, pile);
        QFETCH(bool, offTheDrawer);
        PayablesTill t(role);
        OfflineStore &store = t.registry->read(offlineStoreProvider);
        auto row = LocalShiftsCompanion::insert(u"d-1"_s, 3, 7, t.clock->now());
        row.openingFloat = 5000;
        awaitTask(store.saveShift(row));
        const LocalShift drawer = *awaitTask(store.shiftFor(u"d-1"_s));
        t.registry->read(currentShiftProvider).replace(drawer);
        QVERIFY(t.show());
        QVERIFY(t.openSheet());
        t.type(u"pay-supplier-amount"_s, u"2000"_s);
        if (!pile.isEmpty()) QVERIFY(t.h.click(u"pay-supplier-pile-"_s + pile));
        QVERIFY(t.h.click(u"pay-supplier-pay"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);

        const Json figures = awaitTask(t.registry->read(shiftServiceProvider).declarationFor(drawer));
        QCOMPARE(figures.contains("cash_to_suppliers"), offTheDrawer);
        COMPARE_JSON(figures["expected_cash"], offTheDrawer ? 3000.0 : 5000.0);
        QML_VERIFY_CLEAN(t.h);
    }
};

QTEST_MAIN(TestPayablesScreen)
#include "tst_payables_screen.moc"
