/*
 * Drives the real pay sheet against scripted quote answers and checks what the cashier sees, what
 * the cart holds and what is sent to the service. A screen test builds a till, rings items,
 * scripts the reply to orders/quote and only then opens the sheet, because opening it asks for the
 * first quote. Items are found by their object names, and a hidden or missing one reads as
 * "<hidden>", so absence can be an expected value in a table row. Clicks change the cart; those
 * that affect the price cause another quote, which the tests wait for before they look at the last
 * request. The two label tests skip the screen and call the label functions on a parsed answer.
 */
#include "support/metatypes.h"
// The pay sheet's sections on screen over a till on the fake service: the totals table's rows,
// their tax and discount labels and the skeleton while quoting, the offer chips (pick, decline,
// not pickable), the free item, the promo code box and its offline line, the channel, prepaid,
// credit and staff-meal notes, the dispatch choice and the fiscal question. Screenshots of the
// full sheet at 1366x768 and 500x800.

#include "features/pay_sheet/pay_sections.h"
#include "features/pay_sheet/quote_answer.h"
#include "pay_screen.h"
#include "pay_till.h"
#include "pos/in_view.h"
#include "support/json_of.h"
#include "support/wide_ids.h"

#include <QFloat16> // QCOMPARE of Json makes QMetaType look at its comparisons with qfloat16
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A quote answer of `total` with these further totals and blocks.
Json sectionsQuote(double total, const Json &totals = Json::object(), const Json &more = Json::object()) {
    // Starts from the further blocks, so they end up beside the totals inside "data". A "totals"
    // key among those blocks would be replaced by the next line; further totals belong in the
    // other parameter.
    Json data = more;
    data["totals"] = {{"items_total", total}, {"total", total}};
    // Merged last, so a caller can override the two defaults: the full sheet passes 1360 as the
    // sum and still gets a total of 1436.
    data["totals"].update(totals);
    return {{"data", data}};
}

// One offer of each reward kind the chips word differently. The ids are part of the chips' object
// names (pay.offer.7 to pay.offer.9), so tests depend on them.
const Json sectionsOffers = jsonOf(R"([
  {"id": 7, "name": "Lunch deal", "reward": "discount", "amount": 100},
  {"id": 8, "name": "Cola on us", "reward": "free_item", "worth": 120},
  {"id": 9, "name": "Friday delivery", "reward": "free_delivery"}])");

// The gift now given, variant 10, is also one of the options; variant 40 is the other one, which a
// test picks to make a real change.
const Json sectionsTwoOptionGift = jsonOf(R"({"units": 1, "variant_id": 10, "name": "Burger",
  "options": [{"variant_id": 10, "name": "Burger", "price": 500},
              {"variant_id": 40, "name": "Cola", "price": 120}]})");

// The first item under `from` of that name, shown or not.
QQuickItem *sectionsFind(QQuickItem *from, const QString &name) {
    // Walks the visual tree depth first: a child is tested before its own children, and its whole
    // branch before the next sibling. Callers that care about visibility must ask for it
    // themselves.
    for (QQuickItem *child : from->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem *found = sectionsFind(child, name)) return found;
    }
    return nullptr;
}

// The rows of the totals table in their order: label, then the amount's text.
QStringList sectionsRowsOf(PayScreen &screen) {
    QStringList rows;
    QQuickItem *table = screen.h.findVisible(u"pay.totals"_s);
    // A marker row instead of an empty list, so a missing table cannot pass for a table without
    // rows and the failure message says which it was.
    if (!table) return {u"<no table>"_s};
    for (QQuickItem *row : table->childItems()) {
        // The table may have children that are not rows, and rows that are present but hidden;
        // neither belongs in what the cashier reads.
        if (!row->isVisible() || !row->objectName().startsWith(u"pay.row."_s)) continue;
        // Drops the 8 characters of "pay.row.", leaving the key that the amount's own name,
        // pay.row-amount.<key>, ends with.
        const QString key = row->objectName().mid(8);
        // The label is read without a null check, so a visible row must contain an item named
        // total-line-label.
        rows.append(sectionsFind(row, u"total-line-label"_s)->property("text").toString() + u" | "_s +
                    screen.money(u"pay.row-amount."_s + key));
    }
    return rows;
}

// Takes a null parent too, so the result of findVisible can be passed straight in: no parent, no
// such child and a hidden child all give "<hidden>".
QString sectionsChild(QQuickItem *in, const QString &name) {
    QQuickItem *item = in ? sectionsFind(in, name) : nullptr;
    return item && item->isVisible() ? item->property("text").toString() : u"<hidden>"_s;
}

} // namespace

// Each slot builds its own till and screen, and does so again for each data row, so no cart,
// script or request count carries over from one row to the next.
class TestPaySections : public QObject {
    Q_OBJECT

private slots:
    // "totals" is merged into the answer's totals and "more" lies beside them; "rows" is the whole
    // table in order, so an extra row fails as surely as a missing one.
    void theTotalsTable_data() {
        QTest::addColumn<Json>("totals");
        QTest::addColumn<Json>("more");
        QTest::addColumn<QStringList>("rows");
        const Json noMore = Json::object();
        // With neither a promo code nor a campaign in the answer there is nothing to name, and the
        // label stays bare.
        QTest::newRow("a manual discount")
            << Json{{"discount_amount", 150}} << noMore
            << QStringList{u"GOODS | Rs 1,000.00"_s, u"DISCOUNT | -Rs 150.00"_s};
        QTest::newRow("a promo code's discount")
            << Json{{"discount_amount", 150}} << Json{{"promo", {{"applied", true}}}}
            << QStringList{u"GOODS | Rs 1,000.00"_s, u"DISCOUNT · PROMO CODE | -Rs 150.00"_s};
        // The discount block carries only the id 7; the name in the label comes from the offer
        // with that id in available_campaigns.
        QTest::newRow("an applied offer's discount")
            << Json{{"discount_amount", 100}}
            << Json{{"discount", {{"campaign_id", 7}}}, {"available_campaigns", sectionsOffers}}
            << QStringList{u"GOODS | Rs 1,000.00"_s, u"DISCOUNT · LUNCH DEAL | -Rs 100.00"_s};
        // The breakdown is a list, hence the extra braces around its single tax. Only a single tax
        // is named in the label, together with its rate.
        QTest::newRow("one tax") << Json{{"tax_amount", 160}}
                                 << Json{{"tax_breakdown",
                                          {{{"name", "Sales tax"}, {"rate", 16}, {"amount", 160}}}}}
                                 << QStringList{u"GOODS | Rs 1,000.00"_s,
                                                u"TAX · SALES TAX 16% | Rs 160.00"_s};
        // With two taxes the names are dropped and one row shows tax_amount: 160, which is 150 and
        // 10 together.
        QTest::newRow("two taxes") << Json{{"tax_amount", 160}}
                                   << Json{{"tax_breakdown",
                                            {{{"name", "Sales tax"}, {"rate", 16}, {"amount", 150}},
                                             {{"name", "Service"}, {"rate", 1}, {"amount", 10}}}}}
                                   << QStringList{u"GOODS | Rs 1,000.00"_s, u"TAX | Rs 160.00"_s};
        QTest::newRow("a delivery charge")
            << Json{{"delivery_charge", 150}} << noMore
            << QStringList{u"GOODS | Rs 1,000.00"_s, u"DELIVERY | Rs 150.00"_s};
        // The row stays although it costs nothing: its amount is zero and the waived 200 moves
        // into the label.
        QTest::newRow("a waived delivery")
            << Json{{"delivery_waived", 200}} << noMore
            << QStringList{u"GOODS | Rs 1,000.00"_s, u"DELIVERY FREE · WAS RS 200.00 | Rs 0.00"_s};
        // The paid burger gets no row. For the free ones a quantity of 1 is not written, the
        // variant "Regular" is left out, and modifiers are joined by commas. The offer's name is
        // trimmed and follows FREE, but "Free drink" stands alone without a second FREE, and a
        // blank name leaves just FREE.
        QTest::newRow("free lines") << Json::object() << jsonOf(R"({"lines": [
              {"name": "Burger", "variant_name": "Regular", "quantity": 1, "line_total": 500},
              {"name": "Coke", "variant_name": "Large", "quantity": 2, "line_total": 0,
               "free_offer": {"name": "Buy 2 get 1"}},
              {"name": "Coke", "variant_name": "Large", "quantity": 1, "line_total": 0,
               "free_offer": {"name": " Free drink "}},
              {"name": "Fries", "variant_name": "Regular", "quantity": 1.5, "line_total": 0,
               "modifiers": [{"name": "Salt"}, {"name": "Ketchup"}], "free_offer": {"name": "  "}}]})")
                                    << QStringList{u"GOODS | Rs 1,000.00"_s,
                                                   u"2 × COKE · LARGE · FREE · BUY 2 GET 1 | Rs 0.00"_s,
                                                   u"COKE · LARGE · FREE DRINK | Rs 0.00"_s,
                                                   u"1.5 × FRIES · SALT, KETCHUP · FREE | Rs 0.00"_s};
    }
    void theTotalsTable() {
        QFETCH(Json, totals);
        QFETCH(Json, more);
        QFETCH(QStringList, rows);
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        // The scripted 1000 has no link to the items rung: the table must show the service's
        // figures and not a sum made on the till.
        till.service.on("POST", u"orders/quote"_s).reply(200, sectionsQuote(1000, totals, more));
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());

        QCOMPARE(sectionsRowsOf(screen), rows);
        // The total in large figures: the symbol apart, the decimals small.
        QCOMPARE(screen.money(u"pay.total-amount"_s), u"1,000"_s);
        // The decimals are an item of their own inside the total, which is why the figure above is
        // compared without them.
        QCOMPARE(sectionsChild(screen.h.findVisible(u"pay.total-amount"_s), u"money-decimals"_s), u".00"_s);
        QML_VERIFY_CLEAN(screen.h);
    }

    // The skeleton stands in for the table, and what the quote decides waits, on the first quote
    // and on every re-quote; the foot keeps the earlier total meanwhile.
    // The labels of the totals table's tax and discount rows.
    void theTaxLabel_data() {
        // The breakdown is given as a list in each row, also with a single tax, since the number
        // of entries decides whether there is a label at all.
        QTest::addColumn<Json>("breakdown");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::newRow("a whole rate")
            << Json::array({{{"name", "VAT"}, {"rate", 16}}}) << std::optional(u"VAT 16%"_s);
        QTest::newRow("a fractional rate")
            << Json::array({{{"name", "VAT"}, {"rate", 16.5}}}) << std::optional(u"VAT 16.5%"_s);
        // The name loses its outer spaces, and a rate of 0 adds no percentage.
        QTest::newRow("rate 0") << Json::array({{{"name", " VAT "}, {"rate", 0}}}) << std::optional(u"VAT"_s);
        // A name of spaces counts as no name; the rate alone does not make a label.
        QTest::newRow("no name") << Json::array({{{"name", "  "}, {"rate", 16}}}) << std::optional<QString>();
        QTest::newRow("two taxes") << Json::array({{{"name", "VAT"}}, {{"name", "PST"}}})
                                   << std::optional<QString>();
        QTest::newRow("none") << Json::array() << std::optional<QString>();
    }
    void theTaxLabel() {
        QFETCH(Json, breakdown);
        QFETCH(std::optional<QString>, label);
        // Here the answer is handed over without the "data" wrapper that sectionsQuote adds. The
        // result is dereferenced at once, so an answer without totals must still parse into a
        // quote.
        QCOMPARE(taxLabelOf(*quoteFromAnswer(Json{{"tax_breakdown", breakdown}})), label);
    }

    void theDiscountLabel_data() {
        QTest::addColumn<Json>("data");
        QTest::addColumn<std::optional<QString>>("label");
        const Json offers = Json::array({{{"id", 5}, {"name", "Lunch"}}});
        QTest::newRow("the applied campaign's offer")
            << Json{{"available_campaigns", offers}, {"discount", {{"campaign_id", 5}}}}
            << std::optional(u"Lunch"_s);
        // Id 6 is not among the offers (only 5 is), so there is no name to show, and the label is
        // absent rather than empty.
        QTest::newRow("a campaign that names no offer")
            << Json{{"available_campaigns", offers}, {"discount", {{"campaign_id", 6}}}}
            << std::optional<QString>();
        // The promo code is named although a campaign is set as well; the campaign's id is not
        // looked at first.
        QTest::newRow("a promo code wins") << Json{{"available_campaigns", offers},
                                                   {"discount", {{"campaign_id", 6}}},
                                                   {"promo", {{"applied", true}}}}
                                           << std::optional(u"Promo code"_s);
        // Offers that are merely available put nothing on the label; one must have been applied.
        QTest::newRow("nothing applied") << Json{{"available_campaigns", offers}} << std::optional<QString>();
    }
    void theDiscountLabel() {
        QFETCH(Json, data);
        QFETCH(std::optional<QString>, label);
        QCOMPARE(discountLabelOf(*quoteFromAnswer(data)), label);
    }

    // Runs through two quotes, each held back by its own gate, so that the waiting state lasts
    // until the test has looked at it.
    void theSkeletonWhileQuoting() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // Shared between the test and the scripted reply: the reply is not delivered until the
        // test opens the gate.
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, sectionsQuote(500, Json::object(), {{"available_campaigns", sectionsOffers}}))
            .waitFor(gate);
        PayScreen screen;
        // Opened by hand and not through screen.open, after which the other tests find the quote
        // already on screen. Here the quote cannot arrive yet, because the gate is still closed.
        screen.watch.emplace(
            openPaySheet(screen.h.root(), till.registry->read(menuProvider).value(), u"Cara"_s));
        QTRY_VERIFY(screen.h.findVisible(u"pay.skeleton"_s));
        QVERIFY(!screen.h.findVisible(u"pay.totals"_s));
        QVERIFY(!screen.h.findVisible(u"pay.offers"_s));
        QVERIFY(!screen.h.findVisible(u"pay.promo-field"_s));
        // Lets the screen come to rest before the picture is taken.
        screen.settle();
        QVERIFY(!screen.h.screenshot(u"pay-sections-skeleton"_s).isEmpty());

        gate->open();
        QTRY_VERIFY(screen.h.findVisible(u"pay.totals"_s));
        QVERIFY(!screen.h.findVisible(u"pay.skeleton"_s));
        QVERIFY(screen.h.findVisible(u"pay.offers"_s));
        QVERIFY(screen.h.findVisible(u"pay.promo-field"_s));

        // The second script must be in place before the chip is clicked, because the click sends
        // the next quote. The new total, 400, differs from the first so that old and new can be
        // told apart.
        auto again = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/quote"_s).reply(200, sectionsQuote(400)).waitFor(again);
        QVERIFY(screen.click(u"pay.offer.7"_s));
        QTRY_VERIFY(screen.h.findVisible(u"pay.skeleton"_s));
        QVERIFY(!screen.h.findVisible(u"pay.totals"_s));
        QVERIFY(!screen.h.findVisible(u"pay.offers"_s));
        // The earlier 500 remains readable on the button, but it cannot be charged until the new
        // price is known.
        QCOMPARE(screen.text(u"pay.charge"_s), u"Charge Rs 500.00"_s);
        QVERIFY(!screen.enabled(u"pay.charge"_s));
        again->open();
        // Waiting for the text, not only for the skeleton to go, proves that the second answer
        // reached the button.
        QTRY_COMPARE(screen.text(u"pay.charge"_s), u"Charge Rs 400.00"_s);
        QVERIFY(screen.h.findVisible(u"pay.totals"_s));
        QML_VERIFY_CLEAN(screen.h);
    }

    // An offer id no JS number holds goes on the cart whole from its chip, never as the offer
    // beside it; a text that is no id picks nothing.
    void wideOfferIdsGoUpWhole_data() {
        // Kept as a 64-bit integer from the table to the request. A JS number is a double and
        // holds whole numbers exactly only up to 2^53: 9007199254740993, for example, becomes
        // 9007199254740992.
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideOfferIdsGoUpWhole() {
        QFETCH(qint64, id);
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        // The second offer has the id just below the first, the one that rounding could land on,
        // so a rounded id would select a real but wrong offer instead of failing visibly. The id
        // is captured by value because the handler runs later, when requests come in.
        till.service.on("POST", u"orders/quote"_s).handle([id](const ReceivedRequest &request) {
            Json more = {
                {"available_campaigns",
                 Json::array(
                     {{{"id", id}, {"name", "Lunch deal"}, {"reward", "discount"}, {"amount", 100}},
                      {{"id", id - 1}, {"name", "Cola on us"}, {"reward", "discount"}, {"amount", 50}}})}};
            // Plays the service's part: it applies the campaign the request names, and asks for a
            // choice only when the request neither names one nor refuses them all.
            if (request.json.contains("campaign_id"))
                more["discount"] = {{"campaign_id", request.json["campaign_id"]}};
            else if (!request.json.contains("no_offer"))
                more["requires_campaign_choice"] = true;
            return FakeReply::json(200, sectionsQuote(1000, Json::object(), more));
        });
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        // The name is built from the integer's own digits, so the chip is found only if the sheet
        // also wrote the id without rounding.
        const QString chip = u"pay.offer."_s + QString::number(id);
        QTRY_VERIFY(screen.h.findVisible(chip));
        // Tapped before the real pick, while the cart has no campaign, so that any text wrongly
        // read as a number would leave a trace in the cart.
        for (const QString &garbage : wide_ids::garbage)
            screen.sheet()->offers()->tapOffer(garbage);
        QCOMPARE(till.cart().cart().campaignId, std::nullopt);
        QVERIFY(screen.click(chip));
        // Waits for the new quote to be answered, so that the last request below is the one this
        // pick caused.
        QTRY_VERIFY(!screen.sheet()->quoting());
        QCOMPARE(till.cart().cart().campaignId, std::optional<std::int64_t>(id));
        QCOMPARE(till.quotes().last().json["campaign_id"], Json(id));
        QML_VERIFY_CLEAN(screen.h);
    }

    // Picking an offer, the applied chip declining every offer, and the title through it all. The
    // service applies what the cart asks for.
    void pickingAndDecliningOffers() {
        // One cart goes through all the states in turn: asked, picked, declined, picked again.
        // Each step starts from what the one before left, so the order of the blocks matters.
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.service.on("POST", u"orders/quote"_s).handle([](const ReceivedRequest &request) {
            Json more = {{"available_campaigns", jsonOf(R"([
              {"id": 7, "name": "Lunch deal", "reward": "discount", "amount": 100},
              {"id": 8, "name": "Cola on us", "reward": "free_item", "worth": 120},
              {"id": 9, "name": "Friday delivery", "reward": "free_delivery"}])")}};
            // The same three cases as a real conversation: a named campaign is applied, a refusal
            // is left alone, and silence brings the question back.
            if (request.json.contains("campaign_id"))
                more["discount"] = {{"campaign_id", request.json["campaign_id"]}};
            else if (!request.json.contains("no_offer"))
                more["requires_campaign_choice"] = true;
            return FakeReply::json(200, sectionsQuote(1000, Json::object(), more));
        });
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());

        QCOMPARE(screen.text(u"pay.offers-title"_s), u"Pick an offer"_s);
        QCOMPARE(screen.text(u"pay.offers-ask"_s),
                 u"More than one fits. Ask the customer — nothing is taken off until you pick."_s);
        // The chip uses a true minus sign, while the totals table writes a hyphen; the two texts
        // are not interchangeable. A discount shows its amount, a free item its worth, and free
        // delivery no figure.
        const QStringList values{u"−Rs 100.00"_s, u"Free · Rs 120.00"_s, u"Free delivery"_s};
        // The offers' ids 7, 8 and 9 run in step with the three texts above; a new offer needs a
        // text here and a higher bound.
        for (int i = 0; i < 3; ++i) {
            QQuickItem *chip = screen.h.findVisible(u"pay.offer.%1"_s.arg(7 + i));
            QVERIFY(chip);
            QCOMPARE(sectionsChild(chip, u"pay.offer-value"_s), values[i]);
            // With the choice still open no chip is marked, and full opacity says that each can be
            // picked.
            QVERIFY(!chip->property("checked").toBool());
            QCOMPARE(chip->opacity(), 1.0);
        }

        QVERIFY(screen.click(u"pay.offer.8"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        QCOMPARE(till.cart().cart().campaignId, std::optional<std::int64_t>(8));
        QCOMPARE(till.quotes().last().json["campaign_id"], Json(8));
        QCOMPARE(screen.text(u"pay.offers-title"_s), u"Offer"_s);
        QVERIFY(!screen.h.findVisible(u"pay.offers-ask"_s));
        QVERIFY(screen.h.findVisible(u"pay.offer.8"_s)->property("checked").toBool());
        QVERIFY(!screen.h.findVisible(u"pay.offer.7"_s)->property("checked").toBool());

        // Tapping the applied chip declines every offer.
        QVERIFY(screen.click(u"pay.offer.8"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        // Refusing is a state of its own and not just the lack of a campaign: the cart clears the
        // campaign and sets the flag, which is sent so that the service does not ask again.
        QVERIFY(till.cart().cart().noOffer);
        QVERIFY(!till.cart().cart().campaignId);
        QCOMPARE(till.quotes().last().json["no_offer"], Json(true));
        QCOMPARE(screen.text(u"pay.offers-title"_s), u"No offer"_s);
        QVERIFY(!screen.h.findVisible(u"pay.offer.8"_s)->property("checked").toBool());

        // Picking one again lifts the refusal.
        QVERIFY(screen.click(u"pay.offer.7"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        QVERIFY(!till.cart().cart().noOffer);
        QCOMPARE(screen.text(u"pay.offers-title"_s), u"Offer"_s);
        QML_VERIFY_CLEAN(screen.h);
    }

    // A manual discount or a free-of-charge cart: the offers are shown but cannot be picked; the
    // promo box takes nothing with a discount, and is not there, like the fiscal question, free of
    // charge.
    void offersAndPromoHeldBack_data() {
        // The two reasons share the greyed chips but differ in the rest: a discount keeps the
        // promo box and the fiscal question on screen, free of charge removes both.
        QTest::addColumn<bool>("foc");
        QTest::newRow("a manual discount") << false;
        QTest::newRow("free of charge") << true;
    }
    void offersAndPromoHeldBack() {
        QFETCH(bool, foc);
        PayTill till;
        // The fiscal question is switched on in both rows, so its absence from the free-of-charge
        // cart comes from the cart and not from the settings.
        Json fiscal = PayTill::fiscalAsked;
        fiscal["fiscal.show_ask_buttons"] = true;
        till.serveBundle(fiscal);
        till.ring(1, 2);
        // Set before the sheet opens, so that the first quote is already made for the discounted
        // or free cart.
        if (foc)
            till.cart().setFoc(u"Owner's guest"_s);
        else
            till.cart().setDiscount({.type = u"amount"_s, .value = 50});
        // The answer offers campaigns and even demands a choice; without the cart's state these
        // chips would be open for picking.
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, sectionsQuote(
                            1000, Json::object(),
                            {{"available_campaigns", sectionsOffers}, {"requires_campaign_choice", true}}));
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());

        QQuickItem *chip = screen.h.findVisible(u"pay.offer.7"_s);
        QVERIFY(chip);
        QCOMPARE(chip->opacity(), 0.5);
        // First the chip itself refuses the click, then the same tap is sent past it, straight to
        // the offers object. Both must hold, since a disabled chip alone would not protect the
        // cart from another caller.
        QVERIFY(!screen.click(u"pay.offer.7"_s));
        screen.sheet()->offers()->tapOffer(u"7"_s);
        QVERIFY(!screen.sheet()->quoting());
        QVERIFY(!till.cart().cart().campaignId);

        if (foc) {
            QVERIFY(!screen.h.findVisible(u"pay.promo-field"_s));
            QVERIFY(!screen.h.findVisible(u"pay.fiscal"_s));
        } else {
            // The box is still there but locked, and its button keeps the word "Apply" while
            // disabled, so it does not look like an applied code waiting to be cleared.
            QVERIFY(screen.h.findVisible(u"pay.promo"_s)->property("readOnly").toBool());
            QCOMPARE(screen.text(u"pay.promo-action"_s), u"Apply"_s);
            QVERIFY(!screen.enabled(u"pay.promo-action"_s));
            QVERIFY(screen.h.findVisible(u"pay.fiscal"_s));
        }
        QML_VERIFY_CLEAN(screen.h);
    }

    // A code typed (Y and N type into the box, they do not answer the fiscal question), applied
    // with Enter and with "Apply", locked while the cart holds it, and cleared.
    void thePromoCode() {
        // The fiscal question is on screen throughout, because its Y and N keys are what typing in
        // the box could collide with. The steps build on each other: apply, clear, then a code
        // that is refused.
        PayTill till;
        Json fiscal = PayTill::fiscalAsked;
        fiscal["fiscal.show_ask_buttons"] = true;
        till.serveBundle(fiscal);
        till.ring(1, 2);
        till.service.on("POST", u"orders/quote"_s).handle([](const ReceivedRequest &request) {
            // A request without a code reads as empty text and matches neither code below, so the
            // answer then has no promo block.
            const std::string code = request.json.value("promo_code", "");
            Json more = Json::object();
            // Only the exact upper-case word is accepted, so success here also shows that the
            // typed text was trimmed and raised before it was sent.
            if (code == "NAVY10") more["promo"] = {{"applied", true}};
            if (code == "OLD") more["promo"] = {{"applied", false}, {"error", "This code has expired."}};
            return FakeReply::json(200, sectionsQuote(1000, Json::object(), more));
        });
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QVERIFY(screen.h.findVisible(u"pay.promo-ticket"_s));
        QVERIFY(!screen.h.findVisible(u"pay.promo-applied"_s));

        // The leading space and the small letters are deliberate, and the word contains both N and
        // Y. The box keeps the text as typed; " navy10" becomes "NAVY10" only when it is applied.
        screen.type(u"pay.promo"_s, u" navy10"_s);
        QCOMPARE(screen.text(u"pay.promo"_s), u" navy10"_s);
        QVERIFY(!screen.sheet()->saving());
        // No sale may have been sent: a key that slipped through to the sheet would show here or
        // in the saving state.
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QVERIFY(screen.click(u"pay.promo-action"_s));
        QCOMPARE(till.cart().cart().promoCode, std::optional(u"NAVY10"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        QCOMPARE(till.quotes().last().json["promo_code"], Json("NAVY10"));
        QVERIFY(screen.h.findVisible(u"pay.promo-applied"_s));
        QVERIFY(!screen.h.findVisible(u"pay.promo-ticket"_s));
        // Border is a grouped QML property, so it is read as an object first and its colour from
        // that. The box takes the colour of the applied mark.
        QCOMPARE(screen.h.findVisible(u"pay.promo-box"_s)
                     ->property("border")
                     .value<QObject *>()
                     ->property("color"),
                 screen.h.findVisible(u"pay.promo-applied"_s)->property("color"));
        // While the cart holds the code the text is locked, so what is shown and what is priced
        // cannot drift apart; the button turns into the way out.
        QVERIFY(screen.h.findVisible(u"pay.promo"_s)->property("readOnly").toBool());
        QCOMPARE(screen.text(u"pay.promo-action"_s), u"Clear"_s);
        QVERIFY(!screen.h.findVisible(u"pay.promo-error"_s));

        QVERIFY(screen.click(u"pay.promo-action"_s));
        QVERIFY(!till.cart().cart().promoCode);
        QTRY_VERIFY(!screen.sheet()->quoting());
        // A null QString compares equal to an empty one in Qt, so this asks for an empty box.
        QCOMPARE(screen.text(u"pay.promo"_s), QString());
        // After clearing, the key is left out of the request altogether and not sent as an empty
        // text.
        QVERIFY(!till.quotes().last().json.contains("promo_code"));
        QCOMPARE(screen.text(u"pay.promo-action"_s), u"Apply"_s);
        QVERIFY(!screen.h.findVisible(u"pay.promo"_s)->property("readOnly").toBool());

        // Enter applies too; the service's refusal follows the box.
        screen.type(u"pay.promo"_s, u"old"_s);
        // Sent to the window, so it reaches whatever has the focus, which is the box just typed
        // in.
        QTest::keyClick(&screen.h.view(), Qt::Key_Return);
        QCOMPARE(till.cart().cart().promoCode, std::optional(u"OLD"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        QCOMPARE(screen.h.findVisible(u"pay.promo-error"_s)->property("message").toString(),
                 u"This code has expired."_s);
        // Enter in the box applied the code and did not save the sale.
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QML_VERIFY_CLEAN(screen.h);
    }

    // The promo code needs the service, so when the till prices the cart itself the box gives way
    // to a line saying so, while the totals remain.
    void aTillPriceTakesNoPromoCode() {
        // Selling offline is a property of the paired terminal, so it is set before the till is
        // built from it.
        Json terminal = PayTill::pairedTill;
        terminal["offline_selling"] = true;
        PayTill till(terminal);
        till.serveBundle();
        till.ring(1);
        // The request is dropped and not answered with an error: the till finds no service and
        // falls back on its own price, which quotedHere confirms.
        till.service.on("POST", u"orders/quote"_s).drop();
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QVERIFY(screen.sheet()->quotedHere());
        QVERIFY(screen.h.findVisible(u"pay.promo-offline"_s));
        QVERIFY(!screen.h.findVisible(u"pay.promo-box"_s));
        QVERIFY(screen.h.findVisible(u"pay.totals"_s));
        QML_VERIFY_CLEAN(screen.h);
    }

    // Each row starts from the same gift and changes one thing. Title, line and button are checked
    // together, since each state needs its own set of the three.
    void theFreeItem_data() {
        QTest::addColumn<Json>("more");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("button");
        // While a choice is still owed no item is named, although the answer has a current one:
        // the line is hidden and the button says "Choose".
        Json asks = {{"free_item", sectionsTwoOptionGift}};
        asks["free_item"]["requires_choice"] = true;
        QTest::newRow("a choice to make")
            << asks << u"Ask the customer: which free item?"_s << u"<hidden>"_s << u"Choose"_s;
        // The gift block says Burger but the free line says Cola, and the line wins. It also
        // brings the quantity and the modifiers, giving "2 × Cola · No ice", with "Regular" left
        // out.
        Json twoUnits = {{"free_item", sectionsTwoOptionGift}};
        twoUnits["free_item"]["units"] = 2;
        twoUnits["lines"] = jsonOf(R"([{"name": "Cola", "variant_name": "Regular", "quantity": 2,
            "line_total": 0, "modifiers": [{"name": "No ice"}], "free_offer": {"name": "Cola on us"}}])");
        QTest::newRow("two units given, with the free line")
            << twoUnits << u"Free item"_s << u"2 × Cola · No ice"_s << u"Change"_s;
        // With no free line to read from, the name comes from the gift block itself.
        QTest::newRow("given, without a free line")
            << Json{{"free_item", sectionsTwoOptionGift}} << u"Free item"_s << u"Burger"_s << u"Change"_s;
        // Removes the Cola, index 1, and leaves one option. With nothing to choose between, the
        // whole section stays away.
        Json single = {{"free_item", sectionsTwoOptionGift}};
        single["free_item"]["options"].erase(1);
        QTest::newRow("one option without choices")
            << single << u"<hidden>"_s << u"<hidden>"_s << u"<hidden>"_s;
    }
    void theFreeItem() {
        QFETCH(Json, more);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QString, button);
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.service.on("POST", u"orders/quote"_s).reply(200, sectionsQuote(1000, Json::object(), more));
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());

        QCOMPARE(screen.text(u"pay.free-title"_s), title);
        QCOMPARE(screen.text(u"pay.free-line"_s), line);
        QCOMPARE(screen.text(u"free-choose"_s), button);
        QML_VERIFY_CLEAN(screen.h);
    }

    // "Choose" opens the free item sheet over the pay sheet; the choice goes to the cart and is
    // quoted; closing the sheet without one changes nothing.
    void choosingTheFreeItem() {
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        // The same answer is given to every quote, so the choice stays marked as owed; success is
        // therefore read from the cart and the request, not from the section.
        Json more = {{"free_item", sectionsTwoOptionGift}};
        more["free_item"]["requires_choice"] = true;
        till.service.on("POST", u"orders/quote"_s).reply(200, sectionsQuote(1000, Json::object(), more));
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());

        // The count so far is the base line for both halves: unchanged after closing, one more
        // after choosing.
        const qsizetype quotes = till.quotes().size();
        QVERIFY(screen.click(u"free-choose"_s));
        QTRY_VERIFY(screen.h.findVisible(u"free-item-done"_s));
        // Looked up as a plain QObject by name, since only its close method is needed here.
        QObject *freeSheet = screen.h.view().contentItem()->findChild<QObject *>(u"free-item-sheet"_s);
        QVERIFY(freeSheet);
        QMetaObject::invokeMethod(freeSheet, "close");
        QTRY_VERIFY(!screen.h.findVisible(u"free-item-done"_s));
        // A quote that should not happen cannot be waited for, so a short pause gives a mistaken
        // one time to arrive before the count is compared.
        QTest::qWait(50);
        QCOMPARE(till.quotes().size(), quotes);
        QVERIFY(!till.cart().cart().freeVariantId);

        QVERIFY(screen.click(u"free-choose"_s));
        // The option is named after its variant id, 40, the one that differs from the current
        // gift.
        QTRY_VERIFY(screen.h.findVisible(u"free-40"_s));
        QVERIFY(screen.h.click(u"free-40"_s));
        // The button that confirms becomes enabled only after the option has been picked, so the
        // click on it has to wait.
        QTRY_VERIFY(screen.h.findVisible(u"free-item-done"_s)->isEnabled());
        QVERIFY(screen.h.click(u"free-item-done"_s));
        QTRY_COMPARE(till.cart().cart().freeVariantId, std::optional<std::int64_t>(40));
        // Exactly one more quote: the choice is priced once, when it is confirmed, and picking the
        // option costs none.
        QTRY_COMPARE(till.quotes().size(), quotes + 1);
        QCOMPARE(till.quotes().last().json["free_variant_id"], Json(40));
        QML_VERIFY_CLEAN(screen.h);
    }

    // "lines" holds the note's title and its two lines; the last is "<hidden>" where there is no
    // commission to tell of.
    void theChannelNote_data() {
        QTest::addColumn<Json>("channel");
        QTest::addColumn<QStringList>("lines");
        // A commission of 0 is treated like none at all, so the second line is absent instead of
        // reading Rs 0.00.
        QTest::newRow("settles later, no commission")
            << Json{{"channel_name", "Foodpanda"}, {"settles_later", true}, {"commission_amount", 0}}
            << QStringList{u"Foodpanda"_s,
                           u"They keep the money and settle later — nothing is taken at this counter."_s,
                           u"<hidden>"_s};
        // The commission arrives as the text "120" and is still read as a number; the payout of
        // 880 is taken as sent.
        QTest::newRow("taken here, with a commission")
            << Json{{"channel_name", "Careem"},
                    {"payment_method", "card"},
                    {"commission_amount", "120"},
                    {"payout_amount", 880}}
            << QStringList{u"Careem"_s, u"Taken here as card."_s,
                           u"Rs 120.00 commission · Rs 880.00 coming back"_s};
        // Each missing part has a fallback: a general title, the counter in place of a method, and
        // no commission line for a text that is not a number.
        QTest::newRow("nameless, no method")
            << Json{{"commission_amount", "n/a"}}
            << QStringList{u"Sales channel"_s, u"Taken here at the counter."_s, u"<hidden>"_s};
    }
    // Before its first quote a channel order only says it is being priced; then the channel's note,
    // and never a payment choice.
    void theChannelNote() {
        QFETCH(Json, channel);
        QFETCH(QStringList, lines);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // The channel is set before opening, so the sheet never starts with the ordinary payment
        // choice.
        till.cart().setChannel(5);
        // Holds the first quote back, because the waiting line exists only until it arrives.
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, sectionsQuote(500, Json::object(), {{"channel", channel}}))
            .waitFor(gate);
        PayScreen screen;
        screen.watch.emplace(
            openPaySheet(screen.h.root(), till.registry->read(menuProvider).value(), u"Cara"_s));
        QTRY_VERIFY(screen.h.findVisible(u"pay.channel-waiting"_s));
        QCOMPARE(screen.text(u"pay.channel-waiting"_s), u"Pricing this the platform’s way…"_s);
        QCOMPARE(screen.text(u"pay.heading"_s), u"How this is settled"_s);
        QVERIFY(!screen.h.findVisible(u"pay.channel-note"_s));

        gate->open();
        QTRY_VERIFY(screen.h.findVisible(u"pay.channel-note"_s));
        QVERIFY(!screen.h.findVisible(u"pay.channel-waiting"_s));
        QQuickItem *note = screen.h.findVisible(u"pay.channel-note"_s);
        // The extra parentheses are needed: the preprocessor does not see braces as grouping and
        // would split the list at its commas into several macro arguments.
        QCOMPARE(
            (QStringList{sectionsChild(note, u"pay.note-title"_s), sectionsChild(note, u"pay.note-line.0"_s),
                         sectionsChild(note, u"pay.note-line.1"_s)}),
            lines);
        // No method tiles, no split and no cash box, whether the money is taken here or later: the
        // channel has settled how it is paid.
        QVERIFY(!screen.h.findVisible(u"pay.methods"_s));
        QVERIFY(!screen.h.findVisible(u"pay.split-toggle"_s));
        QVERIFY(!screen.h.findVisible(u"pay.cash"_s));
        screen.settle();
        // The row's tag becomes part of the picture's name, with spaces turned into hyphens, so
        // the rows do not overwrite each other's pictures.
        QVERIFY(!screen.h
                     .screenshot(u"pay-sections-channel-"_s +
                                 QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
        QML_VERIFY_CLEAN(screen.h);
    }

    // Each row fills one of the two notes and expects the other to be hidden, so neither block may
    // bring up the wrong note.
    void thePrepaidAndStaffMealNotes_data() {
        QTest::addColumn<Json>("more");
        QTest::addColumn<QString>("prepaid");
        QTest::addColumn<QString>("staffMeal");
        QTest::newRow("paid online, named")
            << Json{{"external", {{"prepaid", {{"account_name", "Website wallet"}}}}}}
            << u"Paid online — Website wallet"_s << u"<hidden>"_s;
        // An empty prepaid block is enough: its presence means paid, and the account's name only
        // lengthens the title.
        QTest::newRow("paid online") << Json{{"external", {{"prepaid", Json::object()}}}} << u"Paid online"_s
                                     << u"<hidden>"_s;
        // The 500 left to pay is the total of the answer; the covered 300 is not taken off it
        // again.
        QTest::newRow("a staff meal partly covered")
            << Json{{"staff_meal", {{"covered", 300}}}} << u"<hidden>"_s
            << u"Rs 300.00 covered · Rs 500.00 to pay"_s;
        // When nothing is covered a sentence replaces the two amounts.
        QTest::newRow("a staff meal with nothing left")
            << Json{{"staff_meal", {{"covered", 0}}}} << u"<hidden>"_s
            << u"Nothing left this month — this meal is paid for in full."_s;
    }
    void thePrepaidAndStaffMealNotes() {
        QFETCH(Json, more);
        QFETCH(QString, prepaid);
        QFETCH(QString, staffMeal);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.service.on("POST", u"orders/quote"_s).reply(200, sectionsQuote(500, Json::object(), more));
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());

        // Null in the staff-meal rows, which sectionsChild turns into "<hidden>"; the checks on
        // paying are then skipped, since such a meal may still be paid for at the counter.
        QQuickItem *note = screen.h.findVisible(u"pay.prepaid"_s);
        QCOMPARE(sectionsChild(note, u"pay.note-title"_s), prepaid);
        if (note) {
            QCOMPARE(sectionsChild(note, u"pay.note-line.0"_s),
                     u"The customer paid on the website. Nothing to collect at the counter."_s);
            QVERIFY(!screen.h.findVisible(u"pay.split-toggle"_s));
            QVERIFY(!screen.h.findVisible(u"pay.cash"_s));
        }
        QCOMPARE(sectionsChild(screen.h.findVisible(u"pay.staff-meal"_s), u"pay.note-line.0"_s), staffMeal);
        QML_VERIFY_CLEAN(screen.h);
    }

    void theCreditNoteAndDispatch_data() {
        QTest::addColumn<Json>("credit");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("over");
        // A missing limit is put into words, but a missing "available" gives no line at all, as
        // there is nothing to say.
        QTest::newRow("no limit, nothing said of what is available")
            << Json{{"balance", 1500}} << QStringList{u"Owed now Rs 1,500.00"_s, u"Credit limit No ceiling"_s}
            << false;
        QTest::newRow("a limit and what is available")
            << Json{{"balance", "200"}, {"credit_limit", 5000}, {"available", 4800}}
            << QStringList{u"Owed now Rs 200.00"_s, u"Credit limit Rs 5,000.00"_s,
                           u"Still available Rs 4,800.00"_s}
            << false;
        // The warning follows the service's flag and not a sum over the figures shown: a balance
        // of 4,900 is still below the limit of 5,000, and only the sale of 500 takes it over.
        QTest::newRow("past the limit")
            << Json{{"balance", 4900}, {"credit_limit", 5000}, {"available", 100}, {"exceeds_limit", true}}
            << QStringList{u"Owed now Rs 4,900.00"_s, u"Credit limit Rs 5,000.00"_s,
                           u"Still available Rs 100.00"_s}
            << true;
        // Text that is no number counts as 0 for the balance and as no limit for the limit, a null
        // "available" is left out, and "yes" is not the boolean true, so nothing is flagged.
        QTest::newRow("numbers that are no numbers")
            << Json{{"balance", "lots"},
                    {"credit_limit", "none"},
                    {"available", Json()},
                    {"exceeds_limit", "yes"}}
            << QStringList{u"Owed now Rs 0.00"_s, u"Credit limit No ceiling"_s} << false;
    }
    // On account: the customer's position, then where the goods go, which travels with the sale
    // without a new quote.
    void theCreditNoteAndDispatch() {
        QFETCH(Json, credit);
        QFETCH(QStringList, lines);
        QFETCH(bool, over);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // The tile for credit that is clicked below depends on the cart having a customer.
        till.cart().setCustomer({.id = 12, .name = u"Ali Traders"_s});
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, sectionsQuote(500, Json::object(), {{"credit", credit}}));
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        // The first answer already carries the credit block, but the note waits until the cashier
        // picks credit.
        QVERIFY(!screen.h.findVisible(u"pay.credit"_s));
        QVERIFY(screen.click(u"pay.method.credit"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());

        QQuickItem *note = screen.h.findVisible(u"pay.credit"_s);
        QVERIFY(note);
        QStringList shown;
        // Counts upward until a number is missing, so the lines must be numbered from 0 without
        // gaps; a line after a gap would not be read.
        for (int i = 0; QQuickItem *line = sectionsFind(note, u"pay.credit-line.%1"_s.arg(i)); ++i)
            shown.append(sectionsChild(line, u"pay.credit-label"_s) + u' ' +
                         sectionsChild(line, u"pay.credit-amount"_s));
        QCOMPARE(shown, lines);
        QCOMPARE(screen.h.findVisible(u"pay.credit-over"_s) != nullptr, over);
        // The colour is compared with the note's own danger property, not with a fixed value, so a
        // change of theme does not break the test. It must match when over the limit and differ
        // otherwise.
        QCOMPARE(note->property("border").value<QObject *>()->property("color").value<QColor>() ==
                     note->property("danger").value<QColor>(),
                 over);

        // Taking the goods now is the state to begin with; the cart's dispatch flag is set only by
        // the other choice.
        QVERIFY(screen.h.findVisible(u"dispatch-now"_s)->property("checked").toBool());
        QCOMPARE(screen.text(u"dispatch-line"_s),
                 u"The shopkeeper is taking it now, so the shelf is charged as the sale is saved."_s);
        const qsizetype quotes = till.quotes().size();
        QVERIFY(screen.click(u"dispatch-van"_s));
        QVERIFY(till.cart().cart().dispatch);
        QVERIFY(screen.h.findVisible(u"dispatch-van"_s)->property("checked").toBool());
        QVERIFY(!screen.h.findVisible(u"dispatch-now"_s)->property("checked").toBool());
        QCOMPARE(screen.text(u"dispatch-line"_s),
                 u"It goes on the dispatch board, and the shelf is charged when it actually leaves."_s);
        // Gives a mistaken quote time to show up: where the goods go does not change the price.
        QTest::qWait(50);
        QCOMPARE(till.quotes().size(), quotes);
        QML_VERIFY_CLEAN(screen.h);
    }

    void theFiscalQuestion_data() {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("startsAtYes");
        // Builds settings in which the question is shown, then lays the row's own on top. The
        // order matters: it lets the "no buttons" row switch off again what was just switched on.
        const auto asked = [](Json more) {
            Json settings = PayTill::fiscalAsked;
            settings["fiscal.show_ask_buttons"] = true;
            settings.update(more);
            return settings;
        };
        // The authority's code is trimmed and raised: " fbr " is shown as FBR.
        QTest::newRow("a lower-case code")
            << asked({{"fiscal.authority", " fbr "}}) << u"Send this invoice to FBR?"_s << false;
        // The word "none" is not shown as a name; the question falls back to general words.
        QTest::newRow("none, starting at yes")
            << asked({{"fiscal.authority", "none"}, {"fiscal.ask_default_yes", true}})
            << u"Send this invoice to the tax authority?"_s << true;
        QTest::newRow("no buttons") << asked({{"fiscal.show_ask_buttons", false}}) << u"<hidden>"_s << false;
        // Written out from nothing instead of through the helper above: buttons and reporting are
        // on, but nothing asks for an answer per sale, so the question stays away.
        QTest::newRow("not asked per sale")
            << Json{{"fiscal.enabled", true}, {"fiscal.show_ask_buttons", true}} << u"<hidden>"_s << false;
    }
    // The shown answer is the shop's default until the cashier gives one, which goes to the cart
    // without a new quote.
    void theFiscalQuestion() {
        QFETCH(Json, settings);
        QFETCH(QString, title);
        QFETCH(bool, startsAtYes);
        PayTill till;
        till.serveBundle(settings);
        till.ring(1);
        till.quoteAt(500);
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QCOMPARE(screen.text(u"send-to-authority-title"_s), title);
        // With no question on screen there are no buttons to look up, and the lambda below would
        // dereference null.
        if (title == u"<hidden>"_s) return;

        // Looks the button up afresh at each call, so it reports the present state both before and
        // after the click.
        const auto chosen = [&](bool yes) {
            return screen.h.findVisible(yes ? u"send-to-authority-true"_s : u"send-to-authority-false"_s)
                ->property("checked")
                .toBool();
        };
        QCOMPARE(screen.text(u"send-to-authority-false"_s), u"No  (N)"_s);
        QCOMPARE(screen.text(u"send-to-authority-true"_s), u"Yes, send  (Y)"_s);
        QCOMPARE(chosen(true), startsAtYes);
        QCOMPARE(chosen(false), !startsAtYes);
        // Asks whether an answer is held at all, not whether it is no: an optional holding false
        // would fail here. The default is shown on the buttons but not written to the cart.
        QVERIFY(!till.cart().cart().sendToAuthority);

        const qsizetype quotes = till.quotes().size();
        // Clicks the answer that is not the default, so that both buttons have to change and the
        // cart's value cannot be mistaken for the default.
        QVERIFY(screen.click(startsAtYes ? u"send-to-authority-false"_s : u"send-to-authority-true"_s));
        QCOMPARE(till.cart().cart().sendToAuthority, std::optional(!startsAtYes));
        QCOMPARE(chosen(true), !startsAtYes);
        QCOMPARE(chosen(false), startsAtYes);
        QTest::qWait(50);
        QCOMPARE(till.quotes().size(), quotes);
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QML_VERIFY_CLEAN(screen.h);
    }

    void theFullSheet_data() {
        QTest::addColumn<QSize>("size");
        // Beside the payment choice, the totals stay in view however far the list is scrolled.
        QTest::addColumn<bool>("totalStays");
        // On the wide screen the total has to stay visible at each stop of the list; on the narrow
        // one this is not asked.
        QTest::newRow("1366x768") << QSize(1366, 768) << true;
        QTest::newRow("500x800") << QSize(500, 800) << false;
    }
    // Every section at once, looked at from the top of the list to its foot: no words cut.
    void theFullSheet() {
        QFETCH(QSize, size);
        QFETCH(bool, totalStays);
        const QString tag = u"%1x%2"_s.arg(size.width()).arg(size.height());
        PayTill till;
        Json fiscal = PayTill::fiscalAsked;
        fiscal["fiscal.show_ask_buttons"] = true;
        fiscal["fiscal.authority"] = "fbr";
        till.serveBundle(fiscal);
        till.ring(1, 2);
        till.ring(4, 3);
        till.cart().setCustomer({.id = 12, .name = u"Ali Traders"_s});
        // Brings the sections up together: an applied offer, a gift still to choose, a refused
        // code, one named tax, a partly covered meal, a customer over the limit and a free line.
        Json more = {
            {"available_campaigns", sectionsOffers},
            {"discount", {{"campaign_id", 7}}},
            {"free_item", sectionsTwoOptionGift},
            {"promo", {{"applied", false}, {"error", "This code has expired."}}},
            {"tax_breakdown", {{{"name", "Sales tax"}, {"rate", 16}, {"amount", 176}}}},
            {"staff_meal", {{"covered", 300}}},
            {"credit",
             {{"balance", 4900}, {"credit_limit", 5000}, {"available", 100}, {"exceeds_limit", true}}},
            {"lines", jsonOf(R"([{"name": "Cola", "variant_name": "Large", "quantity": 2,
                        "line_total": 0, "free_offer": {"name": "Buy 2 get 1"}}])")}};
        more["free_item"]["requires_choice"] = true;
        // The figures agree with each other: 1360 less 100 plus 176 is 1436. The waived 200 is
        // only told and changes nothing in the sum.
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, sectionsQuote(1360,
                                      {{"items_total", 1360},
                                       {"discount_amount", 100},
                                       {"tax_amount", 176},
                                       {"delivery_waived", 200},
                                       {"total", 1436}},
                                      more));
        PayScreen screen(size);
        screen.open(till.registry->read(menuProvider).value());
        // Credit has to be picked first, since the credit note and the dispatch choice come with
        // it; the van is clicked only when the quote is back.
        QVERIFY(screen.click(u"pay.method.credit"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        QVERIFY(screen.click(u"dispatch-van"_s));

        // A list of stops from top to foot. A section missing from the sheet fails by name here,
        // before any picture is taken.
        for (const QString &at : {u"pay.heading"_s, u"pay.credit"_s, u"pay.offers"_s, u"pay.fiscal"_s,
                                  u"pay.totals"_s, u"pay.staff-meal"_s}) {
            QQuickItem *item = screen.h.findVisible(at);
            QVERIFY2(item, qPrintable(at));
            screen.scrollTo(item);
            // Scrolling has to be finished first, or the picture and the check for cut words would
            // catch the list in motion.
            screen.settle();
            // Drops the 4 characters of "pay.", so the first stop at the first size is saved as
            // pay-sections-1366x768-heading.
            QVERIFY(!screen.h.screenshot(u"pay-sections-"_s + tag + u'-' + at.mid(4)).isEmpty());
            const QStringList cut = in_view::cutTexts(screen.h.view());
            QVERIFY2(cut.isEmpty(), qPrintable(at + u": "_s + cut.join(u'\n')));
            if (totalStays) QVERIFY2(in_view::whole(screen.h.findVisible(u"pay.total"_s)), qPrintable(at));
        }
        QML_VERIFY_CLEAN(screen.h);
    }
};

// A class with Q_OBJECT defined in a .cpp needs the moc output included after it, as below;
// without that its meta-object code would be missing from the build.
QTEST_MAIN(TestPaySections)
#include "tst_pay_sections.moc"
