/*
 * Checks how single cart lines and whole carts price, label, copy and count themselves. Where a
 * test has a table, its data slot builds line fields, cart changes or customers from the
 * cart_shelf fixtures or by hand, and the slot of the same name turns each row into a CartLine or
 * Cart and compares the answers. cartChanges starts each row from fullCart() and compares every
 * listed field as text before and after, so a side effect on a field the row leaves out fails too.
 * Each test builds its own values and shares no changing state, so the tests can run in any order.
 */
#include "domain/cart.h"
#include "domain/cart_fields.h"
#include "domain/cart_shelf.h"
#include "support/exact_double.h"

#include <QMap>
#include <QTest>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using namespace cart_shelf;
using cart_fields::fieldsOf;

// Test columns hold their values by Qt meta type, so the line fields and the cart changes are
// declared here. The macro has to stand outside any namespace, which is why it comes before the
// anonymous one.
Q_DECLARE_METATYPE(CartLineFields)
Q_DECLARE_METATYPE(Cart::Changes)

namespace {
using HalfIds = std::optional<std::vector<std::vector<std::int64_t>>>;

// Takes the fields by value and returns the changed copy, so a row can adjust a fixture such as
// plain(margherita, 0) without touching what other rows get. The variant is held by value in the
// fields, so a price set here stays out of the shared product.
CartLineFields with(CartLineFields fields, const std::function<void(CartLineFields &)> &change) {
    change(fields);
    return fields;
}

// A recalled dine-in order with every field set.
Cart fullCart() {
    Cart cart;
    cart.lines = {CartLine(plain(margherita, 0))};
    cart.orderType = u"dine_in"_s;
    cart.tableNumber = u"T1"_s;
    // Discount and free of charge are set together so that clearing one can be seen to leave the
    // other's own fields alone.
    cart.discount = ManualDiscount{.type = u"percent"_s, .value = 10, .reason = u"Regular"_s};
    cart.isFoc = true;
    cart.focReason = u"Spilt"_s;
    cart.approvalToken = u"tok-d"_s;
    cart.focApprovalToken = u"tok-f"_s;
    // Discount and free of charge share this one approval, so clearing either of them drops it.
    // Its action and approver differ from the approval the rows give, foc by 4, so a replaced
    // approval shows.
    cart.offlineApproval =
        OfflineApproval{.action = ApprovalAction::discount, .approverId = 3, .approvedAt = {}};
    cart.campaignId = 8;
    // Set to true so that a change giving false can be told apart from a change that gives
    // nothing.
    cart.noOffer = true;
    cart.freeVariantId = 200;
    cart.freeModifierIds = {7};
    cart.cardBin = u"123456"_s;
    cart.promoCode = u"SPRING"_s;
    cart.customer = CartCustomer{.id = 5, .name = u"Ali"_s, .phone = u"0300"_s, .address = {}};
    cart.dispatch = true;
    cart.sendToAuthority = true;
    cart.employeeId = 12;
    cart.channelId = 3;
    cart.channelRef = u"FP-1"_s;
    cart.areaId = 6;
    cart.typedDeliveryCharge = 150;
    cart.orderId = 900;
    cart.orderNo = u"A-17"_s;
    cart.sentLines = {CartLine(plain(cola, 0))};
    cart.clientUuid = u"held-uuid"_s;
    cart.parkedUuid = u"parked-uuid"_s;
    cart.linesVersion = u"v3"_s;
    // False is a third state here, not the same as unset: unset lets the order type decide about
    // further rounds, false refuses them even for dine-in.
    cart.serverTakesRounds = false;
    return cart;
}
} // namespace

// Qt Test runs the private slots as tests and pairs them by name: a slot ending in _data fills the
// table, and the slot without the ending runs once for each row. Rename both together, or the test
// loses its rows.
class TestCart : public QObject {
    Q_OBJECT
private slots:
    // The columns build on each other. The unit price is the typed price, or else the shelf price,
    // plus modifiers and upgrades, rounded to cents; the subtotal is that unit times the quantity.
    // Half options are shown on their own but are already part of the modifiers, so they must not
    // be added twice.
    void linePrices_data() {
        QTest::addColumn<CartLineFields>("line");
        QTest::addColumn<double>("shelf");
        QTest::addColumn<double>("halfOptions");
        QTest::addColumn<double>("modifiers");
        QTest::addColumn<double>("upgrades");
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("subtotal");
        QTest::newRow("modifiers at the variant's option values")
            << with(plain(margherita, 0, 2),
                    [](auto &f) {
                        // Olives at 50 and cheese at 1.25 make 51.25, so a unit is 501.25 and two
                        // are 1002.5.
                        f.modifiers = {olives, cheese};
                    })
            << 450.0 << 0.0 << 51.25 << 0.0 << 501.25 << 1002.5;
        // The same olives cost 50 on variant 100 and 80 here, so the modifier price has to be
        // looked up by the line's variant.
        QTest::newRow("olives cost more on a large")
            << with(plain(margherita, 1), [](auto &f) { f.modifiers = {olives}; }) << 850.0 << 0.0 << 80.0
            << 0.0 << 930.0 << 930.0;
        QTest::newRow("halves of 10 and 15") << with(halves(),
                                                     [](auto &f) {
                                                         // The average of 10 and 15 is 12.5, which goes up to
                                                         // a whole 13. The next row does the same with 850
                                                         // and 905: 877.5 becomes 878.
                                                         f.variant.price = 10;
                                                         f.halfVariant->price = 15;
                                                     })
                                             << 13.0 << 0.0 << 0.0 << 0.0 << 13.0 << 13.0;
        QTest::newRow("halves of 850 and 905") << halves() << 878.0 << 0.0 << 0.0 << 0.0 << 878.0 << 878.0;
        // One list is given for two halves. The missing second list counts as no options, and the
        // resulting 2.0 appears under half options and again inside the modifiers.
        QTest::newRow("first-half options only, against 0")
            << halves({{chilli}}) << 878.0 << 2.0 << 2.0 << 0.0 << 880.0 << 880.0;
        QTest::newRow("each half's options at its own variant")
            << halves({{olives}, {olives, cheese}}) << 878.0 << 81.0 << 81.0 << 0.0 << 959.0 << 959.0;
        // Cheese on the whole item counts in full beside the half options: 2 + 1.25 = 3.25. The
        // unit is 878 + 3.25 = 881.25, and two make 1762.5.
        QTest::newRow("whole-item modifiers and half options") << with(halves({{chilli}, {}}), [](auto &f) {
            f.modifiers = {cheese};
            f.quantity = 2;
        }) << 878.0 << 2.0 << 3.25 << 0.0 << 881.25 << 1762.5;
        // Each pick's price difference is multiplied by its own quantity: 3 x 1.1 + 1 x 0.35 =
        // 3.65, on top of 450.
        QTest::newRow("deal picks times their units") << with(plain(margherita, 0), [](auto &f) {
            f.dealPicks = {{.dealItemId = 1, .variantId = 200, .quantity = 3, .priceDelta = 1.1},
                           {.dealItemId = 2, .variantId = 110, .quantity = 1, .priceDelta = 0.35}};
        }) << 450.0 << 0.0 << 0.0 << 3.65 << 453.65 << 453.65;
        // The typed 5 takes the place of the shelf price in the unit, while shelfPrice() still
        // answers 450. Modifiers are charged on top: 5 + 1.25 = 6.25, and three units make 18.75.
        QTest::newRow("a typed price carries the modifiers") << with(plain(margherita, 0, 3), [](auto &f) {
            f.typedPrice = 5;
            f.modifiers = {cheese};
        }) << 450.0 << 0.0 << 1.25 << 0.0 << 6.25 << 18.75;
        // 0.125 becomes 0.13 first, and 3 x 0.13 = 0.39. Rounding the product instead would turn
        // 0.375 into 0.38, and the subtotal would no longer be the shown unit times the quantity.
        QTest::newRow("the unit is rounded before the quantity")
            << with(plain(cola, 0, 3), [](auto &f) { f.variant.price = 0.125; }) << 0.125 << 0.0 << 0.0 << 0.0
            << 0.13 << 0.39;
    }
    void linePrices() {
        QFETCH(CartLineFields, line);
        const CartLine made(line);
        QFETCH(double, shelf);
        QFETCH(double, halfOptions);
        QFETCH(double, modifiers);
        QFETCH(double, upgrades);
        QFETCH(double, unit);
        QFETCH(double, subtotal);
        // QCOMPARE accepts doubles that are nearly equal, so the prices go through COMPARE_EXACT
        // instead.
        COMPARE_EXACT(made.shelfPrice(), shelf);
        COMPARE_EXACT(made.halfOptionsEach(), halfOptions);
        COMPARE_EXACT(made.modifiersEach(), modifiers);
        COMPARE_EXACT(made.upgradesEach(), upgrades);
        COMPARE_EXACT(made.unitPrice(), unit);
        COMPARE_EXACT(made.subtotal(), subtotal);
    }

    // A typed price becomes the base price as it stands, even when it is too close to the shelf
    // price to count as an override. The limit between the two lies at half a cent.
    void typedPrices_data() {
        QTest::addColumn<double>("shelf");
        QTest::addColumn<std::optional<double>>("typed");
        QTest::addColumn<double>("base");
        QTest::addColumn<bool>("overridden");
        using Typed = std::optional<double>;
        QTest::newRow("none typed") << 10.0 << Typed() << 10.0 << false;
        QTest::newRow("the shelf price typed") << 10.0 << Typed(10) << 10.0 << false;
        QTest::newRow("0.004 above") << 10.0 << Typed(10.004) << 10.004 << false;
        QTest::newRow("0.004 below") << 10.0 << Typed(9.996) << 9.996 << false;
        // As a double 9.995 lies slightly below its decimal value, so the difference from 10 comes
        // out just over 0.005 and counts as an override.
        QTest::newRow("0.005 below") << 10.0 << Typed(9.995) << 9.995 << true;
        // As doubles 100.005 - 100 is 0.0049999..., so this one is the shelf price typed.
        QTest::newRow("100.005 on 100, just under in binary") << 100.0 << Typed(100.005) << 100.005 << false;
        QTest::newRow("a lower price") << 10.0 << Typed(8) << 8.0 << true;
        // Zero is a real typed price. A test for a non-zero value in place of a test for presence
        // would charge the full 10 here.
        QTest::newRow("given away") << 10.0 << Typed(0) << 0.0 << true;
    }
    void typedPrices() {
        QFETCH(double, shelf);
        QFETCH(std::optional<double>, typed);
        QFETCH(double, base);
        QFETCH(bool, overridden);
        const CartLine line(with(plain(cola, 0), [&](auto &f) {
            f.variant.price = shelf;
            f.typedPrice = typed;
        }));
        COMPARE_EXACT(line.basePrice(), base);
        QCOMPARE(line.isOverridden(), overridden);
    }

    void typedHalfAndHalfPriceComparesWithTheHalvesPrice() {
        // 878 is the rounded average of 850 and 905. Compared with the first half's own 850, the
        // same typed price would count as an override.
        const CartLine line(with(halves(), [](auto &f) { f.typedPrice = 878; }));
        QVERIFY(!line.isOverridden());
    }

    // A product with a single variant is titled by its name alone; with more than one, the
    // variant's name follows the dash. Halves get a common title, and the two products move into
    // the half labels, first half first.
    void titlesAndHalfLabels_data() {
        QTest::addColumn<CartLineFields>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("halfLabels");
        QTest::newRow("one variant") << plain(cola, 0) << u"Cola"_s << QStringList();
        QTest::newRow("two variants") << plain(margherita, 1) << u"Margherita — Large"_s << QStringList();
        QTest::newRow("halves") << halves() << u"Half & Half — Large"_s
                                << QStringList{u"½ Margherita"_s, u"½ Pepperoni"_s};
        QTest::newRow("first half's modifiers by display name")
            << halves({{chilli, olives}}) << u"Half & Half — Large"_s
            << QStringList{u"½ Margherita + Hot chilli, Olives"_s, u"½ Pepperoni"_s};
        QTest::newRow("second half's modifiers") << halves({{}, {olives}}) << u"Half & Half — Large"_s
                                                 << QStringList{u"½ Margherita"_s, u"½ Pepperoni + Olives"_s};
        // The second label keeps its place with no name after the sign, so callers still get two
        // labels for a line with a half variant.
        QTest::newRow("a second half without its product")
            << with(halves(), [](auto &f) { f.halfProduct = nullptr; }) << u"Half & Half — Large"_s
            << QStringList{u"½ Margherita"_s, u"½ "_s};
    }
    void titlesAndHalfLabels() {
        QFETCH(CartLineFields, line);
        const CartLine made(line);
        QTEST(made.title(), "title");
        QTEST(made.halfLabels(), "halfLabels");
    }

    // No value means that there is nothing to tell apart by half: either no second half, or halves
    // without a single modifier, whether their lists are empty or absent.
    void halfModifierIds_data() {
        QTest::addColumn<CartLineFields>("line");
        QTest::addColumn<HalfIds>("ids");
        using Ids = std::vector<std::vector<std::int64_t>>;
        QTest::newRow("no second half") << plain(margherita, 1) << HalfIds();
        QTest::newRow("halves without modifiers") << halves({{}, {}}) << HalfIds();
        QTest::newRow("halves without lists") << halves({}) << HalfIds();
        // The empty first list has to stay, because position tells the halves apart: {{}, {7}}
        // puts olives on the second half, while {{7}} would put them on the first.
        QTest::newRow("second half only") << halves({{}, {olives}}) << HalfIds(Ids{{}, {7}});
        // A single list comes back as a single list, with no empty one added, and the ids keep the
        // order of choice, 9 before 8.
        QTest::newRow("first half in its order") << halves({{chilli, cheese}}) << HalfIds(Ids{{9, 8}});
    }
    void halfModifierIds() {
        QFETCH(CartLineFields, line);
        QTEST(CartLine(line).halfModifierIds(), "ids");
    }

    void lineCopies() {
        const CartLine line(with(plain(margherita, 0, 2), [](auto &f) {
            f.notes = u"well done"_s;
            f.typedPrice = 400;
            f.modifiers = {olives};
        }));

        // Without any change given, the copy keeps the key, quantity, note and typed price.
        const CartLine kept = line.copyWith({});
        QCOMPARE(kept.key(), u"line-1"_s);
        QCOMPARE(kept.quantity(), 2);
        QCOMPARE(kept.notes(), std::optional(u"well done"_s));
        QCOMPARE(kept.typedPrice(), std::optional(400.0));

        const CartLine changed =
            line.copyWith({.key = u"line-9"_s, .quantity = 5, .notes = u"crisp"_s, .typedPrice = 420});
        QCOMPARE(changed.key(), u"line-9"_s);
        QCOMPARE(changed.quantity(), 5);
        QCOMPARE(changed.notes(), std::optional(u"crisp"_s));
        QCOMPARE(changed.typedPrice(), std::optional(420.0));
        QCOMPARE(changed.modifiers(), line.modifiers());
        // Comparing addresses shows that the copy refers to the same product object and not to an
        // equal duplicate.
        QCOMPARE(&changed.product(), &line.product());

        // A clear flag wins over a value given in the same call, so the note "crisp" and the price
        // 420 are both dropped.
        const CartLine cleared = line.copyWith(
            {.notes = u"crisp"_s, .typedPrice = 420, .clearNotes = true, .clearTypedPrice = true});
        QCOMPARE(cleared.notes(), std::nullopt);
        QCOMPARE(cleared.typedPrice(), std::nullopt);

        QCOMPARE(line.quantity(), 2); // the original is untouched
        QCOMPARE(line.notes(), std::optional(u"well done"_s));
    }

    void copiesShareTheirLines() {
        const Cart cart{.lines = {CartLine(halves({{chilli}, {olives}}))}};
        const Cart copy = cart.copyWith({.orderType = u"delivery"_s});
        // Equal values would not prove sharing, so the addresses are compared: changing the order
        // type must not duplicate the data inside the lines.
        QCOMPARE(&copy.lines.at(0).halfModifiers(), &cart.lines.at(0).halfModifiers());
        QCOMPARE(&copy.lines.at(0).product(), margherita.get());
    }

    // Each row lists every field that differs from fullCart() afterwards, including those changed
    // as a side effect. The lists must be in alphabetical order, because the test walks a QMap,
    // which is sorted by key.
    void cartChanges_data() {
        QTest::addColumn<Cart::Changes>("changes");
        QTest::addColumn<QStringList>("changed");
        const OfflineApproval focByFour{.action = ApprovalAction::foc, .approverId = 4, .approvedAt = {}};
        const ManualDiscount fivePercent{.type = u"percent"_s, .value = 5, .reason = std::nullopt};
        QTest::newRow("nothing given keeps everything") << Cart::Changes{} << QStringList();
        QTest::newRow("values replace") << Cart::Changes{.orderType = u"delivery"_s,
                                                         .tableNumber = u"T2"_s,
                                                         .noOffer = false,
                                                         .cardBin = u"654321"_s}
                                        << QStringList{u"cardBin: '654321'"_s, u"noOffer: false"_s,
                                                       u"orderType: delivery"_s, u"tableNumber: 'T2'"_s};
        // The amount changes to 5 percent but both tok-d and the offline approval stay. A caller
        // who needs a new approval has to give it or clear the old one.
        QTest::newRow("a discount alone keeps its approval token")
            << Cart::Changes{.discount = fivePercent} << QStringList{u"discount: percent 5 none"_s};
        QTest::newRow("clearing the discount drops its approvals")
            << Cart::Changes{.clearDiscount = true}
            << QStringList{u"approvalToken: none"_s, u"discount: none"_s, u"offlineApproval: none"_s};
        // The token given goes as well: tok-x does not survive the clear flag, just as the new
        // discount does not.
        QTest::newRow("clearing the discount wins over a discount given")
            << Cart::Changes{.discount = fivePercent, .approvalToken = u"tok-x"_s, .clearDiscount = true}
            << QStringList{u"approvalToken: none"_s, u"discount: none"_s, u"offlineApproval: none"_s};
        // The offline approval is the exception. Clearing drops the old one, by approver 3, but
        // one given in the same call is kept.
        QTest::newRow("clearing the discount takes the offline approval given")
            << Cart::Changes{.offlineApproval = focByFour, .clearDiscount = true}
            << QStringList{u"approvalToken: none"_s, u"discount: none"_s, u"offlineApproval: foc 4"_s};
        QTest::newRow("clearing free of charge")
            << Cart::Changes{.isFoc = true, .focReason = u"Cold"_s, .clearFoc = true}
            << QStringList{u"focApprovalToken: none"_s, u"focReason: none"_s, u"isFoc: false"_s,
                           u"offlineApproval: none"_s};
        QTest::newRow("an offline approval given replaces")
            << Cart::Changes{.offlineApproval = focByFour} << QStringList{u"offlineApproval: foc 4"_s};
        // The clear flag also beats dispatch = true, so a cart cannot come out of this call
        // dispatched but without a customer.
        QTest::newRow("clearing the customer turns dispatch off")
            << Cart::Changes{.dispatch = true, .clearCustomer = true}
            << QStringList{u"customer: none"_s, u"dispatch: false"_s};
        // The dependency runs one way: the charge goes with the area, while the next row clears
        // the charge and leaves the area.
        QTest::newRow("clearing the area drops a typed charge")
            << Cart::Changes{.clearArea = true}
            << QStringList{u"areaId: none"_s, u"typedDeliveryCharge: none"_s};
        QTest::newRow("clearing the charge keeps the area")
            << Cart::Changes{.typedDeliveryCharge = 99, .clearDeliveryCharge = true}
            << QStringList{u"typedDeliveryCharge: none"_s};
        QTest::newRow("clearing the channel drops its reference")
            << Cart::Changes{.channelId = 4, .clearChannel = true}
            << QStringList{u"channelId: none"_s, u"channelRef: none"_s};
        QTest::newRow("the other clear flags win over values")
            << Cart::Changes{.campaignId = 9,
                             .cardBin = u"654321"_s,
                             .promoCode = u"X"_s,
                             .employeeId = 2,
                             .clearCampaign = true,
                             .clearCardBin = true,
                             .clearPromoCode = true,
                             .clearEmployee = true}
            << QStringList{u"campaignId: none"_s, u"cardBin: none"_s, u"employeeId: none"_s,
                           u"promoCode: none"_s};
        // An empty list given is a value and empties the 7 held before; leaving the list out would
        // keep it. The line gets another key because fieldsOf() shows lines by their keys.
        QTest::newRow("lines and free gift modifiers replace")
            << Cart::Changes{.lines = std::vector{CartLine(plain(cola, 0)).copyWith({.key = u"line-2"_s})},
                             .freeModifierIds = std::vector<std::int64_t>{}}
            << QStringList{u"freeModifierIds: "_s, u"lines: line-2"_s};
    }
    void cartChanges() {
        QFETCH(Cart::Changes, changes);
        QFETCH(QStringList, changed);
        const Cart before = fullCart();
        const QMap<QString, QString> was = fieldsOf(before);
        const QMap<QString, QString> now = fieldsOf(before.copyWith(changes));
        QStringList differences;
        // A field is reported when its text differs from the one before, so both missing side
        // effects and unexpected ones make the lists unequal.
        for (auto field = now.cbegin(); field != now.cend(); ++field)
            if (was.value(field.key()) != field.value())
                differences.append(field.key() + u": "_s + field.value());
        QCOMPARE(differences, changed);
        QCOMPARE(fieldsOf(before), was); // the original is untouched
    }

    void emptyCart() {
        const Cart cart;
        QVERIFY(cart.isEmpty());
        QCOMPARE(cart.orderType, u"takeaway"_s);
        QCOMPARE(cart.itemCount(), 0);
        COMPARE_EXACT(cart.itemsTotal(), 0.0);
        QVERIFY(!cart.takesRounds());
    }

    void totals() {
        const Cart cart{
            .lines = {CartLine(with(plain(margherita, 0, 2), [](auto &f) { f.modifiers = {olives}; })),
                      CartLine(plain(cola, 0, 3))}};
        QCOMPARE(cart.itemCount(), 5);
        // Two margheritas with olives make 2 x (450 + 50) = 1000 and three colas at 120 make 360.
        COMPARE_EXACT(cart.itemsTotal(), 1360.0);

        const Cart cents{.lines = {CartLine(with(plain(cola, 0), [](auto &f) { f.variant.price = 0.1; })),
                                   CartLine(with(plain(cola, 0), [](auto &f) { f.variant.price = 0.2; }))}};
        // Added as doubles, 0.1 and 0.2 give 0.30000000000000004, so the sum has to be rounded to
        // reach 0.3.
        COMPARE_EXACT(cents.itemsTotal(), 0.3);

        // Lines no till could ring still count without wrapping round.
        constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
        // The first line already holds the largest value. Adding 2 stops there, and so does the
        // last line.
        const Cart huge{.lines = {CartLine(plain(cola, 0, most)), CartLine(plain(cola, 0, 2)),
                                  CartLine(plain(cola, 0, most))}};
        QCOMPARE(huge.itemCount(), most);
        // Lines with a negative quantity add nothing to the count, so the three colas in the
        // middle are what remains.
        const Cart negative{.lines = {CartLine(plain(cola, 0, -most)), CartLine(plain(cola, 0, 3)),
                                      CartLine(plain(cola, 0, -most))}};
        QCOMPARE(negative.itemCount(), 3);
    }

    // With an order id, the server's answer decides if there is one, and otherwise dine-in takes
    // rounds. Without an id, it takes a parked UUID and dine-in together.
    void takesRounds_data() {
        QTest::addColumn<std::optional<std::int64_t>>("orderId");
        QTest::addColumn<std::optional<bool>>("serverSays");
        QTest::addColumn<std::optional<QString>>("parkedUuid");
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<bool>("takes");
        using Id = std::optional<std::int64_t>;
        using Says = std::optional<bool>;
        using Parked = std::optional<QString>;
        QTest::newRow("a new dine-in order") << Id() << Says() << Parked() << u"dine_in"_s << false;
        QTest::newRow("held dine-in, nothing said") << Id(9) << Says() << Parked() << u"dine_in"_s << true;
        QTest::newRow("held takeaway, nothing said") << Id(9) << Says() << Parked() << u"takeaway"_s << false;
        QTest::newRow("held dine-in that says no")
            << Id(9) << Says(false) << Parked() << u"dine_in"_s << false;
        QTest::newRow("held takeaway that says yes")
            << Id(9) << Says(true) << Parked() << u"takeaway"_s << true;
        QTest::newRow("a parked dine-in table") << Id() << Says() << Parked(u"p"_s) << u"dine_in"_s << true;
        // There is no order id here, so the server's yes is not used and the order type alone
        // settles it for a parked cart.
        QTest::newRow("a parked takeaway") << Id() << Says(true) << Parked(u"p"_s) << u"takeaway"_s << false;
    }
    void takesRounds() {
        QFETCH(std::optional<std::int64_t>, orderId);
        QFETCH(std::optional<bool>, serverSays);
        QFETCH(std::optional<QString>, parkedUuid);
        QFETCH(QString, orderType);
        Cart cart;
        cart.orderType = orderType;
        cart.orderId = orderId;
        cart.serverTakesRounds = serverSays;
        cart.parkedUuid = parkedUuid;
        QTEST(cart.takesRounds(), "takes");
    }

    // Text is trimmed before it is judged, so blanks count as nothing, while an id alone is enough
    // to make a customer. In the JSON the name is kept even when blank; the id, phone and address
    // are left out when they hold nothing.
    void customers_data() {
        QTest::addColumn<CartCustomer>("customer");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("nothing") << CartCustomer{} << true << QByteArray(R"({"name":""})");
        QTest::newRow("blanks") << CartCustomer{.name = u" "_s, .phone = u"\t"_s, .address = u"  "_s} << true
                                << QByteArray(R"({"name":""})");
        QTest::newRow("a phone alone")
            << CartCustomer{.phone = u" 0300 "_s} << false << QByteArray(R"({"name":"","phone":"0300"})");
        QTest::newRow("an id alone") << CartCustomer{.id = 5} << false << QByteArray(R"({"id":5,"name":""})");
        QTest::newRow("everything, trimmed")
            << CartCustomer{.id = 5, .name = u" Ali "_s, .phone = u"0300"_s, .address = u" 12 Mall Rd "_s}
            << false << QByteArray(R"({"id":5,"name":"Ali","phone":"0300","address":"12 Mall Rd"})");
    }
    void customers() {
        QFETCH(CartCustomer, customer);
        QFETCH(bool, empty);
        QCOMPARE(customer.isEmpty(), empty);
        QCOMPARE(customer.isNotEmpty(), !empty);
        // The dumped text is compared, so the order of the keys, id, name, phone, address, is part
        // of what is checked.
        QTEST(QByteArray::fromStdString(customer.toJson().dump()), "json");
    }
};

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestCart)
#include "tst_cart.moc"
