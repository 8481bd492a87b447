/*
 * Checks how a bill's discount is worked out, from the cashier's own discount, the campaigns that
 * apply and free-of-charge orders. The engine is built from campaigns and a percent cap; resolve
 * takes the cart's inputs and returns the amount, its share for each line, the offers, and any
 * free item or waived delivery. Free of charge comes before a manual discount, and a manual
 * discount before a campaign. Too high a manual discount is refused with an exception, while a
 * campaign is cut to the cap. DiscountRules, tested last, reads the cap and the PIN rules from the
 * settings.
 */
#include "domain/pricing/discount_engine.h"
#include "domain/pricing/discount_rules.h"
#include "support/exact_double.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/outside_metatypes.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// QFETCH and addColumn need a metatype for their column types. The declarations must stand outside
// any namespace and before the first use of the types.
Q_DECLARE_METATYPE(std::vector<Campaign>)
Q_DECLARE_METATYPE(std::optional<ManualDiscount>)

namespace {
// Money off every line unless products are named.
Campaign offOf(std::int64_t id, QString type, double value, std::vector<std::int64_t> products = {}) {
    // The members are initialised in the order written, so scope reads products.empty() before
    // productIds moves the list away. An empty list gives the scope "all", a filled one "product".
    return {.id = id,
            .name = u"C%1"_s.arg(id),
            .scope = products.empty() ? u"all"_s : u"product"_s,
            .discountType = std::move(type),
            .discountValue = value,
            .productIds = std::move(products),
            .rewardType = u"discount"_s};
}

// Lines of products 1, 2, 3… with one unit each.
std::vector<CampaignLine> linesOf(const std::vector<double> &amounts) {
    std::vector<CampaignLine> lines;
    for (std::size_t i = 0; i < amounts.size(); ++i)
        lines.push_back({.amount = amounts[i], .quantity = 1, .productId = std::int64_t(i + 1)});
    return lines;
}

// The cashier's discounts use the types "percent" and "flat", whereas a campaign's money off is
// "percent" or "amount"; the words cannot be swapped.
ManualDiscount percentOff(double value) { return {.type = u"percent"_s, .value = value}; }
ManualDiscount amountOff(double value) { return {.type = u"flat"_s, .value = value}; }

// Sizes are compared first so that the loop stays within both vectors. A failed check returns from
// this helper only: the failure is recorded, but the calling slot goes on with its next line.
void compareAmounts(const std::vector<double> &actual, const std::vector<double> &expected) {
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        COMPARE_EXACT(actual[i], expected[i]);
}
} // namespace

// Tables drive most slots: the _data slot lists inputs with the expected outcome, and its partner
// runs the engine once for each row. Rows pass their values by position, so a new column needs a
// value in every row of its table.
class TestDiscountEngine : public QObject {
    Q_OBJECT
private slots:
    void allocate_data() {
        QTest::addColumn<std::vector<double>>("amounts");
        QTest::addColumn<double>("total");
        QTest::addColumn<std::vector<double>>("shares");
        // 100 × 100/600 = 16.666… → 16.67; 33.33; the last takes 100 − 50.00 = 50.00.
        QTest::newRow("100, 200, 300 over 100")
            << std::vector{100.0, 200.0, 300.0} << 100.0 << std::vector{16.67, 33.33, 50.0};
        // The first two shares are 33.333 rounded to 33.33; the last line takes what is left, 100
        // − 66.66 = 33.34, so the shares add up to the total.
        QTest::newRow("thirds over 100")
            << std::vector{333.33, 333.33, 333.34} << 100.0 << std::vector{33.33, 33.33, 33.34};
        QTest::newRow("a total of 0") << std::vector{100.0, 200.0} << 0.0 << std::vector{0.0, 0.0};
        // Amounts that add up to 0 give no proportion to share by, so the total of 10 is not
        // handed out at all.
        QTest::newRow("amounts of 0") << std::vector{0.0, 0.0} << 10.0 << std::vector{0.0, 0.0};
        QTest::newRow("no lines") << std::vector<double>{} << 10.0 << std::vector<double>{};
        // Each third of 0.05 is 0.02, one cent too many: the last line with a share gives it back,
        // not the line that shares nothing (which would carry −0.01).
        QTest::newRow("remainder skips a line with nothing")
            << std::vector{1.0, 1.0, 1.0, 0.0} << 0.05 << std::vector{0.02, 0.02, 0.01, 0.0};
        // No third of a cent rounds up to a cent: the last line with an amount takes it.
        QTest::newRow("a cent over three lines")
            << std::vector{1.0, 1.0, 1.0, 0.0} << 0.01 << std::vector{0.0, 0.0, 0.01, 0.0};
    }
    void allocate() {
        QFETCH(std::vector<double>, amounts);
        QFETCH(double, total);
        QFETCH(std::vector<double>, shares);
        compareAmounts(DiscountEngine::allocate(amounts, total), shares);
    }

    // Money off, by the cashier or a campaign, on lines of products 1, 2, 3…
    void moneyOff_data() {
        QTest::addColumn<std::vector<Campaign>>("campaigns");
        QTest::addColumn<double>("cap");
        QTest::addColumn<std::vector<double>>("lines");
        QTest::addColumn<std::optional<ManualDiscount>>("discount");
        QTest::addColumn<std::optional<std::int64_t>>("campaignId");
        QTest::addColumn<bool>("noOffer");
        QTest::addColumn<std::optional<QString>>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<std::vector<double>>("lineAmounts");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("needsChoice");
        QTest::addColumn<int>("offers");
        const std::optional<ManualDiscount> noDiscount;
        const std::optional<std::int64_t> noId;
        const std::optional<QString> manual = u"manual"_s;
        const std::optional<QString> campaign = u"campaign"_s;
        const std::optional<QString> none;
        // On a bill of 1000 campaign 1 is worth 100 and campaign 2 is worth 50, which lets the
        // result tell which one was taken.
        const std::vector<Campaign> tenOff{offOf(1, u"percent"_s, 10)};
        const std::vector<Campaign> two{offOf(1, u"percent"_s, 10), offOf(2, u"amount"_s, 50)};

        // 10% of 1000 is 100, shared 400:600 as 40 and 60. The campaign is worth the same 100, so
        // kind is what shows that the cashier's discount won.
        QTest::newRow("manual 10% beats a campaign, which is still listed")
            << tenOff << 100.0 << std::vector{400.0, 600.0} << std::optional(percentOff(10)) << noId << false
            << manual << 100.0 << std::vector{40.0, 60.0} << 10.0 << false << 1;
        // The cut to 1000 makes this 100% of the bill, which the cap of 100 still allows; with a
        // lower cap the same discount is refused, as refusedAboveTheCap shows.
        QTest::newRow("manual 1500 on 1000 is cut to the bill")
            << tenOff << 100.0 << std::vector{400.0, 600.0} << std::optional(amountOff(1500)) << noId << false
            << manual << 1000.0 << std::vector{400.0, 600.0} << 100.0 << false << 1;
        // 15% of 99.99 is 14.9985 → 15.00, 15.0015% of the bill; the typed 15 is what the cap sees.
        QTest::newRow("a percent exactly at the cap")
            << std::vector<Campaign>{} << 15.0 << std::vector{99.99} << std::optional(percentOff(15)) << noId
            << false << manual << 15.0 << std::vector{15.0} << 15.0015 << false << 0;
        // A discount of 0 counts as none given. Otherwise it would hold back the campaign's 100
        // and leave the customer with nothing.
        QTest::newRow("a manual discount of 0 leaves the campaign")
            << tenOff << 100.0 << std::vector{1000.0} << std::optional(amountOff(0)) << noId << false
            << campaign << 100.0 << std::vector{100.0} << 10.0 << false << 1;
        // 20% of 1000 is 200, 20% of the bill; the cap of 15 cuts it to 150.
        QTest::newRow("a campaign is cut to the cap")
            << std::vector{offOf(1, u"percent"_s, 20)} << 15.0 << std::vector{1000.0} << noDiscount << noId
            << false << campaign << 150.0 << std::vector{150.0} << 15.0 << false << 1;
        // 25% of 1000 would be 250; the campaign's own limit makes it 200. The shares are 200 ×
        // 600/1000 = 120 and 80, and the percent reported is that of the final amount, 20.
        Campaign capped = offOf(1, u"percent"_s, 25);
        capped.maxDiscountAmount = 200;
        QTest::newRow("25% held to the campaign's 200")
            << std::vector{capped} << 100.0 << std::vector{600.0, 400.0} << noDiscount << noId << false
            << campaign << 200.0 << std::vector{120.0, 80.0} << 20.0 << false << 1;
        // Only product 1 qualifies: 300 off its 250 is 250, which is 25% of the bill of 1000.
        QTest::newRow("an amount above its lines")
            << std::vector{offOf(1, u"amount"_s, 300, {1})} << 100.0 << std::vector{250.0, 750.0}
            << noDiscount << noId << false << campaign << 250.0 << std::vector{250.0, 0.0} << 25.0 << false
            << 1;
        // A single offer applies by itself, but two do not: nothing is taken off until one is
        // chosen, even though the first is worth more.
        QTest::newRow("two offers ask for a choice")
            << two << 100.0 << std::vector{1000.0} << noDiscount << noId << false << none << 0.0
            << std::vector{0.0} << 0.0 << true << 2;
        // Declining settles the question, so needsChoice is false, while both offers stay listed.
        QTest::newRow("two offers declined") << two << 100.0 << std::vector{1000.0} << noDiscount << noId
                                             << true << none << 0.0 << std::vector{0.0} << 0.0 << false << 2;
        // Campaign 2 takes a flat 50, which is 5% of 1000. The choice holds although campaign 1
        // would give 100.
        QTest::newRow("the chosen of two")
            << two << 100.0 << std::vector{1000.0} << noDiscount << std::optional<std::int64_t>(2) << false
            << campaign << 50.0 << std::vector{50.0} << 5.0 << false << 2;
        // No offer has the id 9, so the old choice is dropped and the question asked again; the
        // engine does not pick one of the two in its place.
        QTest::newRow("a chosen campaign that no longer applies")
            << two << 100.0 << std::vector{1000.0} << noDiscount << std::optional<std::int64_t>(9) << false
            << none << 0.0 << std::vector{0.0} << 0.0 << true << 2;
        // The same cart without noOffer would get 100 off by itself, so declining has to work for
        // a single offer too.
        QTest::newRow("one offer declined") << tenOff << 100.0 << std::vector{1000.0} << noDiscount << noId
                                            << true << none << 0.0 << std::vector{0.0} << 0.0 << false << 1;
        // Both campaigns cover all products, yet without lines there is nothing to take money off:
        // no offers, and so no choice to make.
        QTest::newRow("an empty cart has no offers")
            << two << 100.0 << std::vector<double>{} << noDiscount << noId << false << none << 0.0
            << std::vector<double>{} << 0.0 << false << 0;
        // The bill of 1000.00 is one cent short of the minimum, and the campaign is not even
        // listed.
        Campaign minimum = offOf(1, u"percent"_s, 10);
        minimum.minOrderValue = 1000.01;
        QTest::newRow("below the minimum order")
            << std::vector{minimum} << 100.0 << std::vector{1000.0} << noDiscount << noId << false << none
            << 0.0 << std::vector{0.0} << 0.0 << false << 0;
        // moneyOff resolves each row for branch 9, so a campaign tied to branch 4 must not appear
        // among the offers.
        Campaign elsewhere = offOf(1, u"percent"_s, 10);
        elsewhere.branchId = 4;
        QTest::newRow("a campaign of another branch")
            << std::vector{elsewhere} << 100.0 << std::vector{1000.0} << noDiscount << noId << false << none
            << 0.0 << std::vector{0.0} << 0.0 << false << 0;
    }
    void moneyOff() {
        QFETCH(std::vector<Campaign>, campaigns);
        QFETCH(double, cap);
        QFETCH(std::vector<double>, lines);
        QFETCH(std::optional<ManualDiscount>, discount);
        QFETCH(std::optional<std::int64_t>, campaignId);
        QFETCH(bool, noOffer);
        QFETCH(std::optional<QString>, kind);
        QFETCH(double, amount);
        QFETCH(std::vector<double>, lineAmounts);
        QFETCH(double, percent);
        QFETCH(bool, needsChoice);
        QFETCH(int, offers);

        // The cap is the engine's second argument and counts in percent of the bill, not in money.
        const DiscountEngine engine(campaigns, cap);
        const DiscountResult result = engine.resolve({.branchId = 9,
                                                      .campaignId = campaignId,
                                                      .lines = linesOf(lines),
                                                      .discount = discount,
                                                      .noOffer = noOffer,
                                                      .orderType = u"takeaway"_s});
        QCOMPARE(result.kind, kind);
        COMPARE_EXACT(result.amount, amount);
        compareAmounts(result.lineAmounts, lineAmounts);
        COMPARE_EXACT(result.percent, percent);
        QCOMPARE(result.needsChoice, needsChoice);
        QCOMPARE(int(result.offers.size()), offers);
        // A manual discount has no name to show, unlike a campaign or a free-of-charge order,
        // whose label is checked in other slots.
        if (kind == u"manual") QCOMPARE(result.label, std::nullopt);
        // Money off comes without a gift or a waived delivery, whichever row is run.
        QVERIFY(!result.freeGift && !result.deliveryWaived);
    }

    void refusedAboveTheCap_data() {
        QTest::addColumn<ManualDiscount>("discount");
        QTest::addColumn<double>("cap");
        QTest::addColumn<QString>("message");
        // The bill is 1000, so the discount is above 50% whether 1500 is taken as typed or cut to
        // the bill first.
        QTest::newRow("1500 on 1000 with a cap of 50")
            << amountOff(1500) << 50.0 << u"This company caps discounts at 50%."_s;
        // Even 0.0001 of a percent above the cap is refused. The message shows the cap without
        // needless zeros: 50% above, 12.5% here.
        QTest::newRow("a hair above a cap with decimals")
            << percentOff(12.5001) << 12.5 << u"This company caps discounts at 12.5%."_s;
    }
    void refusedAboveTheCap() {
        QFETCH(ManualDiscount, discount);
        QFETCH(double, cap);
        QFETCH(QString, message);
        const DiscountEngine engine({}, cap);
        try {
            engine.resolve({.lines = linesOf({400, 600}), .discount = discount});
            // Reached only when resolve did not throw. Without this line a discount that was
            // wrongly accepted would pass unnoticed.
            QFAIL("the discount was taken");
        } catch (const DiscountRefused &refused) {
            QCOMPARE(refused.message(), message);
        }
        // Free of charge is no cashier's discount: the cap does not judge it.
        const DiscountResult foc =
            engine.resolve({.isFoc = true, .lines = linesOf({400, 600}), .discount = discount});
        QCOMPARE(foc.kind, u"foc"_s);
    }

    // Free of charge takes the whole bill of 1000, each line in full, and does not use the 5% of
    // the discount passed along. Only the reason of that discount is carried into the result.
    void freeOfCharge() {
        const DiscountEngine engine({offOf(1, u"percent"_s, 10)});
        ManualDiscount staff = percentOff(5);
        staff.reason = u"Staff meal"_s;
        const DiscountResult result =
            engine.resolve({.isFoc = true, .lines = linesOf({400, 600}), .discount = staff});
        QCOMPARE(result.kind, u"foc"_s);
        QCOMPARE(result.label, u"Free of charge"_s);
        QCOMPARE(result.reason, u"Staff meal"_s);
        COMPARE_EXACT(result.amount, 1000.0);
        compareAmounts(result.lineAmounts, {400.0, 600.0});
        COMPARE_EXACT(result.percent, 100.0);
        // The 10% campaign would qualify for this cart, but a free order has nothing left to
        // reduce, so it is neither listed nor asked about.
        QVERIFY(result.offers.empty());
        QVERIFY(!result.needsChoice);
        // With no lines the bill is 0, and the percent must come out as 0 and not as a division by
        // zero.
        COMPARE_EXACT(engine.resolve({.isFoc = true}).percent, 0.0);
    }

    // A higher priority comes first, and equal priorities are ordered by name.
    void offersByPriorityThenName() {
        std::vector<Campaign> campaigns{offOf(1, u"percent"_s, 1), offOf(2, u"percent"_s, 1),
                                        offOf(3, u"percent"_s, 1)};
        // The names are set against the order of the ids: Zulu leads by its priority of 5 although
        // it is last in the alphabet, and Alpha precedes Bravo although it was added later.
        campaigns[0].name = u"Bravo"_s;
        campaigns[1].name = u"Zulu"_s;
        campaigns[1].priority = 5;
        campaigns[2].name = u"Alpha"_s;
        const auto offers = DiscountEngine(campaigns).offersFor({.lines = linesOf({100})}, 100);
        QCOMPARE(offers.size(), 3u);
        QCOMPARE(offers[0].campaign.name, u"Zulu"_s);
        QCOMPARE(offers[1].campaign.name, u"Alpha"_s);
        QCOMPARE(offers[2].campaign.name, u"Bravo"_s);
    }

    // A free-item campaign on product 1 alone (line 0), with the options given by count.
    void freeItem_data() {
        // buy is the number of units needed for the gift; an empty value sets no such condition.
        // The expected units are those given away, and value is units times the price of the
        // chosen option.
        QTest::addColumn<std::optional<std::int64_t>>("buy");
        QTest::addColumn<std::int64_t>("free");
        QTest::addColumn<bool>("repeats");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("optionCount");
        QTest::addColumn<std::optional<std::int64_t>>("chosen");
        QTest::addColumn<int>("units"); // 0: no offer
        QTest::addColumn<std::int64_t>("variant");
        QTest::addColumn<bool>("needsChoice");
        QTest::addColumn<double>("value");
        const std::optional<std::int64_t> two = 2;
        const std::optional<std::int64_t> none;
        // Options are variants 11, 12, 13 priced 2.50, 3.50, 4.50.
        QTest::newRow("buy 2 get 1, repeating, 5 units")
            << two << std::int64_t(1) << true << 5.0 << 1 << none << 2 << std::int64_t(11) << false << 5.0;
        // The same five units earn one gift when the reward does not repeat. In the row above they
        // hold two full pairs: 2 × 1 free units at 2.50 make 5.00, and the fifth unit earns
        // nothing.
        QTest::newRow("buy 2 get 1 once, 5 units")
            << two << std::int64_t(1) << false << 5.0 << 1 << none << 1 << std::int64_t(11) << false << 2.5;
        // One unit does not reach the two required, so the campaign is no offer at all rather than
        // an offer of zero units.
        QTest::newRow("buy 2 with 1 unit")
            << two << std::int64_t(1) << true << 1.0 << 1 << none << 0 << std::int64_t(0) << false << 0.0;
        // Until the cashier picks, the first option stands in, here variant 11 at 2.50, and
        // needsChoice stays true. With one option there is nothing to ask.
        QTest::newRow("three options, none chosen")
            << none << std::int64_t(1) << false << 1.0 << 3 << none << 1 << std::int64_t(11) << true << 2.5;
        // Two free units of variant 12 at 3.50 are worth 7.00.
        QTest::newRow("three options, the second chosen")
            << none << std::int64_t(2) << false << 1.0 << 3 << std::optional<std::int64_t>(12) << 2
            << std::int64_t(12) << false << 7.0;
        // Variant 99 is not among the options, so the result is the same as with no choice: the
        // first option, and the question open again.
        QTest::newRow("a chosen variant no longer offered")
            << none << std::int64_t(1) << false << 1.0 << 3 << std::optional<std::int64_t>(99) << 1
            << std::int64_t(11) << true << 2.5;
        // The number of free units never falls below one here, even when the campaign says 0.
        QTest::newRow("a free quantity of 0 gives one")
            << none << std::int64_t(0) << false << 1.0 << 1 << none << 1 << std::int64_t(11) << false << 2.5;
        // A gift that has no variant to give is not offered.
        QTest::newRow("no option on the menu")
            << none << std::int64_t(1) << false << 1.0 << 0 << none << 0 << std::int64_t(0) << false << 0.0;
    }
    void freeItem() {
        QFETCH(std::optional<std::int64_t>, buy);
        QFETCH(std::int64_t, free);
        QFETCH(bool, repeats);
        QFETCH(double, quantity);
        QFETCH(int, optionCount);
        QFETCH(std::optional<std::int64_t>, chosen);
        QFETCH(int, units);
        QFETCH(std::int64_t, variant);
        QFETCH(bool, needsChoice);
        QFETCH(double, value);

        // The campaign covers product 1 only. Its id, 7, is also the key under which the options
        // are passed in below.
        const Campaign gift{.id = 7,
                            .name = u"Gift"_s,
                            .scope = u"product"_s,
                            .productIds = {1},
                            .rewardType = u"free_item"_s,
                            .freeQuantity = free,
                            .buyQuantity = buy,
                            .rewardRepeats = repeats};
        std::vector<FreeOption> options;
        // Option i gets the variant 11 + i at the price 2.5 + i, so the last of three is variant
        // 13 at 4.50.
        for (int i = 0; i < optionCount; ++i)
            options.push_back({.variantId = 11 + i, .name = u"Option %1"_s.arg(i), .price = 2.5 + i});
        std::vector<CampaignLine> lines = linesOf({10, 20});
        lines[0].quantity = quantity;
        DiscountInputs in{.freeVariantId = chosen, .lines = lines};
        // A count of 0 leaves the campaign's key out of the map altogether, rather than storing an
        // empty list.
        if (optionCount > 0) in.freeOptions[7] = options;

        const DiscountResult result = DiscountEngine({gift}).resolve(in);
        // Rows without an offer end here, because the checks below read freeGift and the first
        // offer, which these rows do not have.
        if (units == 0) {
            QVERIFY(result.offers.empty());
            QCOMPARE(result.kind, std::nullopt);
            return;
        }
        QCOMPARE(result.kind, u"campaign"_s);
        QCOMPARE(result.campaignId, 7);
        QCOMPARE(result.label, u"Gift"_s);
        // A free item takes no money off the lines, so amount and shares stay 0; what it is worth
        // is kept apart, in the gift's value.
        COMPARE_EXACT(result.amount, 0.0);
        compareAmounts(result.lineAmounts, {0.0, 0.0});
        // Must stand before the lines that read through freeGift: when it is empty, the slot ends
        // here.
        QVERIFY(result.freeGift);
        QCOMPARE(result.freeGift->units, units);
        QCOMPARE(result.freeGift->variantId, variant);
        QCOMPARE(result.freeGift->needsChoice, needsChoice);
        QCOMPARE(result.freeGift->options, options);
        COMPARE_EXACT(result.freeGift->value, value);
        COMPARE_EXACT(result.offers.front().value, value);
    }

    void freeDelivery_data() {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<double>("charge");
        QTest::addColumn<std::int64_t>("product");
        QTest::addColumn<bool>("waived");
        QTest::newRow("a delivery") << u"delivery"_s << 150.0 << std::int64_t(1) << true;
        QTest::newRow("a takeaway") << u"takeaway"_s << 150.0 << std::int64_t(1) << false;
        // There is no charge to waive, so the campaign brings nothing and is not offered.
        QTest::newRow("a charge of 0") << u"delivery"_s << 0.0 << std::int64_t(1) << false;
        // The cart holds product 1 alone, while the campaign asks for product 5; a delivery with a
        // charge is not enough by itself.
        QTest::newRow("no qualifying line") << u"delivery"_s << 150.0 << std::int64_t(5) << false;
    }
    void freeDelivery() {
        QFETCH(QString, orderType);
        QFETCH(double, charge);
        QFETCH(std::int64_t, product);
        QFETCH(bool, waived);
        const Campaign delivery{.id = 3,
                                .name = u"Free ride"_s,
                                .scope = u"product"_s,
                                .productIds = {product},
                                .rewardType = u"free_delivery"_s};
        const DiscountResult result =
            DiscountEngine({delivery})
                .resolve({.deliveryCharge = charge, .lines = linesOf({100}), .orderType = orderType});
        // Where nothing is waived, deliveryWaived is empty rather than 0, and the campaign is
        // missing from the offers too.
        if (!waived) {
            QVERIFY(result.offers.empty());
            QCOMPARE(result.deliveryWaived, std::nullopt);
            return;
        }
        QCOMPARE(result.kind, u"campaign"_s);
        // The waived sum is the full charge, 150 in the row that qualifies. It is also the offer's
        // value, while amount stays 0 because the lines themselves cost the same.
        QCOMPARE(result.deliveryWaived, charge);
        COMPARE_EXACT(result.amount, 0.0);
        COMPARE_EXACT(result.offers.front().value, charge);
    }

    void rulesFromSettings_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<double>("cap");
        QTest::addColumn<double>("cashierCap");
        QTest::addColumn<bool>("discountPin");
        QTest::addColumn<bool>("focPin");
        // Without any settings the cap is 100, a cashier's own limit is 0, and both PINs are
        // required.
        QTest::newRow("empty") << QByteArray("{}") << 100.0 << 0.0 << true << true;
        QTest::newRow("numbers and false") << QByteArray(R"({"discounts.max_discount_percent": 50,
            "approvals.cashier_max_discount_percent": 10, "approvals.discount_requires_pin": false,
            "approvals.foc_requires_pin": false})")
                                           << 50.0 << 10.0 << false << false;
        // Numbers may come as text, and a leading space does no harm: " 12.5" is read as 12.5. The
        // "x" is no number and leaves the limit at 0. Both PINs stay on, since neither the text
        // "false" nor the number 0 is the boolean false.
        QTest::newRow("texts; only the boolean false turns a PIN off")
            << QByteArray(
                   R"({"discounts.max_discount_percent": " 12.5", "approvals.cashier_max_discount_percent": "x",
            "approvals.discount_requires_pin": "false", "approvals.foc_requires_pin": 0})")
            << 12.5 << 0.0 << true << true;
    }
    void rulesFromSettings() {
        QFETCH(QByteArray, settings);
        QFETCH(double, cap);
        QFETCH(double, cashierCap);
        QFETCH(bool, discountPin);
        QFETCH(bool, focPin);
        const Json json = jsonOf(settings.toStdString());
        const DiscountRules rules = DiscountRules::fromSettings(&json);
        // The values are given by position: cap, cashier's limit, PIN for discounts, PIN for free
        // of charge. Swapping the last two would still compile.
        QCOMPARE(rules, (DiscountRules{cap, cashierCap, discountPin, focPin}));
        // A null pointer, for settings that are not there, gives the default rules instead of a
        // crash.
        QCOMPARE(DiscountRules::fromSettings(nullptr), DiscountRules{});
    }

    void pinsAndRefusal() {
        const DiscountRules rules{.maxDiscountPercent = 15, .cashierMaxDiscountPercent = 10};
        // A branch manager needs no PIN even at 90%, far above the company's cap of 15. The PIN
        // rule does not look at that cap; refuse judges it separately.
        QVERIFY(!rules.needsPinForDiscount(percentOff(90), u"branch_manager"_s, 1000));
        // The limit itself is still allowed: exactly 10% passes without a PIN, and 10.01% needs
        // one.
        QVERIFY(!rules.needsPinForDiscount(percentOff(10), u"cashier"_s, 1000));
        QVERIFY(rules.needsPinForDiscount(percentOff(10.01), u"cashier"_s, 1000));
        // 10% of 99.99 rounds to 10.00, 10.001% of it: the typed 10 is within the cashier's limit.
        QVERIFY(!rules.needsPinForDiscount(percentOff(10), u"cashier"_s, 99.99));
        // A flat amount has no typed percent, so it is measured against the bill: 100.01 of 1000
        // is 10.001%, just over the cashier's 10.
        QVERIFY(rules.needsPinForDiscount(amountOff(100.01), u"cashier"_s, 1000));
        // With the setting off, the size of the discount no longer matters, and a cashier may give
        // 50% without a PIN.
        QVERIFY(!DiscountRules{.discountRequiresPin = false}.needsPinForDiscount(percentOff(50), u"cashier"_s,
                                                                                 100));

        // Free of charge has no limit to compare with: the role and the setting alone decide
        // whether a PIN is needed.
        QVERIFY(rules.needsPinForFoc(u"cashier"_s));
        QVERIFY(!rules.needsPinForFoc(u"company_owner"_s));
        QVERIFY(!DiscountRules{.focRequiresPin = false}.needsPinForFoc(u"cashier"_s));

        // As with the cashier's limit, the typed 15 is what counts: 15% of 99.99 rounds to 15.00,
        // which is 15.0015% of the bill, and is still not refused.
        QCOMPARE(rules.refuse(percentOff(15), 99.99), std::nullopt);
        // 150.01 of 1000 is 15.001%, above the cap by one cent; the answer is the message itself,
        // where an accepted discount gives an empty value.
        QCOMPARE(rules.refuse(amountOff(150.01), 1000), u"This company caps discounts at 15%."_s);
    }
};

QTEST_GUILESS_MAIN(TestDiscountEngine)
#include "tst_discount_engine.moc"
