/*
 * Feeds JSON answers to quoteFromAnswer() and compares the quote it gives back field by field. The
 * result is an optional: an answer whose main parts have the wrong shape gives no quote, while a
 * stray entry in a list, or an optional block of the wrong type, is passed over and the rest still
 * read. The slots go from one crowded answer, through ids at the edges of their range and answers
 * that must be refused, to nearly empty ones. Rows come from the _data slot that Qt Test runs
 * before the slot of the same name.
 */
#include "support/metatypes.h"
// The service's answer to a quote read into the till's quote: every block, the ids read whole,
// the answers that cannot be read, and the defaults of what is missing.

#include "features/pay_sheet/pay_sections.h"
#include "features/pay_sheet/quote_answer.h"
#include "support/json_of.h"
#include "support/wide_ids.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

class TestQuoteAnswer : public QObject {
    Q_OBJECT

private slots:
    void aFullAnswerIsRead() {
        const auto quote = quoteFromAnswer(jsonOf(R"({
          "totals": {"items_total": 1200, "discount_amount": "120", "tax_amount": 172.8, "total": 1252.8,
                     "delivery_charge": 0, "delivery_waived": 150},
          "tax_breakdown": [{"name": "GST", "rate": 16, "amount": 172.8}, "not an entry"],
          "available_campaigns": [{"id": 5, "name": "Lunch", "reward": "free_item", "amount": 0, "worth": 300},
                                  {"id": 6, "name": "Card Tuesday", "amount": 120}, 7],
          "requires_campaign_choice": true,
          "discount": {"campaign_id": 6},
          "promo": {"applied": "yes", "error": "This code has expired."},
          "staff_meal": {"covered": 200, "to_salary": {"allowed": true, "left": "300"}},
          "channel": {"channel_name": "Foodpanda"},
          "credit": "none",
          "external": {"prepaid": {"account_name": "Foodpanda wallet"}},
          "lines": [{"name": "Cola", "variant_name": "Regular", "quantity": 2, "line_total": 0,
                     "free_offer": {"name": "Lunch"}, "modifiers": [{"name": "Ice"}, "no"]},
                    {"name": "Burger", "variant_name": "Double", "free_offer": {}},
                    {"name": "Fries", "free_offer": true},
                    {"name": "Pie"}],
          "free_item": {"variant_id": 40, "name": "Cola", "requires_choice": true,
                        "options": [{"variant_id": 40, "name": "Cola", "price": 120}, {"name": 7}], "worth": 240},
          "card_offer": {"running": true, "card_bin": "411111"}})"));
        // QVERIFY leaves the slot when it fails, so the optional is not dereferenced below when
        // there is no quote.
        QVERIFY(quote);
        QCOMPARE(quote->itemsTotal, 1200.0);
        // The answer spells this amount as the text "120"; a text holding a number reads like the
        // number itself.
        QCOMPARE(quote->discountAmount, 120.0);
        QCOMPARE(quote->total, 1252.8);
        QCOMPARE(quote->deliveryWaived, 150.0);
        // The text "not an entry" is skipped, leaving the one real tax line; it does not spoil the
        // answer.
        QCOMPARE(quote->taxBreakdown.size(), std::size_t(1));
        // Three entries came in, but the bare 7 is no object and is dropped.
        QCOMPARE(quote->offers.size(), std::size_t(2));
        QCOMPARE(quote->offers[0],
                 (Offer{.id = 5, .name = u"Lunch"_s, .reward = u"free_item"_s, .worth = 300, .amount = 0}));
        // No worth: the amount; no reward: a discount.
        QCOMPARE(quote->offers[1], (Offer{.id = 6, .name = u"Card Tuesday"_s, .worth = 120, .amount = 120}));
        QVERIFY(quote->requiresCampaignChoice);
        QCOMPARE(quote->campaignId, std::optional<std::int64_t>(6));
        // "yes" is not the flag true, so the promo counts as not applied, although its error text
        // is still read.
        QVERIFY(!quote->promoApplied);
        QCOMPARE(quote->promoError, std::optional<QString>(u"This code has expired."_s));
        QCOMPARE(quote->staffMealCovered, std::optional<double>(200));
        QVERIFY(quote->salaryAllowed);
        QCOMPARE(quote->salaryLeft, std::optional<double>(300));
        QVERIFY(quote->channel);
        // Credit came as the text "none", which is not a block, so it is taken as absent.
        QVERIFY(!quote->credit);
        QVERIFY(quote->prepaid);
        QCOMPARE(quote->prepaidAccountName, std::optional<QString>(u"Foodpanda wallet"_s));
        // A line is free when free_offer is an object, even an empty one: Cola and Burger count,
        // while Fries with true and Pie with nothing do not.
        QCOMPARE(quote->freeLines.size(), std::size_t(2));
        QCOMPARE(quote->freeLines[0], (FreeLine{.title = u"Cola"_s,
                                                .quantity = 2,
                                                .lineTotal = 0,
                                                .offerName = u"Lunch"_s,
                                                .modifiers = {u"Ice"_s}}));
        // The variant joins the title when it is "Double" but not when it is "Regular", which is
        // why the Cola above is plain "Cola".
        QCOMPARE(quote->freeLines[1].title, u"Burger · Double"_s);
        QCOMPARE(quote->freeLines[1].quantity, 1.0);
        QVERIFY(quote->freeGift);
        // The answer gives no number of units for the free item, so this 1 is the default.
        QCOMPARE(quote->freeGift->units, 1);
        // An option without a variant id is kept, and its numeric name 7 becomes the text "7".
        QCOMPARE(quote->freeGift->options.size(), std::size_t(2));
        QCOMPARE(quote->freeGift->options[1].name, u"7"_s);
        QCOMPARE(quote->freeGift->value, 240.0);
        QVERIFY(quote->cardOfferRunning);
        QCOMPARE(quote->cardOfferBin, std::optional<QString>(u"411111"_s));
        // The label is the name of the applied offer: campaign_id 6 matches the second offer read
        // above.
        QCOMPARE(discountLabelOf(*quote), std::optional<QString>(u"Card Tuesday"_s));
    }

    // The offers', the applied offer's and the free item's ids are read whole: one past 2^53 is not
    // the offer beside it and one past any amount does not make the answer unreadable. A value that
    // is no id (a fraction, a number past the 64-bit range, a text of no digits) names nothing.
    void idsAreReadWhole_data() {
        QTest::addColumn<Json>("id");
        QTest::addColumn<std::optional<std::int64_t>>("read");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << Json(wide.id) << std::optional<std::int64_t>(wide.id);
        QTest::newRow("digits") << Json("12") << std::optional<std::int64_t>(12);
        // 6.9 must not be cut down to 6, which would name another offer.
        QTest::newRow("a fraction") << Json(6.9) << std::optional<std::int64_t>();
        // The largest 64-bit signed id is about 9.22e18, so 1e19 does not fit.
        QTest::newRow("past the range") << Json(1e19) << std::optional<std::int64_t>();
        QTest::newRow("words") << Json("six") << std::optional<std::int64_t>();
    }
    void idsAreReadWhole() {
        QFETCH(Json, id);
        QFETCH(std::optional<std::int64_t>, read);
        // The same id goes into four places at once, so one row checks that all of them read it
        // alike.
        const auto quote =
            quoteFromAnswer(Json{{"available_campaigns", Json::array({{{"id", id}, {"name", "Lunch"}}})},
                                 {"discount", {{"campaign_id", id}}},
                                 {"free_item", {{"variant_id", id}, {"options", {{{"variant_id", id}}}}}}});
        QVERIFY(quote);
        // Ids that are plain numbers fall back to 0 when unreadable, while campaignId stays empty,
        // so "no campaign" differs from an id of 0.
        QCOMPARE(quote->offers.at(0).id, read.value_or(0));
        QCOMPARE(quote->campaignId, read);
        QCOMPARE(quote->freeGift->variantId, read.value_or(0));
        QCOMPARE(quote->freeGift->options.at(0).variantId, read.value_or(0));
    }

    void whatCannotBeReadIsNoQuote_data() {
        QTest::addColumn<Json>("data");
        QTest::newRow("data is no object") << Json::array();
        QTest::newRow("totals is text") << Json{{"totals", "1000"}};
        // Text is accepted for an amount if it spells a number, as "120" does; "twelve" refuses
        // the whole answer instead of reading as 0.
        QTest::newRow("a total that spells no number") << Json{{"totals", {{"total", "twelve"}}}};
        QTest::newRow("a total that is a flag") << Json{{"totals", {{"total", true}}}};
        // These braces build the object {"name": "GST"}, not a list holding it, which is what
        // makes the breakdown unreadable.
        QTest::newRow("a breakdown that is no list") << Json{{"tax_breakdown", {{"name", "GST"}}}};
        // An entry that is no object is skipped, but an object with an amount of the wrong type
        // refuses the answer. Json::array keeps this a list of one offer, so the amount is what
        // fails.
        QTest::newRow("an offer amount that is an object")
            << Json{{"available_campaigns", Json::array({{{"id", 1}, {"amount", Json::object()}}})}};
    }
    void whatCannotBeReadIsNoQuote() {
        QFETCH(Json, data);
        QVERIFY(!quoteFromAnswer(data));
    }

    void missingPartsTakeTheirDefaults() {
        // A null total counts as missing and reads as 0, unlike a total of the wrong type. The
        // prepaid flag true is no block, so the sale is not prepaid.
        const auto quote =
            quoteFromAnswer(Json{{"totals", {{"total", nullptr}}}, {"external", {{"prepaid", true}}}});
        QVERIFY(quote);
        QCOMPARE(quote->total, 0.0);
        QVERIFY(!quote->prepaid);
        QVERIFY(!quote->freeGift);
        QVERIFY(!quote->campaignId);
        QVERIFY(!quote->salaryLeft);
        // An empty prepaid object is still a block: its presence marks the quote prepaid, and just
        // the account name is missing.
        const auto empty = quoteFromAnswer(Json{{"external", {{"prepaid", Json::object()}}}});
        QVERIFY(empty->prepaid);
        QVERIFY(!empty->prepaidAccountName);
    }
};

// The Q_OBJECT class is declared in this .cpp, so its .moc has to be included after it; without
// that the meta-object is not defined at link time.
QTEST_MAIN(TestQuoteAnswer)
#include "tst_quote_answer.moc"
