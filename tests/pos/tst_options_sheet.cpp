// The options sheet's logic against one menu of every kind: which products skip the sheet, what
// it opens on, the axes and the variant list, the modifier picking rules, halves with their own
// groups and price, deal items with defaults, picks, axes, halves and fixed items, the footer's
// message and price, and the exact line "Add" puts into the cart.

#include "core/money.h"
#include "core/stored_image_provider.h"
#include "domain/cart_controller.h"
#include "features/menu_browser/add_to_cart.h"
#include "features/menu_browser/options_sheet_controller.h"
#include "pos/options_menu.h"
#include "support/json_of.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A sheet for one product of the menu, with the cart it adds to.
struct Sheet {
    // Declared before `c` because members are built in declaration order and `c` is constructed
    // with this cart. Destruction runs the other way round, so the cart is still there while the
    // controller goes. Swapping the two lines would hand `c` a cart that is not constructed yet.
    CartController cart;
    OptionsSheetController c;

    // A `scannedId` of 0 stands for "nothing scanned" and becomes an empty optional. With
    // `withMenu` false the sheet gets a null menu while the product still comes from the options
    // menu, which is how the tests reach the sheet's behaviour without a menu.
    explicit Sheet(std::int64_t productId, std::int64_t scannedId = 0, bool withMenu = true)
        : c(OptionsSheet(options_menu::product(productId),
                         scannedId ? options_menu::variant(productId, scannedId) : std::nullopt,
                         withMenu ? options_menu::menu() : nullptr),
            cart) {}
    // The product at `at` of another menu.
    Sheet(const std::shared_ptr<const Menu> &menu, std::size_t at)
        : c(OptionsSheet({menu, &menu->products[at]}, std::nullopt, menu), cart) {}

    // Joins the row keys in display order, so one string comparison checks which sections are
    // shown, that no other is, and their order.
    QString keys() const {
        QStringList keys;
        for (const SheetRow &row : c.sheetRows())
            keys.append(row.key);
        return keys.join(u' ');
    }
    // The index found for a key serves both `rows()` and `sheetRows()`, so the two lists have to
    // stay in step. A key that is not shown gives an empty map, whose fields then read as empty
    // text or false. A check for an empty or false field therefore also holds for an absent row,
    // and it takes `keys()` or a check for a real value to prove that the row is there.
    QVariantMap row(const QString &key) const {
        const int at = c.rowIndex(key);
        return at < 0 ? QVariantMap() : c.rows().at(at).toMap();
    }
    // "Small|Large*": the chips' labels, the selected ones starred, each with its price when shown,
    // after a "+" when the sheet marks it as added.
    QString chips(const QString &key) const {
        // A negative price carries its own minus from the formatting and gets no "+", as in "Egg
        // -50.00". A chip that is not marked as priced shows its label alone, so a choice at no
        // extra cost reads "Tomato" and not "Tomato +0.00".
        QStringList shown;
        for (const QVariant &chip : row(key).value(u"chips"_s).toList()) {
            const QVariantMap map = chip.toMap();
            QString text = map[u"label"_s].toString();
            if (map[u"selected"_s].toBool()) text += u'*';
            if (map[u"priced"_s].toBool()) {
                const double price = map[u"price"_s].toDouble();
                text += u' ' + (map[u"plus"_s].toBool() ? u"+"_s : QString()) + Money::format(price, u"");
            }
            shown.append(text);
        }
        return shown.join(u'|');
    }
    // What "Add" carries after its label: nothing, "—", or the amount with the symbol.
    QString addPrice() const {
        // Two cases without an amount are kept apart: empty text when the product shows no prices
        // at all, and the dash when it does but the current answers give no price yet, as when a
        // crust is still open.
        if (!c.showsPrice()) return {};
        return c.addPriced() ? Money::format(c.addAmount(), u"Rs") : u"—"_s;
    }
    QString field(const QString &key, const char *name) const {
        return row(key).value(QString::fromLatin1(name)).toString();
    }
    // Taps the chip of that label; false when the row or the chip is not shown.
    bool tap(const QString &key, const QString &label) {
        // True means that the chip was found and tapped, not that the selection changed: a fourth
        // topping in an "up to 3" group is ignored by the sheet and still returns true here. What
        // the tap did has to be read back with `chips()` or `picks()`.
        const int at = c.rowIndex(key);
        if (at < 0) return false;
        const auto &chips = c.sheetRows()[std::size_t(at)].chips;
        for (std::size_t i = 0; i < chips.size(); ++i) {
            if (chips[i].label != label) continue;
            // Returns right after the tap, since a tap can change the sheet's rows while `chips`
            // still refers into them. Going on with the loop could read chips that have been
            // replaced. If two chips carried the same label, the first would be the one tapped.
            c.tap(at, int(i));
            return true;
        }
        return false;
    }
    // Taps chip after chip: "group-2:Olives group-2:Onion".
    bool taps(const QString &script) {
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
            // A space separates steps and a colon separates key from label, so every step needs
            // its colon and neither character can stand in a label as it is. Spaces inside a label
            // are written as underscores: "group-1:BBQ_sauce" taps "BBQ sauce" in the row
            // "group-1". The first step that finds no chip ends the script with false, leaving the
            // earlier taps in effect.
            const auto parts = step.split(u':');
            if (!tap(parts[0], QString(parts[1]).replace(u'_', u' '))) return false;
        }
        return true;
    }
    // Writes the picks in the order the sheet holds them, so the tests check that order as well.
    // "2=102x1/112 Pepperoni 76" reads as deal item 2, variant 102, quantity 1, other half variant
    // 112 named Pepperoni, 76 on top of the deal's price. Without a second half the part from the
    // slash to the name is left out.
    QString picks() const {
        QStringList text;
        for (const DealPick &pick : c.sheet().dealPicks()) {
            QString one = QString::number(pick.dealItemId) + u'=' + QString::number(pick.variantId) + u'x' +
                          QString::number(pick.quantity);
            if (pick.halfVariantId) one += u'/' + QString::number(*pick.halfVariantId) + u' ' + pick.halfName;
            one += u' ' + QString::number(pick.priceDelta);
            text.append(one);
        }
        return text.join(u", "_s);
    }
    // Needs a cart with at least one line, because `front()` on an empty list is undefined. The
    // tests call it after a `confirm()` that returned true. It does not check that the line is the
    // only one.
    const CartLine &onlyLine() const { return cart.cart().lines.front(); }
};

} // namespace

// Each private slot is a test that Qt Test runs by itself, and a slot ending in `_data` supplies
// the rows for the slot of the same name without the ending. Every test builds its own sheet and
// cart, so taps and cart lines do not carry over from one test or row to the next.
class TestOptionsSheet : public QObject {
    Q_OBJECT
private slots:
    // An `addedVariant` of 0 means that the cart must stay empty, which holds for both the sheet
    // and the refused route. The types given to `addColumn` have to match those in `QFETCH`
    // exactly, which is why the ids are `qint64` and the route is cast to `int` on both sides.
    void addingGoesStraightToTheCartOnlyWithNothingToChoose_data() {
        QTest::addColumn<qint64>("productId");
        QTest::addColumn<qint64>("scannedId");
        QTest::addColumn<bool>("withMenu");
        QTest::addColumn<int>("route");
        QTest::addColumn<qint64>("addedVariant");
        QTest::newRow("one variant, nothing else")
            << qint64(21) << qint64(0) << true << int(AddRoute::added) << qint64(210);
        QTest::newRow("one optional group is enough for the sheet")
            << qint64(22) << qint64(0) << true << int(AddRoute::sheet) << qint64(0);
        QTest::newRow("a deal of fixed items only")
            << qint64(31) << qint64(0) << true << int(AddRoute::added) << qint64(310);
        QTest::newRow("two variants, tapped")
            << qint64(20) << qint64(0) << true << int(AddRoute::sheet) << qint64(0);
        // Scanning one of the two variants answers the one question this product has, so it goes
        // straight in, while the same product tapped in the row above opens the sheet. The next
        // row shows the limit: a scan does not answer modifier groups.
        QTest::newRow("two variants, one scanned")
            << qint64(20) << qint64(201) << true << int(AddRoute::added) << qint64(201);
        QTest::newRow("scanned, with groups on it")
            << qint64(10) << qint64(100) << true << int(AddRoute::sheet) << qint64(0);
        QTest::newRow("a second half on the menu")
            << qint64(14) << qint64(0) << true << int(AddRoute::sheet) << qint64(0);
        // The same product as in the row above, which opens the sheet there for its second half.
        // Possible partners come from the menu, so with a null menu nothing is left to choose and
        // variant 140 is added at once.
        QTest::newRow("no menu: no second half")
            << qint64(14) << qint64(0) << false << int(AddRoute::added) << qint64(140);
        QTest::newRow("a deal with choices")
            << qint64(30) << qint64(0) << true << int(AddRoute::sheet) << qint64(0);
        QTest::newRow("no variant at all")
            << qint64(23) << qint64(0) << true << int(AddRoute::refused) << qint64(0);
    }
    void addingGoesStraightToTheCartOnlyWithNothingToChoose() {
        QFETCH(qint64, productId);
        QFETCH(qint64, scannedId);
        QFETCH(bool, withMenu);
        QFETCH(int, route);
        QFETCH(qint64, addedVariant);
        CartController cart;
        const auto scanned = scannedId ? options_menu::variant(productId, scannedId) : std::nullopt;
        const AddRoute taken = addDirectly(cart, withMenu ? options_menu::menu() : nullptr,
                                           options_menu::product(productId), scanned);
        QCOMPARE(int(taken), route);
        // The sheet and refused routes must leave the cart untouched. Leaving here also keeps the
        // checks below from calling `front()` on an empty cart.
        if (!addedVariant) {
            QVERIFY(cart.cart().lines.empty());
            return;
        }
        // Adding directly must give the plain line: one unit, no modifiers, no deal picks and no
        // second half.
        QCOMPARE(cart.cart().lines.size(), std::size_t(1));
        const CartLine &line = cart.cart().lines.front();
        QCOMPARE(line.variant().id, addedVariant);
        QCOMPARE(line.quantity(), 1);
        QVERIFY(line.modifiers().empty());
        QVERIFY(line.dealPicks().empty());
        QVERIFY(!line.isHalfAndHalf());
    }

    void whatTheSheetOpensOn_data() {
        QTest::addColumn<qint64>("productId");
        QTest::addColumn<qint64>("scannedId");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("canAdd");
        // The default variant is Large Thin at 1,500, and the sauce and cheese picked by default
        // cost nothing. The default garlic dip adds 100, which gives the 1,600 on the button
        // before anything is tapped.
        QTest::newRow("default variant, axes, defaults picked")
            << qint64(10) << qint64(0) << u"axis-1 axis-2 half group-1 group-2 group-3 group-4"_s << QString()
            << u"Rs 1,600.00"_s << true;
        // A scan fixes the variant, so one "variant" row stands in for the axes. The dips of
        // group-3 do not apply to a small pizza, so their default 100 is not charged and the price
        // is the bare 900.
        QTest::newRow("a scanned variant: no axes, no half on a small")
            << qint64(10) << qint64(100) << u"variant group-1 group-2 group-4"_s << QString()
            << u"Rs 900.00"_s << true;
        QTest::newRow("a list without a default: the first")
            << qint64(20) << qint64(0) << u"variant"_s << QString() << u"Rs 150.00"_s << true;
        QTest::newRow("one variant: no variant section")
            << qint64(22) << qint64(0) << u"group-7"_s << QString() << u"Rs 650.00"_s << true;
        QTest::newRow("no prices shown")
            << qint64(24) << qint64(0) << u"variant"_s << QString() << QString() << true;
        // A deal shows its base price even while picks are missing, unlike a variant that is not
        // resolved, where the button shows a dash. The third deal item has no name of its own, and
        // the footer calls it "Item".
        QTest::newRow("a deal: items in order, the pizza's crust and two more to pick")
            << qint64(30) << qint64(0)
            << u"included-1 deal-2 deal-2-axis-2 deal-2-flavour deal-2-half deal-3 deal-4"_s
            << u"Choose Pizza and Item and Dessert first."_s << u"Rs 1,950.00"_s << false;
    }
    void whatTheSheetOpensOn() {
        QFETCH(qint64, productId);
        QFETCH(qint64, scannedId);
        QFETCH(QString, rows);
        QFETCH(QString, missing);
        QFETCH(QString, price);
        QFETCH(bool, canAdd);
        Sheet sheet(productId, scannedId);
        QCOMPARE(sheet.keys(), rows);
        QCOMPARE(sheet.c.missingText(), missing);
        QCOMPARE(sheet.addPrice(), price);
        QCOMPARE(sheet.c.canAdd(), canAdd);
        QCOMPARE(sheet.c.quantity(), 1);
    }

    void theVariantSection() {
        Sheet pizza(10);
        QCOMPARE(pizza.field(u"axis-1"_s, "title"), u"Size"_s);
        // The trailing text of a variant section names the current answer, so it has to follow the
        // starred chip.
        QCOMPARE(pizza.field(u"axis-1"_s, "trailing"), u"Large"_s);
        QVERIFY(!pizza.row(u"axis-1"_s)[u"required"_s].toBool());
        // Only the last axis prices its values: the cheapest variant of the size chosen, at what it
        // costs, not as something added.
        QCOMPARE(pizza.chips(u"axis-1"_s), u"Small|Large*"_s);
        QCOMPARE(pizza.chips(u"axis-2"_s), u"Thin* 1,500.00|Pan 1,600.00"_s);
        // Row 1 is the crust axis and chip 0 is Thin. The chip must carry the cached form of the
        // menu's image address, not the address as it stands in the menu.
        QCOMPARE(pizza.c.rows()[1].toMap()[u"chips"_s].toList()[0].toMap()[u"image"_s].toString(),
                 cachedImage(u"https://img.test/thin.png"_s).toString());

        Sheet scanned(10, 100);
        QCOMPARE(scanned.field(u"variant"_s, "title"), u"Choice"_s);
        QCOMPARE(scanned.field(u"variant"_s, "trailing"), u"Scanned"_s);
        QVERIFY(scanned.row(u"variant"_s)[u"required"_s].toBool());
        QCOMPARE(scanned.chips(u"variant"_s), u"Small Thin* 900.00"_s);
        // The scanned variant is the one chip of its section. Tapping it must keep variant 100
        // selected instead of clearing it, or the sheet would be left without a variant.
        QVERIFY(scanned.tap(u"variant"_s, u"Small Thin"_s));
        QCOMPARE(scanned.c.sheet().variant()->id, 100);

        Sheet cola(20);
        QCOMPARE(cola.chips(u"variant"_s), u"Can* 150.00|1.5 litre 280.00"_s);
        // In a plain variant list another tap moves the selection, and the button follows the
        // chip's price: 150 for the can, then 280 for the bottle.
        QVERIFY(cola.tap(u"variant"_s, u"1.5 litre"_s));
        QCOMPARE(cola.chips(u"variant"_s), u"Can 150.00|1.5 litre* 280.00"_s);
        QCOMPARE(cola.addPrice(), u"Rs 280.00"_s);

        // Unpriced variants show no 0 on their chips.
        Sheet pot(24);
        QCOMPARE(pot.chips(u"variant"_s), u"Red*|Green"_s);
    }

    // Answering an axis opens the later ones again: no variant, only unscoped groups, "—".
    void answeringAnAxisDropsTheLaterAnswers() {
        Sheet pizza(10);
        // The sheet opened on Large Thin. After this tap the crust counts as unanswered although
        // Thin also exists for Small, and the rows that depend on a variant (the half row and the
        // dips of group-3) disappear.
        QVERIFY(pizza.tap(u"axis-1"_s, u"Small"_s));
        QCOMPARE(pizza.field(u"axis-2"_s, "trailing"), QString());
        QVERIFY(!pizza.c.sheet().variant());
        QCOMPARE(pizza.keys(), u"axis-1 axis-2 group-1 group-2 group-4"_s);
        QCOMPARE(pizza.c.missingText(), u"Choose Crust first."_s);
        QCOMPARE(pizza.addPrice(), u"—"_s);
        QVERIFY(!pizza.c.canAdd());
        // `confirm()` checks for itself whether the item can be added and does not rely on the
        // button being disabled.
        QVERIFY(!pizza.c.confirm());
        // The crusts are priced for the size just chosen even though no variant is resolved: Small
        // Thin is 900 and Small Pan 950, against 1,500 and 1,600 for Large. The customer sees what
        // each remaining answer would cost.
        QCOMPARE(pizza.chips(u"axis-2"_s), u"Thin 900.00|Pan 950.00"_s);

        QVERIFY(pizza.tap(u"axis-2"_s, u"Pan"_s));
        QCOMPARE(pizza.c.sheet().variant()->id, 101);
        QCOMPARE(pizza.c.missingText(), QString());
        QCOMPARE(pizza.addPrice(), u"Rs 950.00"_s);
    }

    void answersThatFitTwoVariantsResolveNone() {
        // Opens on variant 130. After "Large" every axis is answered, but the answers fit two
        // variants, so the sheet picks neither. Nothing is missing in the footer's terms and still
        // nothing can be added: an empty `missingText()` alone does not mean that `canAdd()` is
        // true.
        Sheet twin(13);
        QCOMPARE(twin.c.sheet().variant()->id, 130);
        QVERIFY(twin.tap(u"axis-1"_s, u"Large"_s));
        QVERIFY(!twin.c.sheet().variant());
        QCOMPARE(twin.c.missingText(), QString());
        QCOMPARE(twin.addPrice(), u"—"_s);
        QVERIFY(!twin.c.canAdd());
        QVERIFY(!twin.c.confirm());
        QVERIFY(twin.cart.cart().lines.empty());
    }

    void aNewVariantPutsEveryGroupBackToItsDefaults() {
        Sheet pizza(10);
        // Garlic dip is picked by default, so its tap takes it off, while the other taps add or
        // replace. The test thus covers a default removed, a default replaced and an extra added,
        // and all three have to be undone by the change of variant below.
        QVERIFY(pizza.taps(u"group-1:BBQ_sauce group-3:Garlic_dip group-3:Mayo_dip group-2:Onion"_s));
        QCOMPARE(pizza.chips(u"group-1"_s), u"Tomato|BBQ sauce* +50.00"_s);
        QVERIFY(pizza.tap(u"axis-2"_s, u"Pan"_s));
        QCOMPARE(pizza.c.sheet().variant()->id, 103);
        QCOMPARE(pizza.chips(u"group-1"_s), u"Tomato*|BBQ sauce +50.00"_s);
        QCOMPARE(pizza.chips(u"group-3"_s), u"Garlic dip* +100.00|Chili dip +100.00|Mayo dip +100.00"_s);
        QCOMPARE(pizza.chips(u"group-2"_s),
                 u"Olives +120.00|Mushrooms +70.00|Jalapeno +60.00|Onion +40.00"_s);
    }

    // The rows differ in the kind of group: group-1 takes exactly one, group-2 up to three,
    // group-3 any number, group-4 is required but can be emptied, and group-7 is optional.
    void pickingModifiers_data() {
        QTest::addColumn<qint64>("productId");
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("chips");
        QTest::addColumn<QString>("missing");
        QTest::newRow("single choice: another replaces")
            << qint64(10) << u"group-1:BBQ_sauce"_s << u"group-1"_s << u"Tomato|BBQ sauce* +50.00"_s
            << QString();
        // Tapping the chosen chip again does not clear a required single choice, so the sauce
        // cannot be left unanswered by a double tap.
        QTest::newRow("single choice: the chosen one stays")
            << qint64(10) << u"group-1:Tomato group-1:Tomato"_s << u"group-1"_s
            << u"Tomato*|BBQ sauce +50.00"_s << QString();
        QTest::newRow("up to 3: a fourth is ignored")
            << qint64(10) << u"group-2:Olives group-2:Mushrooms group-2:Jalapeno group-2:Onion"_s
            << u"group-2"_s << u"Olives* +120.00|Mushrooms* +70.00|Jalapeno* +60.00|Onion +40.00"_s
            << QString();
        // Taking Olives off frees one of the three places, so Onion is accepted here although it
        // was ignored as the fourth pick in the row above.
        QTest::newRow("up to 3: a picked one comes off")
            << qint64(10)
            << u"group-2:Olives group-2:Mushrooms group-2:Jalapeno group-2:Olives group-2:Onion"_s
            << u"group-2"_s << u"Olives +120.00|Mushrooms* +70.00|Jalapeno* +60.00|Onion* +40.00"_s
            << QString();
        QTest::newRow("no limit") << qint64(10) << u"group-3:Chili_dip group-3:Mayo_dip"_s << u"group-3"_s
                                  << u"Garlic dip* +100.00|Chili dip* +100.00|Mayo dip* +100.00"_s
                                  << QString();
        // Mozzarella is the default here and, unlike the single choice of group-1, it does come
        // off. The group is then required and empty, so the footer names it and nothing can be
        // added.
        QTest::newRow("a required group emptied")
            << qint64(10) << u"group-4:Mozzarella"_s << u"group-4"_s << u"Mozzarella|Vegan cheese +90.00"_s
            << u"Choose Cheese first."_s;
        QTest::newRow("an optional group left empty")
            << qint64(22) << u"group-7:Egg group-7:Egg"_s << u"group-7"_s
            << u"Cheese slice +60.00|Egg -50.00"_s << QString();
    }
    void pickingModifiers() {
        QFETCH(qint64, productId);
        QFETCH(QString, taps);
        QFETCH(QString, group);
        QFETCH(QString, chips);
        QFETCH(QString, missing);
        Sheet sheet(productId);
        QVERIFY(sheet.taps(taps));
        QCOMPARE(sheet.chips(group), chips);
        QCOMPARE(sheet.c.missingText(), missing);
        // All rows use products whose variant is already resolved, so here the missing text alone
        // decides whether the item can be added.
        QCOMPARE(sheet.c.canAdd(), missing.isEmpty());
    }

    // "Multi" and the hint are separate: group-2 takes several with a limit and says so, while
    // group-3 takes several without a limit and so has no hint. A required single choice such as
    // group-1 has no hint either.
    void groupHeadings() {
        Sheet pizza(10);
        QCOMPARE(pizza.field(u"group-1"_s, "title"), u"Sauce"_s);
        QVERIFY(pizza.row(u"group-1"_s)[u"required"_s].toBool());
        QCOMPARE(pizza.field(u"group-1"_s, "hint"), QString());
        QVERIFY(!pizza.row(u"group-1"_s)[u"multi"_s].toBool());
        QCOMPARE(pizza.field(u"group-2"_s, "hint"), u"Pick up to 3"_s);
        QVERIFY(pizza.row(u"group-2"_s)[u"multi"_s].toBool());
        QVERIFY(!pizza.row(u"group-2"_s)[u"required"_s].toBool());
        QCOMPARE(pizza.field(u"group-3"_s, "hint"), QString());
        QVERIFY(pizza.row(u"group-3"_s)[u"multi"_s].toBool());
    }

    void theQuantityAndThePriceOfTheUnits() {
        Sheet burger(22);
        QVERIFY(burger.tap(u"group-7"_s, u"Cheese slice"_s));
        burger.c.setQuantity(3);
        QCOMPARE(burger.c.quantity(), 3);
        // The burger costs 650 and the cheese slice 60, so a unit is 710 and three units are
        // 2,130. The button shows the whole quantity, while the cart line checked below keeps the
        // price of one unit.
        QCOMPARE(burger.addPrice(), u"Rs 2,130.00"_s);
        // A quantity below 1 is raised to 1, so zero neither empties the sheet nor gives a line
        // without units.
        burger.c.setQuantity(0);
        QCOMPARE(burger.c.quantity(), 1);
        burger.c.setQuantity(2);

        // The spy has to be connected before `confirm()`, because it records only signals emitted
        // after it was made.
        QSignalSpy added(&burger.c, &OptionsSheetController::added);
        QVERIFY(burger.c.confirm());
        QCOMPARE(added.size(), 1);
        // A sheet adds once: the second `confirm()` returns false and the cart still has a single
        // line, so a double tap on "Add" does not order the burger twice.
        QVERIFY(!burger.c.confirm());
        QCOMPARE(burger.cart.cart().lines.size(), std::size_t(1));
        const CartLine &line = burger.onlyLine();
        QCOMPARE(line.product().id, 22);
        QCOMPARE(line.variant().id, 220);
        QCOMPARE(line.quantity(), 2);
        QCOMPARE(options_menu::modifierIds(line.modifiers()), u"7001"_s);
        QCOMPARE(line.unitPrice(), 710.0);
    }

    // A second half splits the per-half groups into a section per half and charges the halves'
    // average, for the pizzas and for their per-half toppings.
    void halves() {
        Sheet pizza(10);
        QCOMPARE(pizza.field(u"half"_s, "title"), u"Half & half"_s);
        QCOMPARE(pizza.field(u"half"_s, "trailing"), u"Whole pizza"_s);
        QCOMPARE(pizza.chips(u"half"_s), u"Whole pizza*|½ Pepperoni"_s);
        // Picked before the second half so that the check on group-1 further down can show the
        // sauce being reset when the halves are chosen.
        QVERIFY(pizza.taps(u"group-1:BBQ_sauce"_s));

        QVERIFY(pizza.tap(u"half"_s, u"½ Pepperoni"_s));
        QCOMPARE(pizza.field(u"half"_s, "trailing"), u"½ Pepperoni"_s);
        // Dips are Margherita's alone; the per-half groups move into each half's section.
        QCOMPARE(pizza.keys(),
                 u"axis-1 axis-2 half group-1 first-half first-group-2 first-group-4 second-half "
                 "second-group-4 second-group-6"_s);
        QCOMPARE(pizza.field(u"first-half"_s, "title"), u"½ Margherita"_s);
        QCOMPARE(pizza.field(u"second-half"_s, "title"), u"½ Pepperoni"_s);
        QCOMPARE(pizza.field(u"second-half"_s, "trailing"), u"Charged half on this half"_s);
        QCOMPARE(pizza.field(u"second-half"_s, "kind"), u"heading"_s);
        // The sauce picked before went back to its default.
        QCOMPARE(pizza.chips(u"group-1"_s), u"Tomato*|BBQ sauce +50.00"_s);
        // Margherita Large Thin is 1,500 and the halves' average is 1,650, so Pepperoni in the
        // same size and crust counts as 1,800. The default dip that made the whole pizza 1,600 is
        // gone, and the remaining defaults add nothing.
        QCOMPARE(pizza.addPrice(), u"Rs 1,650.00"_s);

        QVERIFY(pizza.taps(u"first-group-2:Olives second-group-6:Double_pepperoni group-1:BBQ_sauce"_s));
        QCOMPARE(pizza.chips(u"second-group-4"_s), u"Mozzarella*|Vegan cheese +90.00"_s);
        // 1650 for the halves, (120 + 150) / 2 for their toppings, 50 for the sauce.
        QCOMPARE(pizza.addPrice(), u"Rs 1,835.00"_s);
        QVERIFY(pizza.c.confirm());
        const CartLine &line = pizza.onlyLine();
        QCOMPARE(line.variant().id, 102);
        // The line keeps three separate sets of modifiers: those of the whole pizza, here just the
        // sauce, then those of the first half at index 0 and of the second half at index 1. Cheese
        // 4001 is in both halves because each half has its own selection of that group.
        QVERIFY(line.halfProduct());
        QCOMPARE(line.halfProduct()->id, 11);
        QCOMPARE(line.halfVariant()->id, 112);
        QCOMPARE(options_menu::modifierIds(line.modifiers()), u"1002"_s);
        QCOMPARE(line.halfModifiers().size(), std::size_t(2));
        QCOMPARE(options_menu::modifierIds(line.halfModifiers()[0]), u"2001,4001"_s);
        QCOMPARE(options_menu::modifierIds(line.halfModifiers()[1]), u"4001,6001"_s);
        QCOMPARE(line.unitPrice(), 1835.0);
    }

    void aGroupRequiredOnBothHalvesIsNamedTwice() {
        Sheet pizza(10);
        // The taps take the default cheese off each half. The two halves are counted separately,
        // so filling just one of them would still leave the other one named.
        QVERIFY(pizza.taps(u"half:½_Pepperoni first-group-4:Mozzarella second-group-4:Mozzarella"_s));
        QCOMPARE(pizza.c.missingText(), u"Choose Cheese and Cheese first."_s);
        QVERIFY(!pizza.c.canAdd());
    }

    // Each pizza asks for its crust under a group id of its own. Halved, the choice both halves
    // require stays, as Margherita's group, and the pizza cannot go without it; a crust only one
    // half requires, or one charged per half, is not a whole-item choice.
    void aChoiceBothHalvesRequireUnderTheirOwnGroups_data() {
        // The column holds the partner's crust group as JSON. In the template %1 is its name, %2
        // whether it is required and %3 whether it is charged per half, so each row changes one of
        // these. Names are matched without regard to case and surrounding spaces, so " crust "
        // still counts as "Crust".
        QTest::addColumn<QString>("pepperoniCrust");
        QTest::addColumn<bool>("kept");
        const QString crust = uR"({"id": 4, "name": "%1", "max_select": 1, "is_required": %2, "per_half": %3,
            "modifiers": [{"id": 4001, "modifier_group_id": 4, "name": "Classic crust", "price_delta": 0,
                           "is_default": true}]})"_s;
        QTest::newRow("required on both") << crust.arg(u"Crust"_s, u"true"_s, u"false"_s) << true;
        QTest::newRow("the same name, cased and spaced otherwise")
            << crust.arg(u" crust "_s, u"true"_s, u"false"_s) << true;
        QTest::newRow("optional on the partner") << crust.arg(u"Crust"_s, u"false"_s, u"false"_s) << false;
        QTest::newRow("per half on the partner") << crust.arg(u"Crust"_s, u"true"_s, u"true"_s) << false;
        QTest::newRow("another question") << crust.arg(u"Base"_s, u"true"_s, u"false"_s) << false;
    }
    void aChoiceBothHalvesRequireUnderTheirOwnGroups() {
        QFETCH(QString, pepperoniCrust);
        QFETCH(bool, kept);
        const auto menu = std::make_shared<const Menu>(Menu::fromBundle(options_menu::crustBundleData(
            nlohmann::ordered_json::array({jsonOf(pepperoniCrust.toStdString())}))));
        CartController cart;
        OptionsSheetController sheet(OptionsSheet({menu, &menu->products[0]}, std::nullopt, menu), cart);
        // Checked before halving: Margherita's crust is required and has no default, so there is
        // an open question that the halves can either keep or drop.
        QCOMPARE(sheet.missingText(), u"Choose Crust first."_s);
        // Chip 0 of the half row is the whole pizza and chip 1 the first partner on offer. The
        // check on `partner()` confirms that the tap selected one, since the checks that follow
        // have no meaning for a whole pizza.
        sheet.tap(sheet.rowIndex(u"half"_s), 1);
        QVERIFY(sheet.sheet().partner());
        QCOMPARE(sheet.rowIndex(u"group-2"_s) >= 0, kept);
        QCOMPARE(sheet.missingText(), kept ? u"Choose Crust first."_s : QString());
        QCOMPARE(sheet.canAdd(), !kept);
        // The crust is chosen when its group was kept. Chip 1 is modifier 2002 at 250, charged in
        // full on top of the 1,600 for the halves. When the group was dropped, the sheet must
        // confirm with no whole-item modifier at all.
        if (kept) sheet.tap(sheet.rowIndex(u"group-2"_s), 1);
        QVERIFY(sheet.confirm());
        const CartLine &line = cart.cart().lines.front();
        QCOMPARE(line.halfVariant()->id, 610);
        QCOMPARE(options_menu::modifierIds(line.modifiers()), kept ? u"2002"_s : QString());
        // 1600 for the halves, and the stuffed crust in full.
        QCOMPARE(line.unitPrice(), kept ? 1850.0 : 1600.0);
    }

    void aWholePizzaAgain() {
        Sheet pizza(10);
        // Onion was picked for the first half. Going back to a whole pizza does not move it into
        // group-2: the groups return to their defaults, and the dips, which the halves had
        // removed, come back with garlic picked. The line therefore carries just the default
        // sauce, dip and cheese.
        QVERIFY(pizza.taps(u"half:½_Pepperoni first-group-2:Onion half:Whole_pizza"_s));
        QCOMPARE(pizza.keys(), u"axis-1 axis-2 half group-1 group-2 group-3 group-4"_s);
        QCOMPARE(pizza.chips(u"group-3"_s), u"Garlic dip* +100.00|Chili dip +100.00|Mayo dip +100.00"_s);
        QCOMPARE(pizza.chips(u"group-2"_s),
                 u"Olives +120.00|Mushrooms +70.00|Jalapeno +60.00|Onion +40.00"_s);
        QVERIFY(pizza.c.confirm());
        QVERIFY(!pizza.onlyLine().isHalfAndHalf());
        QVERIFY(pizza.onlyLine().halfModifiers().empty());
        QCOMPARE(options_menu::modifierIds(pizza.onlyLine().modifiers()), u"1001,3001,4001"_s);
    }

    void aPartnerNoLongerOfferedLeavesTheItemWholeUntilItIsAgain() {
        Sheet pizza(10);
        QVERIFY(pizza.taps(u"half:½_Pepperoni second-group-6:Double_pepperoni"_s));
        // Small has no second half, so the half row goes and the price is that of a whole small
        // pizza. The sheet still remembers the partner, without showing or charging it.
        QVERIFY(pizza.taps(u"axis-1:Small axis-2:Thin"_s));
        QCOMPARE(pizza.c.sheet().variant()->id, 100);
        QCOMPARE(pizza.keys(), u"axis-1 axis-2 group-1 group-2 group-4"_s);
        QCOMPARE(pizza.addPrice(), u"Rs 900.00"_s);
        // Back on Large Thin the remembered Pepperoni half applies again without a tap, but its
        // topping does not. The price is 1,650 and not 1,725, which it would be with half of the
        // 150 for double pepperoni.
        QVERIFY(pizza.taps(u"axis-1:Large axis-2:Thin"_s));
        QCOMPARE(pizza.field(u"half"_s, "trailing"), u"½ Pepperoni"_s);
        QCOMPARE(pizza.chips(u"second-group-6"_s), u"Double pepperoni +150.00"_s);
        QCOMPARE(pizza.addPrice(), u"Rs 1,650.00"_s);
    }

    void theHalvesPrice_data() {
        QTest::addColumn<qint64>("productId");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("price");
        // The average must not depend on which pizza was opened first: (1000 + 1250) / 2 is 1,125
        // in both directions. The cart line is then checked against the same amount as the button.
        QTest::newRow("1000 and 1250") << qint64(14) << u"½ Hawaiian"_s << u"Rs 1,125.00"_s;
        QTest::newRow("1250 and 1000") << qint64(15) << u"½ Veggie"_s << u"Rs 1,125.00"_s;
    }
    void theHalvesPrice() {
        QFETCH(qint64, productId);
        QFETCH(QString, partner);
        QFETCH(QString, price);
        Sheet sheet(productId);
        QVERIFY(sheet.tap(u"half"_s, partner));
        QCOMPARE(sheet.addPrice(), price);
        QVERIFY(sheet.c.confirm());
        QCOMPARE(sheet.onlyLine().unitPrice(), 1125.0);
    }

    void aDealOpensOnItsDefaults() {
        Sheet deal(30);
        QCOMPARE(deal.c.subtitle(), u"From Rs 1,950.00"_s);
        QCOMPARE(deal.field(u"included-1"_s, "kind"), u"included"_s);
        // A fixed item puts its quantity before the name when it is more than one. The box further
        // down has a single can and shows no multiplier.
        QCOMPARE(deal.field(u"included-1"_s, "title"), u"2 × Cola — Can"_s);
        QCOMPARE(deal.field(u"deal-2"_s, "kind"), u"heading"_s);
        QCOMPARE(deal.field(u"deal-2"_s, "title"), u"Pizza"_s);
        // The default pick is kept, but names no pizza while its axis shows no answer.
        QCOMPARE(deal.field(u"deal-2"_s, "trailing"), QString());
        QVERIFY(deal.row(u"deal-2"_s)[u"required"_s].toBool());
        QCOMPARE(deal.chips(u"deal-2-axis-2"_s), u"Thin|Pan"_s);
        QCOMPARE(deal.chips(u"deal-2-half"_s), u"Whole pizza*|½ Pepperoni"_s);
        QCOMPARE(deal.field(u"deal-3"_s, "title"), u"Choose"_s);
        QCOMPARE(deal.field(u"deal-3"_s, "hint"), u"Pick 3"_s);
        QVERIFY(!deal.row(u"deal-3"_s)[u"done"_s].toBool());
        QVERIFY(deal.row(u"deal-3"_s)[u"multi"_s].toBool());
        QCOMPARE(deal.chips(u"deal-3"_s), u"Cola — Can|Water|Cola — 1.5 litre +40.00"_s);
        // "quantity" 0 counts as 1: one pick, no check boxes.
        QCOMPARE(deal.field(u"deal-4"_s, "hint"), QString());
        QVERIFY(!deal.row(u"deal-4"_s)[u"multi"_s].toBool());
        // The default pizza is among the picks from the start although its crust is still open. A
        // pick being present is therefore no proof that the deal item is answered.
        QCOMPARE(deal.picks(), u"2=102x1 0"_s);

        Sheet box(31);
        QCOMPARE(box.keys(), u"included-9 included-10"_s);
        QCOMPARE(box.field(u"included-9"_s, "title"), u"Cola — Can"_s);
        QCOMPARE(box.field(u"included-10"_s, "title"), u"Side"_s);
    }

    void withoutAMenuTheDealShowsPlainChoices() {
        // Without the menu the sheet cannot split the pizzas into crust, flavour and halves, so
        // each variant becomes one chip with its own surcharge. The default is starred at once
        // here because its chip names the crust too. The fixed item falls back to the name given
        // in the deal.
        Sheet deal(30, 0, false);
        QCOMPARE(deal.keys(), u"included-1 deal-2 deal-3 deal-4"_s);
        QCOMPARE(deal.field(u"included-1"_s, "title"), u"2 × Drinks"_s);
        QCOMPARE(deal.chips(u"deal-2"_s), u"Margherita — Large Thin*|Margherita — Large Pan +100.00|"
                                          "Pepperoni — Large Thin +151.00|Pepperoni — Large Pan +250.00"_s);
        QCOMPARE(deal.c.subtitle(), u"From Rs 1,950.00"_s);
    }

    void pickingSeveralOfOneItem_data() {
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QString>("chips");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("picks");
        // In an item with several picks a second tap on the same chip adds another one instead of
        // taking it off. The chip has one star either way, and the count shows in the pick, here
        // 200x2.
        QTest::newRow("two of three")
            << u"deal-3:Cola_—_Can deal-3:Cola_—_Can"_s << u"Cola — Can*|Water|Cola — 1.5 litre +40.00"_s
            << u"Pick 3"_s << false << u"2=102x1 0, 3=200x2 0"_s;
        QTest::newRow("three, the same one twice")
            << u"deal-3:Cola_—_Can deal-3:Water deal-3:Cola_—_Can"_s
            << u"Cola — Can*|Water*|Cola — 1.5 litre +40.00"_s << u"3 of 3 picked"_s << true
            << u"2=102x1 0, 3=200x2 0, 3=210x1 0"_s;
        // The picks are full with Can, Can and Water. The 1.5 litre pushes out the oldest, which
        // is one of the two cans, so the count of 200 drops from 2 to 1 and its chip stays
        // starred.
        QTest::newRow("a fourth replaces the oldest")
            << u"deal-3:Cola_—_Can deal-3:Cola_—_Can deal-3:Water deal-3:Cola_—_1.5_litre"_s
            << u"Cola — Can*|Water*|Cola — 1.5 litre* +40.00"_s << u"3 of 3 picked"_s << true
            << u"2=102x1 0, 3=200x1 0, 3=210x1 0, 3=201x1 40"_s;
        // Green replaces Red because this item takes one pick. The columns on deal-3 show that a
        // pick in one item leaves the others alone.
        QTest::newRow("a single pick is replaced") << u"deal-4:Sauce_pot_—_Red deal-4:Sauce_pot_—_Green"_s
                                                   << u"Cola — Can|Water|Cola — 1.5 litre +40.00"_s
                                                   << u"Pick 3"_s << false << u"2=102x1 0, 4=241x1 0"_s;
    }
    void pickingSeveralOfOneItem() {
        QFETCH(QString, taps);
        QFETCH(QString, chips);
        QFETCH(QString, hint);
        QFETCH(bool, done);
        QFETCH(QString, picks);
        Sheet deal(30);
        QVERIFY(deal.taps(taps));
        QCOMPARE(deal.chips(u"deal-3"_s), chips);
        QCOMPARE(deal.field(u"deal-3"_s, "hint"), hint);
        QCOMPARE(deal.row(u"deal-3"_s)[u"done"_s].toBool(), done);
        QCOMPARE(deal.picks(), picks);
    }

    void theDealsFooterNamesItsItemsUntilPicked() {
        Sheet deal(30);
        // Two of the three drinks are not enough: the item stays in the footer until its full
        // number is picked, and the third Water removes it.
        QVERIFY(deal.taps(u"deal-2-axis-2:Thin deal-3:Water deal-3:Water"_s));
        QCOMPARE(deal.c.missingText(), u"Choose Item and Dessert first."_s);
        QVERIFY(deal.taps(u"deal-3:Water"_s));
        QCOMPARE(deal.c.missingText(), u"Choose Dessert first."_s);
        QVERIFY(deal.taps(u"deal-4:Sauce_pot_—_Red"_s));
        QCOMPARE(deal.c.missingText(), QString());
        QVERIFY(deal.c.canAdd());
        // 1,950 for the deal and 20 for the red sauce pot. The thin Margherita and the water add
        // nothing.
        QCOMPARE(deal.addPrice(), u"Rs 1,970.00"_s);
    }

    // A pizza pre-set by the deal, its crust unanswered, is no choice: Add waits for the crust, as
    // it waits for any required choice, and the line never becomes a crust nobody chose.
    void aPresetPizzaWaitsForItsCrust() {
        Sheet deal(30);
        // Everything but the crust is answered, so the refusals that follow can come from the
        // pizza alone.
        QVERIFY(deal.taps(u"deal-3:Water deal-3:Water deal-3:Water deal-4:Sauce_pot_—_Red"_s));
        QCOMPARE(deal.c.missingText(), u"Choose Pizza first."_s);
        QVERIFY(!deal.c.canAdd());
        QVERIFY(!deal.c.confirm());
        QVERIFY(deal.cart.cart().lines.empty());

        QVERIFY(deal.tap(u"deal-2-axis-2"_s, u"Thin"_s));
        QCOMPARE(deal.field(u"deal-2"_s, "trailing"), u"Margherita"_s);
        QCOMPARE(deal.chips(u"deal-2-flavour"_s), u"Margherita*|Pepperoni +151.00"_s);
        QCOMPARE(deal.c.missingText(), QString());
        QVERIFY(deal.c.confirm());
        QCOMPARE(deal.onlyLine().dealPicks().front().label, u"Margherita — Large Thin"_s);
    }

    // Answering an axis changes that of the pizza picked, the pre-set one too: the flavour stays and
    // the flavours show, for the answers given.
    void aDealItemByItsAxes() {
        Sheet deal(30);
        QVERIFY(deal.tap(u"deal-2-axis-2"_s, u"Pan"_s));
        QCOMPARE(deal.field(u"deal-2-axis-2"_s, "trailing"), u"Pan"_s);
        QCOMPARE(deal.field(u"deal-2"_s, "trailing"), u"Margherita"_s);
        QCOMPARE(deal.picks(), u"2=103x1 100"_s);
        QCOMPARE(deal.c.missingText(), u"Choose Item and Dessert first."_s);
        QCOMPARE(deal.keys(), u"included-1 deal-2 deal-2-axis-2 deal-2-flavour deal-2-half deal-3 deal-4"_s);
        // The flavour chips are priced for the crust just answered: with Pan they cost 100 and 250
        // extra, with Thin nothing and 151.
        QCOMPARE(deal.chips(u"deal-2-flavour"_s), u"Margherita* +100.00|Pepperoni +250.00"_s);
        QVERIFY(deal.taps(u"deal-3:Water deal-3:Water deal-3:Water deal-4:Sauce_pot_—_Green"_s));
        QVERIFY(deal.tap(u"deal-2-flavour"_s, u"Pepperoni"_s));
        QCOMPARE(deal.chips(u"deal-2-flavour"_s), u"Margherita +100.00|Pepperoni* +250.00"_s);
        QCOMPARE(deal.field(u"deal-2"_s, "trailing"), u"Pepperoni"_s);
        QCOMPARE(deal.picks(), u"2=113x1 250, 3=210x3 0, 4=241x1 0"_s);
        QCOMPARE(deal.chips(u"deal-2-half"_s), u"Whole pizza*|½ Margherita"_s);
        // Changing the crust swaps variant 113 for 112 within the existing pick, so the pizza
        // keeps its place in front of the items picked after it. The price becomes 1,950 + 151 =
        // 2,101.
        QVERIFY(deal.tap(u"deal-2-axis-2"_s, u"Thin"_s));
        QCOMPARE(deal.chips(u"deal-2-flavour"_s), u"Margherita|Pepperoni* +151.00"_s);
        QCOMPARE(deal.picks(), u"2=112x1 151, 3=210x3 0, 4=241x1 0"_s);
        QVERIFY(deal.c.canAdd());
        QCOMPARE(deal.addPrice(), u"Rs 2,101.00"_s);
    }

    // A flavour that does not come with the answer given is dropped and picked again; one picked
    // again comes after the items picked since.
    void aFlavourThatDoesNotComeThatWay_data() {
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QString>("flavours");
        QTest::addColumn<QString>("picks");
        QTest::addColumn<QString>("missing");
        QTest::newRow("the pre-set one, another crust")
            << u"deal-2-axis-2:Pan"_s << u"Margherita* +100.00"_s << u"2=103x1 100, 3=900x1 0"_s << QString();
        QTest::newRow("and back") << u"deal-2-axis-2:Pan deal-2-axis-2:Thin"_s
                                  << u"Margherita*|Pepperoni +150.00"_s << u"2=102x1 0, 3=900x1 0"_s
                                  << QString();
        // Pepperoni comes in Thin only, so answering Pan drops the pick. Margherita is offered but
        // not chosen on the customer's behalf, and the footer asks for the pizza again.
        QTest::newRow("no pan pepperoni")
            << u"deal-2-axis-2:Thin deal-2-flavour:Pepperoni deal-2-axis-2:Pan"_s << u"Margherita +100.00"_s
            << u"3=900x1 0"_s << u"Choose Pizza first."_s;
        QTest::newRow("picked again")
            << u"deal-2-axis-2:Thin deal-2-flavour:Pepperoni deal-2-axis-2:Pan deal-2-flavour:Margherita"_s
            << u"Margherita* +100.00"_s << u"3=900x1 0, 2=103x1 100"_s << QString();
    }
    void aFlavourThatDoesNotComeThatWay() {
        QFETCH(QString, taps);
        QFETCH(QString, flavours);
        QFETCH(QString, picks);
        QFETCH(QString, missing);
        // Built once and shared by all rows, which works because the menu is const. The deal is
        // the second product, hence the index 1 below. Item 3 has a default pick, so it is among
        // the picks from the start and shows where a pizza picked again lands in the order.
        static const auto menu = std::make_shared<const Menu>(Menu::fromBundle(jsonOf(R"({"products": [
    {"id": 10, "name": "Margherita", "type": "variant", "category_id": 1,
     "option_types": [{"id": 2, "name": "Crust", "values": [{"id": 21, "name": "Thin"}, {"id": 22, "name": "Pan"}]}],
     "variants": [{"id": 102, "name": "Thin", "price": 1500, "option_value_ids": [21]},
                  {"id": 103, "name": "Pan", "price": 1600, "option_value_ids": [22]}]},
    {"id": 30, "name": "Feast", "type": "deal", "category_id": 4,
     "variants": [{"id": 300, "name": "Feast", "price": 2000}],
     "deal_items": [
       {"id": 2, "is_choice": true, "quantity": 1, "name": "Pizza", "options": [
         {"product_variant_id": 102, "name": "Margherita", "variant_name": "Thin", "price_delta": 0,
          "is_default": true, "option_value_ids": [21]},
         {"product_variant_id": 103, "name": "Margherita", "variant_name": "Pan", "price_delta": 100,
          "option_value_ids": [22]},
         {"product_variant_id": 112, "name": "Pepperoni", "variant_name": "Thin", "price_delta": 150,
          "option_value_ids": [21]}]},
       {"id": 3, "is_choice": true, "quantity": 1, "name": "Side", "options": [
         {"product_variant_id": 900, "name": "Fries", "price_delta": 0, "is_default": true},
         {"product_variant_id": 901, "name": "Salad", "price_delta": 0}]}]}]})")));
        Sheet deal(menu, 1);
        QVERIFY(deal.taps(taps));
        QCOMPARE(deal.chips(u"deal-2-flavour"_s), flavours);
        QCOMPARE(deal.picks(), picks);
        QCOMPARE(deal.c.missingText(), missing);
    }

    void aDealPizzaInHalves() {
        Sheet deal(30);
        QVERIFY(deal.taps(
            u"deal-2-axis-2:Thin deal-2-half:½_Pepperoni deal-3:Water deal-3:Water deal-3:Cola_—_1.5_litre "
            "deal-4:Sauce_pot_—_Red"_s));
        QCOMPARE(deal.field(u"deal-2-half"_s, "trailing"), u"½ Pepperoni"_s);
        // The surcharge of the halves is the average of theirs: (0 + 151) / 2 is 75.5 and comes
        // out as 76. The pick keeps Margherita as its variant and carries the other half beside
        // it.
        QCOMPARE(deal.picks(), u"2=102x1/112 Pepperoni 76, 3=210x2 0, 3=201x1 40, 4=240x1 20"_s);
        // 1950 + 76 for the halves (0 and 151) + 40 + 20.
        QCOMPARE(deal.addPrice(), u"Rs 2,086.00"_s);
        QVERIFY(deal.c.confirm());
        const CartLine &line = deal.onlyLine();
        QCOMPARE(line.variant().id, 300);
        QCOMPARE(line.dealPicks().size(), std::size_t(4));
        const DealPick &pizza = line.dealPicks().front();
        QCOMPARE(pizza.label, u"Margherita — Large Thin"_s);
        QCOMPARE(pizza.name, u"Margherita"_s);
        QCOMPARE(pizza.variantName, u"Large Thin"_s);
        QCOMPARE(pizza.halfName, u"Pepperoni"_s);
        QCOMPARE(line.unitPrice(), 2086.0);

        // Another crust takes the other half along when its flavour comes that way too.
        Sheet pan(30);
        QVERIFY(pan.taps(u"deal-2-half:½_Pepperoni deal-2-axis-2:Pan"_s));
        QCOMPARE(pan.field(u"deal-2-half"_s, "trailing"), u"½ Pepperoni"_s);
        // Both halves moved to Pan, variants 103 and 113, so the surcharge is worked out again
        // from the pan prices: (100 + 250) / 2 = 175.
        QCOMPARE(pan.picks(), u"2=103x1/113 Pepperoni 175"_s);

        // Another pick leaves the stored half without a match: the pizza is whole again.
        Sheet again(30);
        QVERIFY(again.taps(u"deal-2-half:½_Pepperoni deal-2-axis-2:Thin deal-2-flavour:Pepperoni"_s));
        QCOMPARE(again.field(u"deal-2-half"_s, "trailing"), u"Whole pizza"_s);
        // With Pepperoni as the pick, a Pepperoni half would be the same flavour twice. The pick
        // has no second half and is charged the full 151, not an average.
        QCOMPARE(again.picks(), u"2=112x1 151"_s);
    }
};

// Supplies `main()` and runs the slots of the class. Because the class with `Q_OBJECT` is defined
// in a source file, its generated moc code has to be included here, after the class definition.
QTEST_MAIN(TestOptionsSheet)
#include "tst_options_sheet.moc"
