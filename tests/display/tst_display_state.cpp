// The customer display's state: what a cart gives (idle for no lines, else its lines with their
// answers and the items total), its JSON form, and how a state from outside is read.

#include "domain/cart.h"
#include "domain/cart_shelf.h"
#include "domain/menu.h"
#include "features/display/customer_display.h"
#include "features/display/display_state.h"
#include "support/await_task.h"
#include "support/json_of.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace cart_shelf;
using Json = nlohmann::ordered_json;

namespace {
// Sets just the two menu fields that reach the display's state: the shop's name and the currency
// symbol.
Menu shopMenu() {
    Menu menu;
    menu.companyName = u"Mama Oliech"_s;
    menu.currencySymbol = u"KES"_s;
    return menu;
}

// The ordered JSON type keeps keys in the order they were added, so comparing two such texts also
// compares the order of their keys.
QString textOf(const Json &json) { return QString::fromStdString(json.dump()); }

// Label and name are the same here, so these picks do not show which of the two is used. The
// half-and-half picks further down tell them apart.
DealPick pickOf(const QString &label, std::int64_t quantity) {
    return DealPick{.dealItemId = 1, .variantId = 200, .label = label, .name = label, .quantity = quantity};
}
} // namespace

// The tests follow a state through its three steps: cartState() builds it from a cart and a menu,
// toJson() writes it, and fromJson() reads it back or refuses it with an empty optional. No window
// or socket is set up here.
class TestDisplayState : public QObject {
    Q_OBJECT
private slots:
    void aCartWithoutLinesIsIdle() {
        // What the cart carries besides lines does not count: nothing is being rung.
        const Cart cart{.discount = ManualDiscount{.type = u"percent"_s, .value = 10},
                        .customer = CartCustomer{.name = u"Wanjiru"_s}};
        // Comparing the whole state also shows that neither the discount nor the customer's name
        // leaves a trace in it.
        QCOMPARE(cartState(cart, shopMenu()),
                 (DisplayState{.phase = DisplayPhase::idle, .shop = u"Mama Oliech"_s, .symbol = u"KES"_s}));
    }

    void everyLineWithItsAnswersAndTheItemsTotal() {
        // The numbers after the product are the index of its variant and the quantity: here the
        // second size, twice.
        CartLineFields olivePizza = plain(margherita, 1, 2);
        olivePizza.modifiers = {olives, chilli};
        CartLineFields deal = plain(cola, 0, 1);
        // Each further line gets a key of its own, so the lines stay distinct within the cart.
        deal.key = u"line-2"_s;
        deal.dealPicks = {pickOf(u"Cola — Can"_s, 2), pickOf(u"Fries"_s, 1),
                          DealPick{.dealItemId = 2,
                                   .variantId = 100,
                                   .halfVariantId = 110,
                                   .halfName = u"Pepperoni"_s,
                                   .label = u"Pizza"_s,
                                   .name = u"Margherita"_s,
                                   .priceDelta = 0.333}};
        // Olives on the first half and nothing on the second, with cheese set on the whole item
        // below.
        CartLineFields halfLine = halves({{olives}, {}});
        halfLine.key = u"line-3"_s;
        halfLine.modifiers = {cheese};
        const Cart cart{.lines = {CartLine(olivePizza), CartLine(deal), CartLine(halfLine)}};

        const DisplayState state = cartState(cart, shopMenu());
        QCOMPARE(state.phase, DisplayPhase::cart);
        QCOMPARE(state.shop, u"Mama Oliech"_s);
        QCOMPARE(state.symbol, u"KES"_s);
        QCOMPARE(state.lines.size(), 3u);
        // Large with olives at 80 and hot chilli at 3: 933 each.
        QCOMPARE(state.lines[0], (DisplayLine{.name = u"Margherita — Large"_s,
                                              .quantity = 2,
                                              .amount = 1866,
                                              .answers = {u"Olives"_s, u"Hot chilli"_s}}));
        // The picks' extra price is rounded once per line: 120 + 0.33. A pick shows its count only
        // when there is more than one; a half-and-half pick names both halves.
        QCOMPARE(state.lines[1].name, u"Cola"_s);
        QCOMPARE(state.lines[1].amount, 120.33);
        // Plain picks show their label. The half-and-half pick shows its name, Margherita, and not
        // its label, Pizza.
        QCOMPARE(state.lines[1].answers,
                 (QStringList{u"2 × Cola — Can"_s, u"Fries"_s, u"½ Margherita + ½ Pepperoni"_s}));
        // Halves first, then the whole item's options.
        QStringList halfAnswers = CartLine(halfLine).halfLabels();
        // The plain half still gets a label, so there are two although only one half has an
        // option. The wording is taken from the cart line itself, which leaves this test to check
        // the order.
        QCOMPARE(halfAnswers.size(), 2);
        halfAnswers.append(u"Cheese"_s);
        QCOMPARE(state.lines[2].answers, halfAnswers);
        // Compared with the cart's own figure, so the customer and the till see the same sum.
        QCOMPARE(state.itemsTotal, cart.itemsTotal());
        // No figure is worked out before the pay sheet.
        QCOMPARE(state.discount, 0.0);
        // Zero here means not worked out yet, as these three are plain numbers and have no unset
        // form.
        QCOMPARE(state.tax, 0.0);
        QCOMPARE(state.total, 0.0);
        // These fields are optional, and the check is for presence, not value: a change of 0 would
        // count as set and fail here.
        QVERIFY(!state.paid && !state.change && !state.method && !state.orderNo && !state.primary);
    }

    void aHalfPickWithoutItsOwnNameTakesItsLabel() {
        CartLineFields deal = plain(cola, 0, 1);
        // The pick has no name, so its label stands in for the first half.
        deal.dealPicks = {DealPick{.halfVariantId = 110, .halfName = u"Pepperoni"_s, .label = u"Pizza"_s}};
        const DisplayState state = cartState(Cart{.lines = {CartLine(deal)}}, shopMenu());
        QCOMPARE(state.lines[0].answers, QStringList{u"½ Pizza + ½ Pepperoni"_s});
    }

    void aLineAmountIsRoundedToCents() {
        // 3 × 0.10 is 0.30000000000000004 in floating point.
        const auto penny = productOf(R"({"id": 30, "name": "Mint", "category_id": 2,
                                         "variants": [{"id": 300, "name": "One", "price": 0.10}]})");
        const DisplayState state = cartState(Cart{.lines = {CartLine(plain(penny, 0, 3))}}, shopMenu());
        QCOMPARE(state.lines[0].amount, 0.30);
        // QCOMPARE allows a tiny relative difference between doubles, so the line above would also
        // accept 0.30000000000000004. The JSON text gives every digit and shows that the amount
        // was really rounded.
        QCOMPARE(QString::fromStdString(state.toJson()["lines"][0]["amount"].dump()), u"0.3"_s);
    }

    void theJsonFormKeepsItsOrderAndLeavesOutWhatIsNotSet() {
        const DisplayState cart{
            .phase = DisplayPhase::cart,
            .shop = u"Mama Oliech"_s,
            .symbol = u"KES"_s,
            .lines = {DisplayLine{.name = u"Tea"_s, .quantity = 2, .amount = 80},
                      DisplayLine{.name = u"Cake"_s, .amount = 150, .answers = {u"Warm"_s}}},
            .itemsTotal = 230};
        // Compared as text, so key order and number form both count: amounts are written as 80.0,
        // not 80. A quantity of 1 and figures of zero are written out, while an empty list of
        // answers is left out.
        QCOMPARE(textOf(cart.toJson()),
                 textOf(jsonOf(R"({"phase": "cart", "shop": "Mama Oliech", "symbol": "KES",
            "lines": [{"name": "Tea", "quantity": 2, "amount": 80.0},
                      {"name": "Cake", "quantity": 1, "amount": 150.0, "answers": ["Warm"]}],
            "items_total": 230.0, "discount": 0.0, "tax": 0.0, "total": 0.0})")));
        // Reading back gives an equal state, so nothing is lost on the way and the missing answers
        // come back as an empty list.
        QCOMPARE(DisplayState::fromJson(cart.toJson()), cart);

        DisplayState paid = cart;
        paid.phase = DisplayPhase::paid;
        paid.total = 230;
        paid.paid = 500;
        paid.change = 270;
        paid.method = u"cash"_s;
        paid.orderNo = u"A-1042"_s;
        // Opaque alpha in the top byte, then red, green and blue.
        paid.primary = 0xFF0A7E5C;
        const Json json = paid.toJson();
        std::vector<std::string> keys;
        for (const auto &[key, value] : json.items())
            keys.push_back(key);
        // The optional fields come after the fixed ones and in this order, once they are set.
        QCOMPARE(keys, (std::vector<std::string>{"phase", "shop", "symbol", "lines", "items_total",
                                                 "discount", "tax", "total", "paid", "change", "method",
                                                 "order_no", "primary"}));
        // Written as an unsigned number. As a signed 32-bit value the same bits would come out as
        // -16089508.
        QCOMPARE(textOf(json.at("primary")), u"4278877788"_s);
        QCOMPARE(DisplayState::fromJson(json), paid);
    }

    // Each row gives only some fields, and the other columns hold the defaults expected for the
    // rest: idle, "Tavrilo", "Rs" and 0.
    void readingFromOutside_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("total");
        QTest::newRow("nothing at all") << u"{}"_s << u"idle"_s << u"Tavrilo"_s << u"Rs"_s << 0.0;
        // Phase names are matched by exact case. The unknown phase becomes idle, but the total
        // beside it is still read.
        QTest::newRow("a phase in another case")
            << uR"({"phase": "Paid", "total": 5})"_s << u"idle"_s << u"Tavrilo"_s << u"Rs"_s << 5.0;
        QTest::newRow("a phase that is no phase")
            << uR"({"phase": "refunded", "shop": "Java"})"_s << u"idle"_s << u"Java"_s << u"Rs"_s << 0.0;
        // A null counts as a missing field, for the list of lines as well.
        QTest::newRow("nulls take the defaults")
            << uR"({"phase": null, "shop": null, "symbol": null, "total": null, "lines": null})"_s
            << u"idle"_s << u"Tavrilo"_s << u"Rs"_s << 0.0;
        QTest::newRow("paying, whole numbers")
            << uR"({"phase": "paying", "shop": "Java", "symbol": "KES", "total": 12})"_s << u"paying"_s
            << u"Java"_s << u"KES"_s << 12.0;
        QTest::newRow("a shop given as a number is its text")
            << uR"({"phase": "cart", "shop": 42})"_s << u"cart"_s << u"42"_s << u"Rs"_s << 0.0;
    }
    void readingFromOutside() {
        QFETCH(QString, json);
        QFETCH(QString, phase);
        QFETCH(QString, shop);
        QFETCH(QString, symbol);
        QFETCH(double, total);
        const std::optional<DisplayState> state = DisplayState::fromJson(jsonOf(json.toStdString()));
        // Checked before the state is used, since reading an empty optional is undefined
        // behaviour.
        QVERIFY(state);
        QCOMPARE(displayPhaseName(state->phase), phase);
        QCOMPARE(state->shop, shop);
        QCOMPARE(state->symbol, symbol);
        QCOMPARE(state->total, total);
        QVERIFY(!state->hasLines());
        QVERIFY(!state->paid && !state->change && !state->method && !state->orderNo && !state->primary);
    }

    void aLineFromOutsideTakesItsDefaults() {
        // Numbers given where text belongs become their text: 7 is read as the name "7" and 2 as
        // the answer "2". The first line leaves out everything but its name and gets a quantity of
        // 1, no amount and no answers.
        const std::optional<DisplayState> state =
            DisplayState::fromJson(jsonOf(R"({"lines": [{"name": "Tea"}, {"name": 7, "quantity": 3,
                                                 "amount": 1.5, "answers": ["Hot", 2]}]})"));
        QVERIFY(state);
        QCOMPARE(
            state->lines,
            (std::vector<DisplayLine>{
                DisplayLine{.name = u"Tea"_s},
                DisplayLine{.name = u"7"_s, .quantity = 3, .amount = 1.5, .answers = {u"Hot"_s, u"2"_s}}}));
        QVERIFY(state->hasLines());
    }

    // One part that cannot be read refuses the whole state, so a screen is never drawn from half
    // of one. Unlike text fields, number fields are not converted: "twelve" is refused.
    void aStateThatDoesNotReadIsRefused_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("a list") << u"[1, 2]"_s;
        QTest::newRow("a text") << u"\"paid\""_s;
        QTest::newRow("lines not a list") << uR"({"lines": {"name": "Tea"}})"_s;
        // The good line in front of it does not save the state.
        QTest::newRow("a line that is no map") << uR"({"lines": [{"name": "Tea"}, "Cake"]})"_s;
        QTest::newRow("answers not a list") << uR"({"lines": [{"name": "Tea", "answers": "Hot"}]})"_s;
        QTest::newRow("a total in words") << uR"({"total": "twelve"})"_s;
        // 1e307 still fits a double, so the JSON itself parses and the refusal is about size.
        // Multiplied by 100, as when rounding to cents, it would pass the largest double, about
        // 1.8e308.
        QTest::newRow("an amount beyond any sale") << uR"({"phase": "paid", "change": 1e307})"_s;
        QTest::newRow("a colour in words") << uR"({"primary": "green"})"_s;
    }
    void aStateThatDoesNotReadIsRefused() {
        QFETCH(QString, json);
        // Every row is sound JSON, so it is fromJson() that refuses it, with an empty optional and
        // not an exception.
        QCOMPARE(DisplayState::fromJson(jsonOf(json.toStdString())), std::nullopt);
    }

    void theSenderTakesAStateAndCompletes() {
        CustomerDisplay display;
        // This test starts no display, so the task has to finish without one having answered.
        awaitTask(display.show(cartState(Cart{}, shopMenu()), Brand{}));
    }
};

QTEST_MAIN(TestDisplayState)
#include "tst_display_state.moc"
