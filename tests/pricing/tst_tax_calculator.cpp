/*
 * Checks tax arithmetic against figures worked out by hand, from a single order line up to
 * whole-order totals. A test builds taxes with the tax() helper, hands them to a TaxCalculator,
 * and calls calculate() with lines and a payment mix; the mix decides how far the cash and card
 * rates count. Rates, mixes and breakdowns are also tested alone through the static functions that
 * need no calculator. Table-driven tests pair a _data function with the test of the same name, and
 * the rest carry their numbers inline. Money is compared through COMPARE_EXACT, so expected values
 * are written already rounded.
 */
#include "domain/pricing/tax_calculator.h"
#include "support/exact_double.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Test data columns travel inside QVariant, which needs the type declared as a metatype. The macro
// specialises a Qt template, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Tax>)

namespace {
// Builds a tax from the values the tests vary; the name follows from the id, so id 1 gives "T1",
// which the full snapshot comparison below relies on. The default scope is "all" with an empty id
// list.
Tax tax(std::int64_t id, double cash, double card, bool inclusive, QString appliesTo = u"all"_s,
        std::vector<std::int64_t> ids = {}) {
    return {.id = id,
            .name = u"T%1"_s.arg(id),
            .rateCash = cash,
            .rateCard = card,
            .isInclusive = inclusive,
            .authority = u"Revenue"_s,
            .appliesTo = std::move(appliesTo),
            .appliesToIds = std::move(ids)};
}

// With the whole share in cash a blended rate reduces to the cash rate, so rows using this mix can
// be worked from rateCash alone.
const PaymentMix cashOnly{.cash = 1.0, .card = 0.0};
} // namespace

class TestTaxCalculator : public QObject {
    Q_OBJECT
private slots:
    // One line of product 7 in category 3, wholly cash: net, tax, total and each applied tax's
    // taxable amount and amount, in the order the snapshots come.
    void oneLine_data() {
        // Column order and types must match the values streamed into the rows below, and the names
        // must match the QFETCH calls in oneLine().
        QTest::addColumn<std::vector<Tax>>("taxes");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("taxAmount");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("taxable");
        QTest::addColumn<QList<double>>("amounts");

        // 1160 × 16 / 116 = 160.
        QTest::newRow("inclusive 16% on 1160") << std::vector{tax(1, 16, 16, true)} << 1160.0 << 1000.0
                                               << 160.0 << 1160.0 << QList{1000.0} << QList{160.0};
        // 1000 × 16 / 116 = 137.931 → 137.93.
        QTest::newRow("inclusive 16% on 1000") << std::vector{tax(1, 16, 16, true)} << 1000.0 << 862.07
                                               << 137.93 << 1000.0 << QList{862.07} << QList{137.93};
        // Both over 115: 1150 × 10 / 115 = 100, 1150 × 5 / 115 = 50; each taxable amount is the
        // base less its own tax only.
        QTest::newRow("inclusive 10% and 5% on 1150")
            << std::vector{tax(1, 10, 10, true), tax(2, 5, 5, true)} << 1150.0 << 1000.0 << 150.0 << 1150.0
            << QList{1050.0, 1100.0} << QList{100.0, 50.0};
        // Inclusive 50 leaves 1000; exclusive 16% of 1000 is 160 on top. The exclusive tax comes
        // first in the menu but last in the snapshots.
        QTest::newRow("exclusive before inclusive in the menu")
            << std::vector{tax(2, 16, 16, false), tax(1, 5, 5, true)} << 1050.0 << 1000.0 << 210.0 << 1210.0
            << QList{1000.0, 1000.0} << QList{50.0, 160.0};
        // 0.1 × 5 / 100 = 0.005 exactly in cents → 0.01 (half away from zero).
        QTest::newRow("exclusive tax of half a cent")
            << std::vector{tax(1, 5, 5, false)} << 0.1 << 0.1 << 0.01 << 0.11 << QList{0.1} << QList{0.01};
        // 0 × 1 + 16 × 0 = 0, so the tax is dropped altogether: it leaves no snapshot, not one
        // with a zero amount.
        QTest::newRow("a cash sale skips a tax with no cash rate")
            << std::vector{tax(1, 0, 16, false)} << 100.0 << 100.0 << 0.0 << 100.0 << QList<double>{}
            << QList<double>{};
        // The scope id 3 equals the category oneLine() gives its line, so 100 × 10 / 100 = 10 goes
        // on top.
        QTest::newRow("category scope on the line's category")
            << std::vector{tax(1, 10, 10, false, u"category"_s, {3})} << 100.0 << 100.0 << 10.0 << 110.0
            << QList{100.0} << QList{10.0};
        // The line is product 7 and the tax names product 8, so it adds nothing and net equals
        // total.
        QTest::newRow("product scope elsewhere")
            << std::vector{tax(1, 10, 10, false, u"product"_s, {8})} << 100.0 << 100.0 << 0.0 << 100.0
            << QList<double>{} << QList<double>{};
        // Amounts are brought to cents even when there is nothing to tax: 99.995 becomes 100.00 in
        // both net and total.
        QTest::newRow("no taxes") << std::vector<Tax>{} << 99.995 << 100.0 << 0.0 << 100.0 << QList<double>{}
                                  << QList<double>{};
    }
    void oneLine() {
        QFETCH(std::vector<Tax>, taxes);
        QFETCH(double, amount);
        QFETCH(double, net);
        QFETCH(double, taxAmount);
        QFETCH(double, total);
        QFETCH(QList<double>, taxable);
        QFETCH(QList<double>, amounts);

        const TaxCalculator calculator(taxes);
        // Index 4 on the sole line shows that the caller's index is handed back, since a position
        // in the list would be 0.
        const TaxResult result =
            calculator.calculate({{.index = 4, .amount = amount, .categoryId = 3, .productId = 7}}, cashOnly);
        // A failed QCOMPARE returns from the test, so this also guards front() on the next line
        // against an empty list.
        QCOMPARE(result.lines.size(), 1u);
        const TaxedLine &line = result.lines.front();
        QCOMPARE(line.index, 4);
        COMPARE_EXACT(line.netAmount, net);
        COMPARE_EXACT(line.taxAmount, taxAmount);
        COMPARE_EXACT(line.lineTotal, total);
        // The count is checked before the loop indexes the snapshots. The cast is needed because
        // QList sizes are signed, vector sizes are unsigned, and QCOMPARE wants one type on both
        // sides.
        QCOMPARE(line.snapshots.size(), std::size_t(amounts.size()));
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            COMPARE_EXACT(line.snapshots[i]["taxable_amount"].get<double>(), taxable[i]);
            COMPARE_EXACT(line.snapshots[i]["amount"].get<double>(), amounts[i]);
        }
        // With one line, the order's totals must equal that line's own figures.
        COMPARE_EXACT(result.netTotal, net);
        COMPARE_EXACT(result.taxTotal, taxAmount);
        COMPARE_EXACT(result.grandTotal, total);
    }

    // A line with no category cannot match a category scope, even though the tax lists an id; the
    // 100 passes through untaxed.
    void categoryScopeNeedsACategory() {
        const TaxCalculator calculator({tax(1, 10, 10, false, u"category"_s, {3})});
        const TaxResult result =
            calculator.calculate({{.amount = 100, .categoryId = std::nullopt}}, cashOnly);
        QVERIFY(result.lines.front().snapshots.empty());
        COMPARE_EXACT(result.grandTotal, 100.0);
    }

    void paymentMix_data() {
        QTest::addColumn<PaymentAmounts>("payments");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("card");
        // 600 / 1000 = 0.6 and 400 / 1000 = 0.4.
        QTest::newRow("600 cash, 400 card")
            << PaymentAmounts{{u"cash"_s, 600}, {u"card"_s, 400}} << 0.6 << 0.4;
        QTest::newRow("wallet and bank are card")
            << PaymentAmounts{{u"wallet"_s, 30}, {u"bank"_s, 70}} << 0.0 << 1.0;
        QTest::newRow("credit and payroll are cash")
            << PaymentAmounts{{u"credit"_s, 30}, {u"payroll"_s, 70}} << 1.0 << 0.0;
        QTest::newRow("letter case of the method")
            << PaymentAmounts{{u"Card"_s, 50}, {u"CASH"_s, 50}} << 0.5 << 0.5;
        // A total of 0 cannot be divided into shares, so the mix falls back to wholly cash, as it
        // does for an empty list.
        QTest::newRow("all amounts 0 is cash")
            << PaymentAmounts{{u"card"_s, 0}, {u"cash"_s, 0}} << 1.0 << 0.0;
        // Counting the -5 would make the total 5 and the shares 2 and -1; without it, 10 / 10 is
        // cash.
        QTest::newRow("a negative amount is left out")
            << PaymentAmounts{{u"card"_s, -5}, {u"cash"_s, 10}} << 1.0 << 0.0;
        QTest::newRow("no payments") << PaymentAmounts{} << 1.0 << 0.0;
    }
    void paymentMix() {
        QFETCH(PaymentAmounts, payments);
        QFETCH(double, cash);
        QFETCH(double, card);
        const PaymentMix mix = TaxCalculator::paymentMix(payments);
        // The shares are optional values, and paymentMix() is expected to fill in both, even with
        // no payments.
        COMPARE_EXACT(*mix.cash, cash);
        COMPARE_EXACT(*mix.card, card);
    }

    // Cash 16 and card 5, paid 600 cash and 400 card: 9.6 + 2 = 11.6. A line of 1116 inclusive
    // carries 1116 × 11.6 / 111.6 = 116, split 69.60 cash and 46.40 card.
    void blendedRateSplitsTheTax() {
        const Tax blended = tax(1, 16, 5, true);
        const PaymentMix mix = TaxCalculator::paymentMix({{u"cash"_s, 600}, {u"card"_s, 400}});
        COMPARE_EXACT(TaxCalculator::effectiveRate(blended, mix), 11.6);
        const TaxResult result = TaxCalculator({blended}).calculate({{.amount = 1116}}, mix);
        const Json &snap = result.lines.front().snapshots.front();
        // Comparing the dumped text also pins the key order and number forms such as 16.0. The
        // cash part follows the payment share, 116 × 0.6 = 69.6, not the cash rate's part of the
        // 11.6, which would give 96.
        QCOMPARE(snap.dump(), jsonOf(R"({"tax_id":1,"name":"T1","authority":"Revenue","rate":11.6,
            "rate_cash":16.0,"rate_card":5.0,"is_inclusive":true,"taxable_amount":1000.0,"amount":116.0,
            "amount_cash":69.6,"amount_card":46.4})")
                                  .dump());
        QCOMPARE(result.mix.dump(), R"({"cash":0.6,"card":0.4})");
    }

    void effectiveRate_data() {
        QTest::addColumn<double>("cashShare");
        QTest::addColumn<double>("rate");
        // 16 × 1/3 + 5 × 2/3 = 8.66666… → 8.6667.
        QTest::newRow("a third in cash") << 1.0 / 3 << 8.6667;
        QTest::newRow("wholly card") << 0.0 << 5.0;
    }
    void effectiveRate() {
        QFETCH(double, cashShare);
        QFETCH(double, rate);
        // The card share is what cash leaves, so the two weights add up to 1.
        COMPARE_EXACT(
            TaxCalculator::effectiveRate(tax(1, 16, 5, false), {.cash = cashShare, .card = 1 - cashShare}),
            rate);
    }

    void absentSharesReadAsCashInTheMixAndZeroInRates() {
        const Tax blended = tax(1, 16, 5, false);
        COMPARE_EXACT(TaxCalculator::effectiveRate(blended, {}), 0.0);
        // An empty mix has two readings here: rates take both shares as 0, so 16 × 0 + 5 × 0 drops
        // the tax, while the mix reported in the result says wholly cash.
        const TaxResult result = TaxCalculator({blended}).calculate({{.amount = 100}}, {});
        QVERIFY(result.lines.front().snapshots.empty());
        QCOMPARE(result.mix.dump(), R"({"cash":1.0,"card":0.0})");
        // The mix is held to 6 decimals.
        const TaxResult third = TaxCalculator({}).calculate({}, {.cash = 1.0 / 3, .card = 2.0 / 3});
        QCOMPARE(third.mix.dump(), R"({"cash":0.333333,"card":0.666667})");
    }

    // Two lines share taxes 1 and 2; line totals add up, and the breakdown has one entry per tax
    // in the order first met, with sums kept in cents.
    void breakdownGroupsByTax() {
        // Tax 2 is scoped to product 2, so it reaches the second line alone, while tax 1 reaches
        // both.
        const TaxCalculator calculator({tax(1, 5, 5, true), tax(2, 10, 10, false, u"product"_s, {2})});
        const TaxResult result = calculator.calculate(
            {{.index = 0, .amount = 105, .productId = 1}, {.index = 1, .amount = 210, .productId = 2}},
            cashOnly);
        // Line 0: inclusive 5 → net 100. Line 1: inclusive 10 → net 200, exclusive 20 → total 230.
        COMPARE_EXACT(result.netTotal, 300.0);
        // 5 + 10 + 20 = 35, and with the net of 300 that gives the 335 below.
        COMPARE_EXACT(result.taxTotal, 35.0);
        COMPARE_EXACT(result.grandTotal, 335.0);
        QCOMPARE(result.breakdown.size(), 2u);
        QCOMPARE(result.breakdown[0]["tax_id"].get<int>(), 1);
        COMPARE_EXACT(result.breakdown[0]["amount"].get<double>(), 15.0);
        COMPARE_EXACT(result.breakdown[0]["taxable_amount"].get<double>(), 300.0);
        COMPARE_EXACT(result.breakdown[0]["amount_cash"].get<double>(), 15.0);
        QCOMPARE(result.breakdown[1]["tax_id"].get<int>(), 2);
        COMPARE_EXACT(result.breakdown[1]["amount"].get<double>(), 20.0);
    }

    // Snapshots from elsewhere: a null id groups by name, nulls read as defaults, and a value that
    // is not a number adds nothing.
    void breakdownOfLooseSnapshots() {
        const std::vector<Json> snapshots{
            jsonOf(R"({"tax_id":null,"name":"Levy","rate":null,"amount":0.1,"amount_cash":"x"})"),
            jsonOf(R"({"tax_id":null,"name":"Levy","amount":0.2,"amount_cash":0.05})"),
            jsonOf(R"({"tax_id":null,"name":"Other","amount":1})")};
        const auto groups = TaxCalculator::breakdown(snapshots);
        // Three null ids make two groups: the "Levy" pair merges by name and "Other" stays apart.
        QCOMPARE(groups.size(), 2u);
        // Plain double addition of 0.1 and 0.2 would dump as 0.30000000000000004, so the 0.3 shows
        // the sum being held to cents. The text "x" adds nothing to amount_cash, leaving 0.05 from
        // the second snapshot. Absent rates read as 0 and an absent authority as null.
        QCOMPARE(groups[0].dump(), jsonOf(R"({"tax_id":null,"name":"Levy","authority":null,"rate":0,
            "rate_cash":0,"rate_card":0,"is_inclusive":false,"taxable_amount":0.0,"amount":0.3,
            "amount_cash":0.05,"amount_card":0.0})")
                                       .dump());
        COMPARE_EXACT(groups[1]["amount"].get<double>(), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestTaxCalculator)
#include "tst_tax_calculator.moc"
