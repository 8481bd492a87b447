/*
 * Checks how a bill is divided between cash and card, how a typed card part is read, and how
 * payment accounts are taken from JSON and looked up. The split cases compare the cash left, the
 * mix and the money that one split gives on a bill of 1000. The account cases go from JSON text
 * through accountsOf to a list that is then asked for methods, ids and defaults. Qt Test runs a
 * slot ending in _data first, then its partner once for each row.
 */
#include "domain/pricing/payment_accounts.h"
#include "domain/pricing/payment_split.h"
#include "support/exact_double.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
PaymentSplit mixedWith(double card) { return {.method = u"cash"_s, .mixed = true, .cardPart = card}; }

// Entries are compared by position, so cash has to come before card in a mixed result. The size
// check comes first because a failed QCOMPARE leaves this helper before the loop can index past a
// shorter list.
void comparePayments(const PaymentAmounts &actual, const PaymentAmounts &expected) {
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual[i].first, expected[i].first);
        COMPARE_EXACT(actual[i].second, expected[i].second);
    }
}

PaymentAccountList accountsOf(const char *list) {
    const Json data = jsonOf(std::string(R"({"payment_accounts": )") + list + "}");
    return {PaymentAccountOption::fromBundle(&data)};
}
} // namespace

class TestPaymentSplit : public QObject {
    Q_OBJECT
private slots:
    void mixedPayments_data() {
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("cash");
        QTest::addColumn<PaymentAmounts>("mix");
        QTest::newRow("400 of 1000 by card")
            << 400.0 << 600.0 << PaymentAmounts{{u"cash"_s, 600}, {u"card"_s, 400}};
        // The card part is not cut to the bill: 1200 stays 1200, the cash left stops at 0 instead
        // of going to -200, and the cash entry of 0 is dropped.
        QTest::newRow("card above the total") << 1200.0 << 0.0 << PaymentAmounts{{u"card"_s, 1200}};
        QTest::newRow("no card part") << 0.0 << 1000.0 << PaymentAmounts{{u"cash"_s, 1000}};
        // The card part counts in cents: 250.004 is 250.00, leaving 750.
        QTest::newRow("card part in cents")
            << 250.004 << 750.0 << PaymentAmounts{{u"cash"_s, 750}, {u"card"_s, 250}};
        QTest::newRow("the card takes it all") << 1000.0 << 0.0 << PaymentAmounts{{u"card"_s, 1000}};
    }
    void mixedPayments() {
        QFETCH(double, card);
        QFETCH(double, cash);
        QFETCH(PaymentAmounts, mix);
        const PaymentSplit split = mixedWith(card);
        COMPARE_EXACT(split.cashOn(1000), cash);
        comparePayments(split.mixOn(1000), mix);
        comparePayments(split.moneyOn(1000), mix);
    }

    void singleMethod() {
        const PaymentSplit wallet{.method = u"wallet"_s};
        // A single method gives a bare weight of 1.0 as its mix and 850 as its money, whereas the
        // mixed rows above get the same amounts from both.
        comparePayments(wallet.mixOn(850), {{u"wallet"_s, 1.0}});
        comparePayments(wallet.moneyOn(850), {{u"wallet"_s, 850}});
        QVERIFY(mixedWith(0).mixOn(0).empty());
    }

    void cardPartFromText() {
        COMPARE_EXACT(PaymentSplit::cardPartOf(u" 400.5 "_s), 400.5);
        // Text that is no number reads as 0, which a mixed split treats as no card part, so the
        // bill is left to cash.
        COMPARE_EXACT(PaymentSplit::cardPartOf(u"four"_s), 0.0);
        COMPARE_EXACT(PaymentSplit::cardPartOf(u""_s), 0.0);
    }

    void settled() {
        // A mixed split compares both amounts in cents: 1000.004 still matches 1000, while 1000.01
        // is a cent off. Without a first amount, or with a single method, different amounts still
        // count as settled.
        QVERIFY(mixedWith(400).settledAt(1000, 1000.004));
        QVERIFY(!mixedWith(400).settledAt(1000, 1000.01));
        QVERIFY(mixedWith(400).settledAt(std::nullopt, 5));
        QVERIFY(PaymentSplit{.method = u"card"_s}.settledAt(1000, 1200));
    }

    void cardOnly_data() {
        QTest::addColumn<PaymentAmounts>("payments");
        QTest::addColumn<bool>("only");
        QTest::newRow("card") << PaymentAmounts{{u"card"_s, 1.0}} << true;
        QTest::newRow("card and cash of 0") << PaymentAmounts{{u"card"_s, 10}, {u"cash"_s, 0}} << true;
        // Entries of 0 are passed over, so a list with nothing above 0 also counts as card only.
        QTest::newRow("nothing above 0") << PaymentAmounts{{u"cash"_s, 0}} << true;
        QTest::newRow("card and cash") << PaymentAmounts{{u"card"_s, 10}, {u"cash"_s, 1}} << false;
        QTest::newRow("the key is exact") << PaymentAmounts{{u"Card"_s, 10}} << false;
        QTest::newRow("wallet") << PaymentAmounts{{u"wallet"_s, 10}} << false;
    }
    void cardOnly() {
        QFETCH(PaymentAmounts, payments);
        QFETCH(bool, only);
        QCOMPARE(::cardOnly(payments), only);
    }

    void readAccounts() {
        // The id 2.0 is read as 2, but the text "4" is no id. A method goes before a kind, and an
        // entry with neither is a wallet. The text "true" does not mark a default. Entries without
        // a name and entries that are no object are skipped, and the rest keep their order.
        const PaymentAccountList list = accountsOf(R"([
            {"id": 1, "name": "Machine A", "method": "card"},
            {"id": 2.0, "name": "Transfer", "kind": "bank", "is_default": "true"},
            {"id": 3, "name": "Purse"},
            {"id": "4", "name": "Text id"},
            {"id": 5},
            7,
            {"id": 6, "name": "Method wins", "method": "card", "kind": "bank", "is_default": true}])");
        QCOMPARE(list.accounts, (std::vector<PaymentAccountOption>{{1, u"Machine A"_s, u"card"_s, false},
                                                                   {2, u"Transfer"_s, u"bank"_s, false},
                                                                   {3, u"Purse"_s, u"wallet"_s, false},
                                                                   {6, u"Method wins"_s, u"card"_s, true}}));
        QVERIFY(PaymentAccountOption::fromBundle(nullptr).empty());
        const Json notAList = jsonOf(R"({"payment_accounts": {"id": 1}})");
        QVERIFY(PaymentAccountOption::fromBundle(&notAList).empty());
    }

    void accountQuestions() {
        const PaymentAccountList none;
        // Card is on offer even with no accounts at all, unlike wallet, yet it has no default
        // account.
        QVERIFY(none.offers(u"card"_s));
        QVERIFY(!none.offers(u"wallet"_s));
        QCOMPARE(none.defaultFor(u"card"_s), std::nullopt);

        const PaymentAccountList two = accountsOf(R"([{"id": 1, "name": "A", "method": "card"},
            {"id": 2, "name": "B", "method": "card"}, {"id": 3, "name": "W", "method": "wallet"}])");
        QCOMPARE(two.ofMethod(u"card"_s).size(), 2u);
        // No card account is marked here, so the first in the list is the default; a mark, as on
        // account 2 below, goes before the order.
        QCOMPARE(two.defaultFor(u"card"_s)->id, 1);
        QVERIFY(two.offers(u"wallet"_s));
        QVERIFY(!two.offers(u"bank"_s));
        QCOMPARE(two.byId(3)->name, u"W"_s);
        QCOMPARE(two.byId(9), std::nullopt);
        QCOMPARE(two.byId(std::nullopt), std::nullopt);

        const PaymentAccountList marked = accountsOf(R"([{"id": 1, "name": "A", "method": "card"},
            {"id": 2, "name": "B", "method": "card", "is_default": true}])");
        QCOMPARE(marked.defaultFor(u"card"_s)->id, 2);
    }
};

QTEST_GUILESS_MAIN(TestPaymentSplit)
#include "tst_payment_split.moc"
