// The supplier records as the service sends them, where a payment may come from, and who may pay
// suppliers at all.

#include "features/payables/payables.h"
#include "support/fake_service.h"
#include "support/json_of.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Feeds hand-built JSON and sessions to the payables parsing code and compares what comes out,
// with no screen or service running. Supplier answers go through PayableSupplier::listFrom, bills
// through OpenSupplierBill::fromJson or listFrom, and a role through payables::pilesFor. Qt Test
// runs a slot once for each row of the slot with the same name plus _data, so those pairs must
// keep matching names. No state is shared between the slots, so they can run in any order.
class TestPayableRecords : public QObject {
    Q_OBJECT
private slots:
    // Owed the most first, paid ahead last; a balance read as a number, a text that spells one, or 0.
    void theSupplierList() {
        // The rows arrive out of order on purpose, so the sort has work to do. The bare string and
        // the supplier without an id must both be dropped; with its balance of 9000 the latter
        // would otherwise head the list.
        const Json answer = {
            {"data",
             Json::array({{{"id", 1}, {"name", "Ahead"}, {"balance", -1500}},
                          {{"id", 2}, {"name", "Text"}, {"balance", "2500.5"}},
                          {{"id", 3}, {"name", "Missing"}},
                          "not a supplier",
                          {{"name", "No id"}, {"balance", 9000}},
                          {{"id", 4.9}, {"name", "Owed"}, {"balance", 3000}, {"payment_terms_days", 30}},
                          {{"id", 5}, {"name", "Garbled"}, {"balance", "Rs 12"}}})}};
        const QList<PayableSupplier> listed = PayableSupplier::listFrom(answer);
        QStringList names;
        for (const PayableSupplier &s : listed)
            names.append(s.name + u" "_s + QString::number(s.balance) + u" "_s + s.terms());
        // Missing and Garbled both read as 0 and are expected in the order they were sent, so
        // equal balances must not swap places.
        QCOMPARE(names, (QStringList{u"Owed 3000 30 days"_s, u"Text 2500.5 On delivery"_s,
                                     u"Missing 0 On delivery"_s, u"Garbled 0 On delivery"_s,
                                     u"Ahead -1500 On delivery"_s}));
        // The id 4.9 is cut to 4; rounding would give 5, which is Garbled's id.
        QCOMPARE(listed.first().id, 4);
        QVERIFY(PayableSupplier::listFrom(Json::object()).isEmpty());
    }

    void aBillsLabelAndKey_data() {
        QTest::addColumn<Json>("bill");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Json>("payload");
        QTest::newRow("reference first") << Json{{"bill_key", "k1"},
                                                 {"purchase_id", 7},
                                                 {"reference", "INV-9"},
                                                 {"purchase_no", "P-7"},
                                                 {"description", "Flour"}}
                                         << u"k1"_s << u"INV-9 · Flour"_s << Json{{"purchase_id", 7}};
        // An empty reference counts as none, so the label falls back to the purchase number.
        QTest::newRow("empty reference")
            << Json{{"bill_key", "k1"}, {"purchase_id", 7}, {"reference", ""}, {"purchase_no", "P-7"}}
            << u"k1"_s << u"P-7"_s << Json{{"purchase_id", 7}};
        QTest::newRow("the key alone")
            << Json{{"bill_key", "asset:3"}, {"fixed_asset_id", 3}, {"description", ""}} << u"asset:3"_s
            << u"asset:3"_s << Json{{"fixed_asset_id", 3}};
        // Without a bill_key the key is built from the purchase id, 12 giving purchase:12, and the
        // label falls back to that key.
        QTest::newRow("no key") << Json{{"purchase_id", 12}} << u"purchase:12"_s << u"purchase:12"_s
                                << Json{{"purchase_id", 12}};
        // All three ids are present, yet the payload carries only the charge's: a charge wins over
        // an asset, and an asset over a purchase.
        QTest::newRow("a charge before its purchase")
            << Json{{"bill_key", "c"}, {"purchase_id", 7}, {"purchase_charge_id", 70}, {"fixed_asset_id", 3}}
            << u"c"_s << u"c"_s << Json{{"purchase_charge_id", 70}};
        QTest::newRow("an asset before a purchase")
            << Json{{"bill_key", "a"}, {"purchase_id", 7}, {"fixed_asset_id", 3}} << u"a"_s << u"a"_s
            << Json{{"fixed_asset_id", 3}};
    }
    void aBillsLabelAndKey() {
        // Each fetched name and type must match a column added in the _data slot, or the test
        // aborts.
        QFETCH(Json, bill);
        QFETCH(QString, ref);
        QFETCH(QString, label);
        QFETCH(Json, payload);
        const OpenSupplierBill read = OpenSupplierBill::fromJson(bill);
        QCOMPARE(read.billRef, ref);
        QCOMPARE(read.label(), label);
        COMPARE_JSON(read.payload(), payload);
    }

    // Only the boolean true counts as past due; a bill that names nothing to pay against is not
    // offered.
    void theOpenBills() {
        const QList<OpenSupplierBill> bills = OpenSupplierBill::listFrom(
            Json::array({{{"purchase_id", 1}, {"is_past_due", "true"}, {"outstanding", "400"}},
                         {{"purchase_id", 2}, {"is_past_due", true}},
                         {{"bill_key", "x"}, {"outstanding", 10}},
                         5}));
        // The third entry has a key but no id to pay against, and the fourth is no object, so two
        // remain. A failed count returns here, before the indexing below could run past the end.
        QCOMPARE(bills.size(), 2);
        QVERIFY(!bills[0].isPastDue);
        QCOMPARE(bills[0].outstanding, 400.0);
        QVERIFY(bills[1].isPastDue);
    }

    void thePiles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("piles");
        const QStringList all = {u"till"_s, u"petty_cash"_s, u"bank"_s};
        QTest::newRow("owner") << u"company_owner"_s << all;
        QTest::newRow("branch manager") << u"branch_manager"_s << all;
        QTest::newRow("cashier") << u"cashier"_s << QStringList{u"till"_s};
        QTest::newRow("nobody") << QString() << QStringList{u"till"_s};
    }
    void thePiles() {
        QFETCH(QString, role);
        QFETCH(QStringList, piles);
        std::optional<Session> session;
        // An empty role stands for nobody signed in: the session stays unset, and only the till is
        // expected.
        if (!role.isEmpty()) {
            session.emplace();
            session->role = role;
        }
        QStringList values;
        for (const SupplierPile &pile : payables::pilesFor(session))
            values.append(pile.value);
        // The lists are compared in order, so moving a pile fails this as surely as losing one.
        QCOMPARE(values, piles);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it for its meta-object code to be built.
QTEST_MAIN(TestPayableRecords)
#include "tst_payable_records.moc"
