// The free item sheet: whether a gift asks at all, which option starts chosen with which
// modifiers, narrowing by size, the required and the capped groups, and the sheet on screen
// answering the pay sheet's call. Screenshot of a gift of three units.

#include "features/menu_browser/free_item_sheet.h"
#include "features/menu_browser/free_item_sheet_controller.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/view_values.h"
#include "support/wide_ids.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Lemonade and Iced tea by Size (Small, Large); the lemonade's Ice is required, two of three, and
// its Mint syrup costs 40. A Cookie whose required Warmth has a minimum of 0; a Brownie with nothing.
std::shared_ptr<const Menu> drinksMenu() {
    // Both statics are built on the first call and shared for the rest of the run, so a changed id
    // or price here reaches every test that uses this menu. No variant has id 99; tests use it for
    // a gift option missing from the menu, so it must stay unused.
    static const auto data = jsonOf(R"({
  "products": [
    {"id": 5, "name": "Lemonade", "type": "variant",
     "option_types": [{"id": 1, "name": "Size", "sort_order": 1, "values": [
       {"id": 11, "name": "Small"}, {"id": 12, "name": "Large"}]}],
     "variants": [
       {"id": 51, "name": "Small", "price": 200, "option_value_ids": [11]},
       {"id": 52, "name": "Large", "price": 300, "option_value_ids": [12]}],
     "modifier_groups": [
       {"id": 1, "name": "Ice", "min_select": 2, "max_select": 2, "is_required": true, "modifiers": [
         {"id": 501, "modifier_group_id": 1, "name": "Cubes", "price_delta": 0, "is_default": true},
         {"id": 502, "modifier_group_id": 1, "name": "Crushed", "price_delta": 0},
         {"id": 503, "modifier_group_id": 1, "name": "Shaved", "price_delta": 0}]},
       {"id": 2, "name": "Syrup", "max_select": 0, "modifiers": [
         {"id": 504, "modifier_group_id": 2, "name": "Mint", "price_delta": 40}]}]},
    {"id": 6, "name": "Iced tea", "type": "variant",
     "option_types": [{"id": 1, "name": "Size", "sort_order": 1, "values": [
       {"id": 11, "name": "Small"}, {"id": 12, "name": "Large"}]}],
     "variants": [
       {"id": 61, "name": "Small", "price": 180, "option_value_ids": [11]},
       {"id": 62, "name": "Large", "price": 260, "option_value_ids": [12]}]},
    {"id": 7, "name": "Cookie", "type": "variant", "variants": [{"id": 71, "name": "Regular", "price": 90}],
     "modifier_groups": [
       {"id": 3, "name": "Warmth", "min_select": 0, "max_select": 1, "is_required": true, "modifiers": [
         {"id": 701, "modifier_group_id": 3, "name": "Warm", "price_delta": 0},
         {"id": 702, "modifier_group_id": 3, "name": "Cold", "price_delta": 0}]}]},
    {"id": 8, "name": "Brownie", "type": "variant", "variants": [{"id": 81, "name": "Regular", "price": 120}]}]
})");
    static const auto menu = std::make_shared<const Menu>(Menu::fromBundle(data));
    return menu;
}

// The first id also becomes the gift's own variant, so the order of the ids decides what the sheet
// can start with. The list must not be empty, since front() is undefined then. Options get names
// like "Option 81", unlike the menu's "Brownie", which lets a test tell which of the two the sheet
// shows.
FreeGift giftOf(std::vector<std::int64_t> variantIds, int units = 1) {
    FreeGift gift{.units = units, .variantId = variantIds.front(), .name = u"Free drink"_s};
    for (const std::int64_t id : variantIds)
        gift.options.push_back({.variantId = id, .name = u"Option "_s + QString::number(id), .price = 0});
    return gift;
}

using Ids = std::vector<std::int64_t>;
} // namespace

class TestFreeItemSheet : public QObject {
    Q_OBJECT
private slots:
    // Variants 81 and 99 give no question alone, yet together they do, so having two options is
    // enough even when one is missing from the menu. With a single option its product decides: the
    // Cookie (71) has the Warmth group, the Brownie (81) has none.
    void asks_data() {
        QTest::addColumn<Ids>("options");
        QTest::addColumn<bool>("asks");
        QTest::newRow("one option with nothing to choose") << Ids{81} << false;
        QTest::newRow("one option with a group") << Ids{71} << true;
        QTest::newRow("one option not on the menu") << Ids{99} << false;
        QTest::newRow("two options") << Ids{81, 99} << true;
    }
    void asks() {
        QFETCH(Ids, options);
        QFETCH(bool, asks);
        QCOMPARE(freeItemAsks(*drinksMenu(), giftOf(options)), asks);
    }

    // A variant's, a group's or a modifier's id no JS number holds, as the sheet's chips hold it and
    // hand it back, chooses that one, never the one beside it; a text that is no id taps nothing.
    void wideIdsComeBackWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideIdsComeBackWhole() {
        QFETCH(qint64, id);
        using Json = nlohmann::ordered_json;
        // The wide number serves as variant, group and modifier id at once, and id - 1 stands
        // beside it among the variants and the modifiers. A double turns 9007199254740993 into
        // 9007199254740992, so with such an id a step through a JS number would land on the
        // neighbour.
        const Json modifiers =
            Json::array({{{"id", id}, {"modifier_group_id", id}, {"name", "Warm"}, {"price_delta", 0}},
                         {{"id", id - 1}, {"modifier_group_id", id}, {"name", "Cold"}, {"price_delta", 0}}});
        const Json data = {
            {"products",
             Json::array({{{"id", 7},
                           {"name", "Cookie"},
                           {"type", "variant"},
                           {"variants", Json::array({{{"id", id - 1}, {"name", "Small"}, {"price", 90}},
                                                     {{"id", id}, {"name", "Big"}, {"price", 120}}})},
                           {"modifier_groups", Json::array({{{"id", id},
                                                             {"name", "Warmth"},
                                                             {"max_select", 1},
                                                             {"modifiers", modifiers}}})}}})}};
        const auto menu = std::make_shared<const Menu>(Menu::fromBundle(data));
        // The gift lists id - 1 first, so the sheet starts on the neighbour and a tap on id has to
        // change the choice to pass.
        FreeItemSheetController sheet(FreeItemSheet(menu, giftOf({id - 1, id}), {}, std::nullopt));
        // The chip of `chipId` in the section of `kind`, tapped as the sheet's view taps it.
        const auto tapAsView = [&](const QString &kind, qint64 chipId) {
            // Finds the section by kind, then the chip by its id as text, and calls tap by name
            // with the values passed through asViewHolds. A chip that is not found ends in false,
            // so the QVERIFY around the call fails instead of passing without a tap.
            for (const QVariant &section : sheet.sections()) {
                const QVariantMap fields = section.toMap();
                if (fields[u"kind"_s] != kind) continue;
                for (const QVariant &chip : fields[u"chips"_s].toList())
                    if (chip.toMap()[u"id"_s].toString() == QString::number(chipId))
                        return callAsView(
                            &sheet, "tap",
                            {kind, asViewHolds(fields[u"index"_s]), asViewHolds(chip.toMap()[u"id"_s])});
            }
            return false;
        };
        // The text goes in once as the variant and once as the group, with the other arguments
        // valid, so nothing else can be the reason a tap is ignored.
        for (const QString &garbage : wide_ids::garbage) {
            sheet.tap(u"pick"_s, u"0"_s, garbage);
            sheet.tap(u"group"_s, garbage, QString::number(id));
        }
        QCOMPARE(sheet.sheet().chosenVariantId(), std::optional<std::int64_t>(id - 1));
        QVERIFY(tapAsView(u"pick"_s, id));
        QCOMPARE(sheet.sheet().chosenVariantId(), std::optional<std::int64_t>(id));
        QVERIFY(tapAsView(u"group"_s, id));
        QCOMPARE(sheet.sheet().chosenModifierIds(), Ids{id});
    }

    // Started from the gift's own variant: its required defaults, one short of the Ice's two.
    void choosingBySizeAndGroups() {
        FreeItemSheetController sheet(
            FreeItemSheet(drinksMenu(), giftOf({51, 52, 61, 62}), {}, std::nullopt));
        QCOMPARE(sheet.sheet().chosenVariantId(), std::optional<std::int64_t>(51));
        QCOMPARE(sheet.sheet().chosenModifierIds(), Ids{501});
        QCOMPARE(sheet.missingText(), u"Choose Ice."_s);
        QVERIFY(!sheet.canConfirm());
        // The button names the product, not the variant "Small" or the gift's "Option 51".
        QCOMPARE(sheet.confirmText(), u"Lemonade"_s);

        // For a group the second argument is the group's id: Ice is 1, and the Cookie's only group
        // is tapped as 3. For an axis it is not the id: Size has id 1 but is tapped as 0.
        sheet.tap(u"group"_s, u"1"_s, u"502"_s);
        QVERIFY(sheet.canConfirm());
        // Ice is full with 501 and 502, so the tap on 503 is ignored and pushes neither out. A
        // group capped at one, like Warmth, swaps instead.
        sheet.tap(u"group"_s, u"1"_s, u"503"_s); // two is the most
        QCOMPARE(sheet.sheet().chosenModifierIds(), (Ids{501, 502}));
        // A max_select of 0 does not block the group: Mint is taken and turns up in the result
        // below.
        sheet.tap(u"group"_s, u"2"_s, u"504"_s);
        // A tap on a chosen modifier takes it off, which makes room for 503. The taps add 502, 504
        // and 503 in that order, while the result has to list 502, 503, 504.
        sheet.tap(u"group"_s, u"1"_s, u"501"_s);
        sheet.tap(u"group"_s, u"1"_s, u"503"_s);
        // The result keeps the groups' order, not the order of the taps.
        QCOMPARE(sheet.sheet().result(), (FreeItemChoice{.modifierIds = {502, 503, 504}, .variantId = 51}));

        // Another size drops the chosen lemonade; the flavours follow the size.
        sheet.tap(u"axis"_s, u"0"_s, u"12"_s);
        // Variant 52 is the same lemonade in Large, but it is not chosen in place of 51; it has to
        // be tapped.
        QCOMPARE(sheet.sheet().chosenVariantId(), std::nullopt);
        QCOMPARE(sheet.confirmText(), u"Choose"_s);
        const QVariantList sections = sheet.sections();
        // With no variant chosen there is no product whose groups could be asked, so just the
        // sizes and the flavours remain.
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[0].toMap()[u"title"_s].toString(), u"SIZE"_s);
        const QVariantMap flavours = sections[1].toMap();
        QCOMPARE(flavours[u"title"_s].toString(), u"FLAVOUR"_s);
        // Joining key and label lets one comparison cover the variant behind a chip, its text and
        // its place in the row. The on-screen test finds the flavour chips by these same keys.
        QStringList keys;
        for (const QVariant &chip : flavours[u"chips"_s].toList())
            keys << chip.toMap()[u"key"_s].toString() + u'=' + chip.toMap()[u"label"_s].toString();
        QCOMPARE(keys, (QStringList{u"free-52=Lemonade"_s, u"free-62=Iced tea"_s}));
        sheet.tap(u"pick"_s, u"0"_s, u"62"_s);
        // Iced tea has no groups, so it can be confirmed at once, and the lemonade's Ice and Mint
        // must not follow it into the result.
        QVERIFY(sheet.canConfirm());
        QCOMPARE(sheet.sheet().result(), (FreeItemChoice{.modifierIds = {}, .variantId = 62}));
    }

    void startingChoice_data() {
        QTest::addColumn<Ids>("options");
        QTest::addColumn<Ids>("cartModifiers");
        QTest::addColumn<std::int64_t>("cartVariant"); // 0: none
        QTest::addColumn<std::int64_t>("chosen");      // 0: none
        QTest::addColumn<Ids>("modifiers");
        QTest::newRow("the cart's choice, its modifiers kept")
            << Ids{52, 51} << Ids{503, 501} << std::int64_t(51) << std::int64_t(51) << Ids{503, 501};
        // Variant 71 is on the menu but not among the gift's options. The sheet then starts with
        // nothing chosen instead of falling back to 51, and the cart's modifier 701 is dropped
        // too.
        QTest::newRow("a cart variant the gift no longer has")
            << Ids{51, 52} << Ids{701} << std::int64_t(71) << std::int64_t(0) << Ids{};
        // The gift's own variant is 99, the first id, which the menu lacks. Neither 81 nor 71
        // steps in for it.
        QTest::newRow("a gift variant missing from the menu")
            << Ids{99, 81, 71} << Ids{} << std::int64_t(0) << std::int64_t(0) << Ids{};
    }
    void startingChoice() {
        QFETCH(Ids, options);
        QFETCH(Ids, cartModifiers);
        QFETCH(std::int64_t, cartVariant);
        QFETCH(std::int64_t, chosen);
        QFETCH(Ids, modifiers);
        const FreeItemSheet sheet(drinksMenu(), giftOf(options), cartModifiers,
                                  cartVariant ? std::optional(cartVariant) : std::nullopt);
        QCOMPARE(sheet.chosenVariantId().value_or(0), chosen);
        // The first row expects 503 before 501, as the cart had them: the starting modifiers are
        // not put into menu order here, unlike those in result().
        QCOMPARE(sheet.chosenModifierIds(), modifiers);
        // Confirming needs a chosen variant and no unmet group. In the first row two Ice modifiers
        // meet the minimum of two; the other rows have no variant.
        QCOMPARE(sheet.canConfirm(), false || (chosen != 0 && !sheet.missing()));
    }

    // Without axes the options read as the gift names them; a required group whose minimum is 0
    // still needs one.
    void optionsWithoutAxes() {
        FreeItemSheetController sheet(FreeItemSheet(drinksMenu(), giftOf({99, 81, 71}), {}, std::nullopt));
        QCOMPARE(sheet.confirmText(), u"Choose"_s);
        const QVariantMap choose = sheet.sections().front().toMap();
        QCOMPARE(choose[u"title"_s].toString(), u"CHOOSE"_s);
        // Three options went in, but 99 is not on the menu and gets no chip.
        QCOMPARE(choose[u"chips"_s].toList().size(), 2);
        QCOMPARE(choose[u"chips"_s].toList()[0].toMap()[u"label"_s].toString(), u"Option 81"_s);
        sheet.tap(u"pick"_s, u"0"_s, u"71"_s);
        QCOMPARE(sheet.missingText(), u"Choose Warmth."_s);
        sheet.tap(u"group"_s, u"3"_s, u"701"_s);
        sheet.tap(u"group"_s, u"3"_s, u"702"_s); // one at most: the other gives way
        sheet.tap(u"group"_s, u"3"_s, u"702"_s); // and the marked one stays
        QCOMPARE(sheet.sheet().chosenModifierIds(), Ids{702});
        QVERIFY(sheet.canConfirm());
    }

    // On screen, for the pay sheet: three units, a size, a flavour, a priced syrup, then done.
    void theSheetOnScreen() {
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.loadSource(
            "import QtQuick\nimport Tavrilo\nRectangle { color: TavriloTheme.tokens.background }\n"));
        // The task stays open while the test clicks; its value is read after isDone() turns true.
        TaskWatch<std::optional<FreeItemChoice>> picking(
            pickFreeItem(h.root(), giftOf({51, 52, 61, 62}, 3), drinksMenu(), {}, std::nullopt));
        // Waits until the sheet is up, because the checks below dereference what findVisible
        // returns.
        QTRY_VERIFY(h.findVisible(u"free-item-done"_s));
        QCOMPARE(h.findVisible(u"sheet-header-subtitle"_s)->property("text").toString(), u"3 FREE"_s);
        QCOMPARE(h.findVisible(u"free-item-missing"_s)->property("text").toString(), u"Choose Ice."_s);
        QVERIFY(!h.findVisible(u"free-item-done"_s)->isEnabled());
        // The item is free, but a modifier's price still shows: a price_delta of 40 reads as Rs
        // 40.00. Modifier chips are found by free-option- and the modifier's id, size chips by
        // free-axis- and the value's id.
        QCOMPARE(h.findVisible(u"free-option-504"_s)->property("text").toString(), u"Mint +Rs 40.00"_s);
        // The chips are clicked where they show once their row is laid out.
        const auto x = [&](const QString &name) { return h.findVisible(name)->mapToScene(QPointF()).x(); };
        // Before the layout is done, a click meant for Crushed could hit another chip. Rising x
        // positions show that the row has been placed.
        QTRY_VERIFY(x(u"free-option-501"_s) < x(u"free-option-502"_s) &&
                    x(u"free-option-502"_s) < x(u"free-option-503"_s));
        // Cubes is marked by default, so one click on Crushed brings Ice to its two and enables
        // the done button.
        QVERIFY(h.click(u"free-option-502"_s));
        QTRY_VERIFY(h.findVisible(u"free-item-done"_s)->isEnabled());
        QVERIFY(h.findVisible(u"free-option-502"_s)->property("checked").toBool());
        QVERIFY(!h.findVisible(u"free-option-503"_s)->property("checked").toBool());
        // Taken while the lemonade and its groups are on screen; the size change that follows
        // drops them.
        QVERIFY(!h.screenshot(u"free-item-sheet"_s).isEmpty());
        QVERIFY(h.click(u"free-axis-12"_s));
        // The presence check comes first because x() dereferences the item, and && skips those
        // calls while free-62 is not shown.
        QTRY_VERIFY(h.findVisible(u"free-62"_s) && x(u"free-52"_s) < x(u"free-62"_s));
        QVERIFY(h.click(u"free-62"_s));
        QVERIFY(h.click(u"free-item-done"_s));
        QTRY_VERIFY(picking.isDone());
        QCOMPARE(*picking.value(), (FreeItemChoice{.modifierIds = {}, .variantId = 62}));
        QML_VERIFY_CLEAN(h);
    }

    // The Cookie's required Warmth is still unanswered, so this sheet could not be confirmed, yet
    // closing it must end the task.
    void closingGivesNothing() {
        QmlHarness h;
        QVERIFY(h.loadSource("import QtQuick\nRectangle {}\n"));
        TaskWatch<std::optional<FreeItemChoice>> picking(
            pickFreeItem(h.root(), giftOf({71}), drinksMenu(), {}, std::nullopt));
        QTRY_VERIFY(h.findVisible(u"sheet-header-close"_s));
        QVERIFY(h.click(u"sheet-header-close"_s));
        QTRY_VERIFY(picking.isDone());
        // Read after isDone(), so an empty value means the task finished without a choice, not
        // that it is still waiting.
        QVERIFY(!picking.value());
    }
};

// The Q_OBJECT class is defined in a .cpp, so the generated .moc has to be included after it for
// the test to link.
QTEST_MAIN(TestFreeItemSheet)
#include "tst_free_item_sheet.moc"
