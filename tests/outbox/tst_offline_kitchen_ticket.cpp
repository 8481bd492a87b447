/*
 * Checks how a cart becomes kitchen slips, and how a changed cart is compared with what the
 * kitchen already has. Small builders wrap settings in a bundle, make carts from lists of lines
 * and flatten carts to text. The slots then call forSale for whole documents, and the static
 * changesFor and signatureOf for differences. Settings decide whether slips come at all, whether
 * they are split by department and whether they are images, so a test that needs anything but the
 * enabled, combined ticket passes its own.
 */
#include "features/outbox/offline_kitchen_ticket.h"
#include "outbox/kitchen_shelf.h"
#include "support/fake_service.h"
#include "support/metatypes.h"

#include <QTest>

using namespace kitchen_shelf;
using namespace Qt::StringLiterals;

namespace {

// The time is the 13:07 that the combined ticket must show as 01:07 PM, with the date in a header
// field of its own. Changing a value here means changing the header expected in
// combinedTicketOfASale.
const KitchenTicketFacts facts{.cashierName = u"Ana"_s,
                               .orderNo = u"FT-240305-0007"_s,
                               .time = at(QDate(2024, 3, 5), QTime(13, 7)),
                               .terminalName = u"Front till"_s};

// The default switches tickets on, since settings without the key give no slips and tests that
// read slips[0] straight away would index an empty list. An argument replaces the default
// completely, so callers with their own settings must repeat kitchen.enabled.
OfflineKitchenTicket kitchen(Json settings = Json{{"kitchen.enabled", true}}) {
    return OfflineKitchenTicket(bundle(std::move(settings)), categories);
}

// The second list is what the kitchen has already been told. Left empty, changesFor reports the
// cart's lines as kind new; filled, it reports additions and cancellations against it.
Cart cartOf(std::vector<CartLine> lines, std::vector<CartLine> sent = {}) {
    Cart cart;
    cart.lines = std::move(lines);
    cart.sentLines = std::move(sent);
    return cart;
}

// "2x Margherita" per line of a change, for comparing changes at a glance.
QStringList linesOf(const Cart &cart) {
    QStringList out;
    // The note is added in brackets because two lines of one product can differ by it alone: the
    // "note changed" row expects 1x Margherita (no onion) in one change and 1x Margherita in the
    // other.
    for (const CartLine &line : cart.lines)
        out.append(QString::number(line.quantity()) + u"x "_s + line.product().name +
                   (line.notes() ? u" ("_s + *line.notes() + u')' : QString()));
    return out;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the
// table for the slot named before the suffix, which then runs once per row. Columns are looked up
// by name at run time, so a new column needs a QFETCH of the same name and type.
class TestOfflineKitchenTicket : public QObject {
    Q_OBJECT

private slots:
    void enabledSwitch_data() {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<bool>("tickets");
        QTest::newRow("missing") << Json::object() << false;
        // Settings that are no map must read as switched off, even when their text happens to
        // equal the key.
        QTest::newRow("no settings map") << Json("kitchen.enabled") << false;
        QTest::newRow("null") << Json{{"kitchen.enabled", nullptr}} << false;
        QTest::newRow("false") << Json{{"kitchen.enabled", false}} << false;
        QTest::newRow("0") << Json{{"kitchen.enabled", 0}} << false;
        // Text has its own rule: "0" and the empty string are off, while the other texts tried
        // here are on, the word false included. An empty list is on as well, so a plain boolean
        // read would not reproduce these rows.
        QTest::newRow("text 0") << Json{{"kitchen.enabled", "0"}} << false;
        QTest::newRow("empty text") << Json{{"kitchen.enabled", ""}} << false;
        QTest::newRow("true") << Json{{"kitchen.enabled", true}} << true;
        QTest::newRow("2") << Json{{"kitchen.enabled", 2}} << true;
        QTest::newRow("text false") << Json{{"kitchen.enabled", "false"}} << true;
        QTest::newRow("text yes") << Json{{"kitchen.enabled", "yes"}} << true;
        QTest::newRow("a list") << Json{{"kitchen.enabled", Json::array()}} << true;
    }
    void enabledSwitch() {
        QFETCH(Json, settings);
        QFETCH(bool, tickets);
        const OfflineKitchenTicket ticket(Json{{"settings", settings}}, categories);
        QCOMPARE(ticket.isEnabled(), tickets);
        // The switch is checked by its effect too: with it off, forSale returns no slips even
        // though the cart holds a cola.
        QCOMPARE(ticket.forSale(cartOf({line(cola, 0, 1)}), facts).size(), tickets ? 1 : 0);
    }

    // Tickets are enabled here, so the empty result comes from the cart having no lines and not
    // from the switch.
    void anEmptyCartMakesNoTicket() { QVERIFY(kitchen().forSale(cartOf({}), facts).isEmpty()); }

    // The whole ticket of a dine-in table, field by field.
    void combinedTicketOfASale() {
        // Three line shapes share one cart. The first has its modifiers out of group order
        // (olives, thin crust, extra cheese), so grouping has work to do: Toppings must list
        // Olives and Extra cheese together, and Crust must list Thin. The second is a
        // half-and-half with a modifier on its second half alone. The third is a deal with one
        // half-and-half pick and one pick of quantity 2.
        Cart cart =
            cartOf({line(pizza, 0, 2, {modifier(pizza, 0, 0), modifier(pizza, 1, 0), modifier(pizza, 0, 1)},
                         u"no basil"_s),
                    CartLine({.key = u"line-h"_s,
                              .product = pizza,
                              .variant = pizza->variants.at(1),
                              .quantity = 1,
                              .halfProduct = pepperoni,
                              .halfVariant = pepperoni->variants.at(0),
                              .halfModifiers = {{}, {modifier(pepperoni, 0, 0)}}}),
                    CartLine({.key = u"line-d"_s,
                              .product = meal,
                              .variant = meal->variants.at(0),
                              .quantity = 1,
                              .dealPicks = {{.dealItemId = 5,
                                             .variantId = 101,
                                             .halfVariantId = 111,
                                             .halfName = u"Pepperoni"_s,
                                             .label = u"Margherita — Large"_s,
                                             .variantName = u"Large"_s},
                                            {.dealItemId = 6,
                                             .variantId = 200,
                                             .label = u"Cola"_s,
                                             .variantName = u"Regular"_s,
                                             .quantity = 2}}})});
        cart.orderType = u"dine_in"_s;
        cart.tableNumber = u"4"_s;
        // No ticket mode is given, so all three lines go on one slip without department or
        // printer. The render setting is what turns asImage on; ticketsByDepartment leaves it out
        // and expects false.
        const auto slips =
            kitchen(Json{{"kitchen.enabled", true}, {"kitchen.render", "image"}}).forSale(cart, facts);
        QCOMPARE(slips.size(), 1);
        const KitchenTicketDocument &ticket = slips[0].document;
        QCOMPARE(slips[0].printerId, std::nullopt);
        QCOMPARE(ticket.kind, u"new"_s);
        QCOMPARE(ticket.department, std::nullopt);
        QCOMPARE(ticket.sequence, 1);
        QVERIFY(ticket.asImage);
        COMPARE_JSON(ticket.header, (Json{{"branch", "Gulberg"},
                                          {"order_no", "FT-240305-0007"},
                                          {"table_number", "4"},
                                          {"type", "Dine-in"},
                                          {"customer", nullptr},
                                          {"cashier", "Ana"},
                                          {"terminal", "Front till"},
                                          {"time", "01:07 PM"},
                                          {"date", "2024-03-05"},
                                          {"notes", nullptr}}));
        QCOMPARE(ticket.lines.size(), 3);
        COMPARE_JSON(ticket.lines[0],
                     (Json{{"quantity", 2.0},
                           {"name", "Margherita"},
                           {"variant_name", nullptr},
                           {"halves", Json::array()},
                           {"department", "Oven"},
                           {"modifiers",
                            Json::array({Json{{"group", "Toppings"}, {"options", {"Olives", "Extra cheese"}}},
                                         Json{{"group", "Crust"}, {"options", {"Thin"}}}})},
                           {"components", Json::array()},
                           {"notes", "no basil"}}));
        // A half-and-half gives up its product name: name becomes Half & Half and the two products
        // move to halves, in order. half_modifiers keeps one list per half in that same order, so
        // the empty first list has to stay, or the Jalapeno would be read as belonging to the
        // Margherita.
        COMPARE_JSON(ticket.lines[1],
                     (Json{{"quantity", 1.0},
                           {"name", "Half & Half"},
                           {"variant_name", "Large"},
                           {"halves", {"Margherita", "Pepperoni"}},
                           {"half_modifiers",
                            Json::array({Json::array(),
                                         Json::array({Json{{"group", "Heat"}, {"options", {"Jalapeno"}}}})})},
                           {"department", "Oven"},
                           {"modifiers", Json::array()},
                           {"components", Json::array()},
                           {"notes", nullptr}}));
        // A pick with a halfVariantId is named Half & Half, and its label and halfName become the
        // two halves; the other pick uses its label as its name. The variant name Regular turns
        // into null while Large is kept. The first pick sets no quantity and counts as 1.
        COMPARE_JSON(ticket.lines[2]["components"],
                     Json::array({Json{{"quantity", 1.0},
                                       {"name", "Half & Half"},
                                       {"variant_name", "Large"},
                                       {"halves", {"Margherita — Large", "Pepperoni"}},
                                       {"modifiers", Json::array()}},
                                  Json{{"quantity", 2.0},
                                       {"name", "Cola"},
                                       {"variant_name", nullptr},
                                       {"halves", Json::array()},
                                       {"modifiers", Json::array()}}}));
    }

    void modifiersOfAnUnknownGroupShareOneNamelessGroup() {
        // The modifiers carry different group ids, 99 and 98, yet must land in one entry with a
        // null group. Grouping by the raw id would print two nameless entries.
        const Modifier stray{.id = 90, .groupId = 99, .name = u"Salt"_s};
        const Modifier pepper{.id = 91, .groupId = 98, .name = u"Pepper"_s};
        const auto slips = kitchen().forSale(cartOf({line(fries, 0, 1, {stray, pepper})}), facts);
        COMPARE_JSON(slips[0].document.lines[0]["modifiers"],
                     Json::array({Json{{"group", nullptr}, {"options", {"Salt", "Pepper"}}}}));
    }

    // Bar (sort 1, by the drink's category) before Oven (sort 2), and the side with no department
    // last under "Kitchen" with no printer.
    void ticketsByDepartment() {
        const auto slips = kitchen(Json{{"kitchen.enabled", true}, {"kitchen.ticket_mode", "by_department"}})
                               .forSale(cartOf({line(pizza, 0, 1), line(fries, 0, 1), line(cola, 0, 2),
                                                line(pepperoni, 0, 1)}),
                                        facts);
        // Four lines make three slips, because pizza and pepperoni both go to the Oven although
        // they stand first and last in the cart. Within the slip they keep cart order, so
        // Pepperoni is at index 1.
        QCOMPARE(slips.size(), 3);
        const QList<std::optional<QString>> departments{
            slips[0].document.department, slips[1].document.department, slips[2].document.department};
        QCOMPARE(departments, (QList<std::optional<QString>>{u"Bar"_s, u"Oven"_s, u"Kitchen"_s}));
        QCOMPARE(slips[0].printerId, std::optional<std::int64_t>(32));
        QCOMPARE(slips[1].printerId, std::optional<std::int64_t>(31));
        QCOMPARE(slips[2].printerId, std::nullopt);
        // Sequence counts the slips of this sale from 1 in their sorted order: Bar is 1 and
        // Kitchen is 3.
        QCOMPARE(slips[0].document.sequence, 1);
        QCOMPARE(slips[2].document.sequence, 3);
        QCOMPARE(slips[1].document.lines.size(), 2);
        COMPARE_JSON(slips[1].document.lines[1]["name"], Json("Pepperoni"));
        QVERIFY(!slips[0].document.asImage);
    }

    void wallClock_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        // Hours 0 and 12 both show as 12, told apart by AM and PM, while hours from 13 on lose 12.
        // Hours are padded to two digits, so 13:07 becomes 01:07 PM.
        QTest::newRow("just after midnight") << QTime(0, 5) << u"12:05 AM"_s;
        QTest::newRow("morning") << QTime(9, 30) << u"09:30 AM"_s;
        QTest::newRow("noon") << QTime(12, 0) << u"12:00 PM"_s;
        QTest::newRow("afternoon") << QTime(13, 7) << u"01:07 PM"_s;
        QTest::newRow("last minute") << QTime(23, 59) << u"11:59 PM"_s;
    }
    void wallClock() {
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        KitchenTicketFacts moment = facts;
        moment.time = at(QDate(2024, 3, 5), time);
        const auto slips = kitchen().forSale(cartOf({line(cola, 0, 1)}), moment);
        COMPARE_JSON(slips[0].document.header["time"], Json(shown.toStdString()));
        COMPARE_JSON(slips[0].document.header["date"], Json("2024-03-05"));
    }

    void signature() {
        const Modifier three{.id = 3, .groupId = 1, .name = u"Olives"_s};
        const Modifier five{.id = 5, .groupId = 1, .name = u"Cheese"_s};
        // A signature has five parts split by bars: variant and half variant around a slash,
        // modifier ids, deal picks, note, and half modifiers. Ids are sorted, so 5 then 3 gives
        // 3,5, and the note is trimmed; the order of ticking therefore makes no new item. Unused
        // parts stay empty, which keeps the positions fixed.
        CartLine plain(
            {.product = pizza, .variant = {.id = 12}, .modifiers = {five, three}, .notes = u" no onion "_s});
        QCOMPARE(OfflineKitchenTicket::signatureOf(plain), u"12/|3,5||no onion|"_s);

        // Picks are sorted by dealItemId, so item 5 comes before 6 though it was added second.
        // 5=101/111x1 shows the default quantity, and 6=200/x2 has nothing after the slash because
        // it has no half. Half modifiers are sorted and joined by dots, with a slash between
        // halves, so an empty second half leaves 3.5/ at the end.
        CartLine rich({.product = pizza,
                       .variant = {.id = 101},
                       .dealPicks = {{.dealItemId = 6, .variantId = 200, .quantity = 2},
                                     {.dealItemId = 5, .variantId = 101, .halfVariantId = 111}},
                       .halfVariant = Variant{.id = 111},
                       .halfModifiers = {{five, three}, {}}});
        QCOMPARE(OfflineKitchenTicket::signatureOf(rich), u"101/111||5=101/111x1,6=200/x2||3.5/"_s);
    }

    void changes_data() {
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QList<int>>("now");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QList<QStringList>>("lines");
        // Quantities of burgers: [0] without a note, [1] with "no onion".
        QTest::newRow("nothing sent yet") << QList<int>{} << QList<int>{2, 0} << QStringList{u"new"_s}
                                          << QList<QStringList>{{u"2x Margherita"_s}};
        QTest::newRow("one more") << QList<int>{2, 0} << QList<int>{3, 0} << QStringList{u"addition"_s}
                                  << QList<QStringList>{{u"1x Margherita"_s}};
        QTest::newRow("one fewer") << QList<int>{2, 0} << QList<int>{1, 0} << QStringList{u"cancellation"_s}
                                   << QList<QStringList>{{u"1x Margherita"_s}};
        // Another note means another signature, so nothing is edited in place: the noted pizza is
        // added and the plain one cancelled, with the addition listed first.
        QTest::newRow("note changed")
            << QList<int>{1, 0} << QList<int>{0, 1} << QStringList{u"addition"_s, u"cancellation"_s}
            << QList<QStringList>{{u"1x Margherita (no onion)"_s}, {u"1x Margherita"_s}};
        QTest::newRow("unchanged") << QList<int>{2, 1} << QList<int>{2, 1} << QStringList{}
                                   << QList<QStringList>{};
        QTest::newRow("nothing at all")
            << QList<int>{} << QList<int>{0, 0} << QStringList{} << QList<QStringList>{};
    }
    void changes() {
        QFETCH(QList<int>, sent);
        QFETCH(QList<int>, now);
        QFETCH(QStringList, kinds);
        QFETCH(QList<QStringList>, lines);
        // The position in the list decides the note, and a quantity of 0 makes no line, so {0, 0}
        // becomes an empty cart.
        const auto linesFor = [](const QList<int> &quantities) {
            std::vector<CartLine> out;
            for (qsizetype i = 0; i < quantities.size(); ++i)
                if (quantities[i] > 0)
                    out.push_back(line(pizza, 0, quantities[i], {},
                                       i == 1 ? std::optional(u"no onion"_s) : std::nullopt));
            return out;
        };
        const auto changes = OfflineKitchenTicket::changesFor(cartOf(linesFor(now), linesFor(sent)));
        QStringList gotKinds;
        QList<QStringList> gotLines;
        for (const KitchenChange &change : changes) {
            gotKinds.append(change.kind);
            gotLines.append(linesOf(change.cart));
        }
        QCOMPARE(gotKinds, kinds);
        QCOMPARE(gotLines, lines);
    }

    // What was taken away is counted against the sent lines of the same signature only, each line
    // once, and the change's lines keep their own keys.
    void minusSpreadsOverLinesOfOneSignature() {
        // There are 1 + 2 = 3 colas now against 2 sent, so one is new. The sent 2 cover line a
        // completely and leave 1 for b, whose other 1 is reported under b's key. Comparing each
        // line with the sent 2 separately would find no addition at all.
        const CartLine a = line(cola, 0, 1);
        const CartLine b = line(cola, 0, 2);
        const CartLine sent = line(cola, 0, 2);
        const auto changes = OfflineKitchenTicket::changesFor(cartOf({a, b}, {sent}));
        QCOMPARE(changes.size(), std::size_t(1));
        QCOMPARE(changes[0].kind, u"addition"_s);
        QCOMPARE(changes[0].cart.lines.size(), std::size_t(1));
        QCOMPARE(changes[0].cart.lines[0].key(), b.key());
        QCOMPARE(changes[0].cart.lines[0].quantity(), 1);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
QTEST_MAIN(TestOfflineKitchenTicket)
#include "tst_offline_kitchen_ticket.moc"
