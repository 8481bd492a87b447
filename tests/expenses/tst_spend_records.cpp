// An expense as the till lists it, from the service's row or from one held on the till, and who
// may record expenses or pay suppliers, as the role and the shop's settings decide.

#include "expense_till.h"
#include "features/expenses/spend.h"
#include "support/json_of.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Runs service rows, a row held on the till and pairs of role and settings through the expense
// code and compares each result with a table. Spend::fromJson reads the service's rows and
// WaitingSpend::of the held one, and both must fill the same Spend fields. The rights are tried
// twice: as plain functions given a role and a settings pointer, then through the registry's
// providers, where a change of session or bundle must reach values already read.
class TestSpendRecords : public QObject {
    Q_OBJECT
private slots:
    void serviceRows_data() {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QString>("number");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<bool>("mayVoid");
        QTest::addColumn<QString>("detail");
        // The next two cases copy this row and change one field. The amount is text, "120.50", and
        // must read as 120.5; the detail puts the category before the place, although the JSON has
        // them the other way round.
        const Json full = {{"id", 9},
                           {"expense_no", "EX-0009"},
                           {"amount", "120.50"},
                           {"paid_from_label", "Till"},
                           {"voided_at", nullptr},
                           {"may_void", true},
                           {"category", "Tea"},
                           {"payee", "Chai wala"}};
        QTest::newRow("full") << full << u"EX-0009"_s << 120.5 << false << true
                              << u"Tea · Till · Chai wala"_s;
        Json textRight = full;
        // Only a JSON true grants the void. The text "true" reads as false, so a value of the
        // wrong type withholds the right.
        textRight["may_void"] = "true";
        QTest::newRow("may_void as text")
            << textRight << u"EX-0009"_s << 120.5 << false << false << u"Tea · Till · Chai wala"_s;
        Json voided = full;
        // The text is not parsed as a date; its presence marks the expense voided. mayVoid stays
        // true, so the two flags are read independently.
        voided["voided_at"] = "yesterday";
        QTest::newRow("voided_at any text")
            << voided << u"EX-0009"_s << 120.5 << true << true << u"Tea · Till · Chai wala"_s;
        // An id of 3.0 counts as numeric, and the missing fields give an empty number, false flags
        // and an empty detail instead of a failed read.
        QTest::newRow("bare") << Json{{"id", 3.0}, {"amount", 5}} << QString() << 5.0 << false << false
                              << QString();
        // An empty text and a null both leave the detail along with their separators, and a
        // missing amount reads as 0.
        QTest::newRow("empty parts skipped")
            << Json{{"id", 4}, {"category", ""}, {"paid_from_label", "Bank"}, {"payee", nullptr}} << QString()
            << 0.0 << false << false << u"Bank"_s;
    }
    void serviceRows() {
        QFETCH(Json, row);
        const std::optional<Spend> spend = Spend::fromJson(row);
        QVERIFY(spend);
        QVERIFY(!spend->waiting);
        // QTEST finds the expected value by column name, so these names must match the ones added
        // in serviceRows_data.
        QTEST(spend->number, "number");
        QTEST(spend->amount, "amount");
        QTEST(spend->voided, "voided");
        QTEST(spend->mayVoid, "mayVoid");
        QTEST(spend->detail(), "detail");
    }

    void aRowWithoutANumericIdIsNoRow() {
        QVERIFY(!Spend::fromJson(Json{{"expense_no", "EX-1"}}));
        // A text id is refused even when it spells a number, unlike the amount, which may be text.
        QVERIFY(!Spend::fromJson(Json{{"id", "9"}}));
        QVERIFY(!SpendCategory::fromJson(Json{{"name", "Tea"}}));
        QCOMPARE(SpendCategory::fromJson(Json{{"id", 2}})->name, QString());
    }

    void heldRows_data() {
        QTest::addColumn<std::optional<QString>>("pushError");
        QTest::addColumn<QString>("number");
        QTest::newRow("waiting") << std::optional<QString>() << u"Waiting to go up"_s;
        QTest::newRow("refused") << std::optional(u"Closed period."_s) << u"Needs a manager"_s;
    }
    void heldRows() {
        QFETCH(std::optional<QString>, pushError);
        OutboxSpend row;
        row.amount = 40;
        row.categoryName = u"Transport"_s;
        row.payee = u"Rickshaw"_s;
        row.pushError = pushError;
        row.payload = uR"({"paid_from":"bank"})"_s;
        const Spend spend = WaitingSpend::of(row);
        QVERIFY(spend.waiting);
        // A held expense has no id from the service, and the void's address is built from that id,
        // so mayVoid must be false below.
        QCOMPARE(spend.id, 0);
        QTEST(spend.number, "number");
        QCOMPARE(spend.amount, 40.0);
        // Whatever place the payload names.
        QCOMPARE(spend.pileLabel, u"Till"_s);
        QVERIFY(!spend.mayVoid);
        QCOMPARE(spend.detail(), u"Transport · Till · Rickshaw"_s);
    }

    void rights_data() {
        QTest::addColumn<QString>("role");
        // Null: the bundle has no settings map.
        QTest::addColumn<Json>("settings");
        QTest::addColumn<bool>("mayRecord");
        QTest::addColumn<bool>("mayPay");
        // An explicit JSON false is what parts paying from recording: with the pay setting absent,
        // a cashier who may record may also pay.
        const Json recordOnly = {{"expenses.cashier_may_record", true},
                                 {"expenses.cashier_may_pay_suppliers", false}};
        QTest::newRow("cashier, nothing set") << u"cashier"_s << Json::object() << false << false;
        QTest::newRow("cashier may record")
            << u"cashier"_s << Json{{"expenses.cashier_may_record", true}} << true << true;
        QTest::newRow("cashier, record as text")
            << u"cashier"_s << Json{{"expenses.cashier_may_record", "true"}} << false << false;
        QTest::newRow("cashier records, pays not") << u"cashier"_s << recordOnly << true << false;
        // The text "false" is not a JSON false, so paying follows recording and stays allowed. For
        // the record setting a wrong type works the other way and refuses.
        QTest::newRow("cashier, pay as text")
            << u"cashier"_s
            << Json{{"expenses.cashier_may_record", true}, {"expenses.cashier_may_pay_suppliers", "false"}}
            << true << true;
        QTest::newRow("cashier, no settings") << u"cashier"_s << Json() << false << false;
        QTest::newRow("owner, no settings") << u"company_owner"_s << Json() << true << true;
        QTest::newRow("manager, settings against") << u"branch_manager"_s << recordOnly << true << true;
        QTest::newRow("waiter") << u"waiter"_s << Json{{"expenses.cashier_may_record", true}} << false
                                << false;
        QTest::newRow("rider") << u"rider"_s << Json{{"expenses.cashier_may_record", true}} << false << false;
    }
    void rights() {
        QFETCH(QString, role);
        QFETCH(Json, settings);
        // A default-made Json is null and becomes a null pointer, while Json::object() is passed
        // on as a map with no entries.
        const Json *map = settings.is_null() ? nullptr : &settings;
        QTEST(mayRecordSpend(role, map), "mayRecord");
        QTEST(mayPaySuppliers(role, map), "mayPay");
    }

    // The providers follow the signed-in user and the bundle as they change.
    void theRightsFollowTheSessionAndTheBundle() {
        ExpenseTill till;
        till.signIn(u"cashier"_s);
        // Both values are read once and kept by reference, so the later checks pass only if
        // changes reach objects already handed out.
        DerivedValue<bool> &record = till.registry->read(mayRecordSpendProvider);
        DerivedValue<bool> &pay = till.registry->read(mayPaySuppliersProvider);
        // Before any bundle: no settings map.
        QVERIFY(!record.value());
        QVERIFY(!pay.value());

        till.loadBundle(Json{{"expenses.cashier_may_record", true}});
        QVERIFY(record.value());
        QVERIFY(pay.value());
        till.loadBundle(
            Json{{"expenses.cashier_may_record", true}, {"expenses.cashier_may_pay_suppliers", false}});
        QVERIFY(record.value());
        QVERIFY(!pay.value());

        // The loaded bundle still lets cashiers record, so this false comes from the missing
        // session alone. The owner then signs in over the same bundle and may pay, although it
        // says cashiers may not.
        till.registry->set(sessionProvider, std::optional<Session>());
        QVERIFY(!record.value());
        till.signIn(u"company_owner"_s);
        QVERIFY(record.value());
        QVERIFY(pay.value());
    }
};

QTEST_MAIN(TestSpendRecords)
#include "tst_spend_records.moc"
