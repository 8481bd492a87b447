/*
 * Checks which variants may form the other half of a chosen one, first across the whole menu and
 * then among the options of one deal item. Both tests look the chosen variant up in one shared
 * menu, run the search and join the ids found into a string, so a wrong member and a wrong order
 * both fail. On the menu a partner must share the category; in a deal the item's own options set
 * the limit instead. An empty string is the expected answer wherever no half can be offered.
 */
#include "features/menu_browser/half_partners.h"
#include "support/json_of.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace half_partners;

namespace {
// Sizes Small and Large split into halves, Regular does not; a crust says nothing of halves.
// Pizzas in category 1 (Veggie may not be halved, Margherita also comes as a large pan), a Hawaiian
// in category 2, two breads of a size that never splits, a pizza without option values, two
// uncategorised pizzas, and a meal deal whose pizza slot offers most of them.
const Menu &menu() {
    // Margherita alone declares the option types; the other products just refer to values 11, 12,
    // 13 and 21. Whether Pepperoni's Large splits is therefore known from Margherita's
    // half_and_half flags. The menu is static, so references to its products and deal items stay
    // valid for the whole run.
    static const Menu built = Menu::fromBundle(jsonOf(R"({"products": [
      {"id": 10, "name": "Margherita", "type": "variant", "category_id": 1,
       "option_types": [
         {"id": 1, "name": "Size", "sort_order": 1, "values": [
           {"id": 11, "name": "Small", "half_and_half": true}, {"id": 12, "name": "Large", "half_and_half": true},
           {"id": 13, "name": "Regular"}]},
         {"id": 2, "name": "Crust", "sort_order": 2, "values": [{"id": 21, "name": "Thin"}]}],
       "variants": [{"id": 100, "option_value_ids": [11]}, {"id": 101, "option_value_ids": [12]},
                    {"id": 102, "option_value_ids": [12, 21]}, {"id": 104, "option_value_ids": [12]}]},
      {"id": 11, "name": "Pepperoni", "type": "variant", "category_id": 1,
       "variants": [{"id": 110, "option_value_ids": [11]}, {"id": 111, "option_value_ids": [12]},
                    {"id": 112, "option_value_ids": [21, 12]}]},
      {"id": 12, "name": "Veggie", "type": "variant", "category_id": 1, "can_be_half": false,
       "variants": [{"id": 120, "option_value_ids": [12]}]},
      {"id": 13, "name": "Hawaiian", "type": "variant", "category_id": 2,
       "variants": [{"id": 131, "option_value_ids": [12]}]},
      {"id": 14, "name": "Garlic bread", "type": "variant", "category_id": 1,
       "variants": [{"id": 140, "option_value_ids": [13]}]},
      {"id": 15, "name": "Cheese bread", "type": "variant", "category_id": 1,
       "variants": [{"id": 150, "option_value_ids": [13]}]},
      {"id": 16, "name": "Plain", "type": "variant", "category_id": 1, "variants": [{"id": 160}]},
      {"id": 17, "name": "Tikka", "type": "variant", "category_id": 1,
       "variants": [{"id": 171, "option_value_ids": [12]}]},
      {"id": 18, "name": "House", "type": "variant", "variants": [{"id": 181, "option_value_ids": [12]}]},
      {"id": 19, "name": "Special", "type": "variant", "variants": [{"id": 191, "option_value_ids": [12]}]},
      {"id": 30, "name": "Meal", "type": "deal", "category_id": 1,
       "variants": [{"id": 300, "option_value_ids": [12]}],
       "deal_items": [
         {"id": 5, "is_choice": true, "quantity": 1, "options": [
           {"product_variant_id": 101, "option_value_ids": [12]},
           {"product_variant_id": 111, "option_value_ids": [12]},
           {"product_variant_id": 131, "option_value_ids": [12]},
           {"product_variant_id": 120, "option_value_ids": [12]},
           {"product_variant_id": 100, "option_value_ids": [11]},
           {"product_variant_id": 104, "option_value_ids": [12]},
           {"product_variant_id": 999, "option_value_ids": [12]},
           {"product_variant_id": 140, "option_value_ids": [13]},
           {"product_variant_id": 150, "option_value_ids": [13]}]},
         {"id": 6, "is_choice": true, "quantity": 2, "options": [
           {"product_variant_id": 101, "option_value_ids": [12]},
           {"product_variant_id": 111, "option_value_ids": [12]}]}]}]})"));
    return built;
}

// The lookup is dereferenced unchecked, so the id has to be on the menu.
const Product &productWith(std::int64_t variantId) {
    return *MenuLookup::byVariantId(menu(), variantId)->product;
}
} // namespace

class TestHalfPartners : public QObject {
    Q_OBJECT
private slots:
    void partnersOfAVariant_data() {
        QTest::addColumn<qint64>("variantId");
        // Product/variant of each partner, in menu order.
        QTest::addColumn<QString>("partners");
        // Of the variants with just value 12, 104 is the same product, 120 may not be halved, 131
        // is in another category, 181 and 191 have none, and 300 is a deal. That leaves 111 and
        // 171.
        QTest::newRow("large: other large pizzas of the category") << qint64(101) << u"11/111 17/171"_s;
        QTest::newRow("small: the other small") << qint64(110) << u"10/100"_s;
        // 102 lists its values as 12, 21 and 112 as 21, 12; they still match. Variants with 12
        // alone do not, as the whole set has to agree.
        QTest::newRow("the same values in any order") << qint64(102) << u"11/112"_s;
        // One product can appear twice: Margherita's 101 and 104 both have just value 12. Its 102
        // also has the crust 21 and stays out.
        QTest::newRow("every variant of the same values") << qint64(111) << u"10/101 10/104 17/171"_s;
        QTest::newRow("a product that may not be halved") << qint64(120) << QString();
        QTest::newRow("alone in its category") << qint64(131) << QString();
        // 150 has the same value and category, but Regular carries no half_and_half flag.
        QTest::newRow("values that never split") << qint64(140) << QString();
        QTest::newRow("no option values") << qint64(160) << QString();
        QTest::newRow("no category pairs with no category") << qint64(181) << u"19/191"_s;
        // The Meal has value 12 and category 1 like the large pizzas, so its type is what rules it
        // out.
        QTest::newRow("a deal") << qint64(300) << QString();
    }
    void partnersOfAVariant() {
        QFETCH(qint64, variantId);
        const auto chosen = MenuLookup::byVariantId(menu(), variantId);
        // Stops the test before the lookup result is dereferenced below.
        QVERIFY(chosen);
        QStringList partners;
        for (const MenuMatch &partner : halfPartners(menu(), *chosen->product, chosen->variant))
            partners.append(QString::number(partner.product->id) + u'/' +
                            QString::number(partner.variant->id));
        QTEST(partners.join(u' '), "partners");
        // A product without a chosen variant has no size to match, so a null variant must give an
        // empty list.
        QVERIFY(halfPartners(menu(), *chosen->product, nullptr).empty());
    }

    void partnersInADeal_data() {
        QTest::addColumn<qint64>("dealItemId");
        QTest::addColumn<qint64>("chosen");
        // Variant ids of the partner options, in the item's order.
        QTest::addColumn<QString>("partners");
        // 131 counts although it is in category 2. 171, a partner of 101 on the menu, is absent
        // because this item does not offer it; 100 is another size and 104 the same product.
        QTest::newRow("other products of the same values, any category")
            << qint64(5) << qint64(101) << u"111 131"_s;
        QTest::newRow("a product that may not be halved") << qint64(5) << qint64(120) << QString();
        QTest::newRow("values that never split") << qint64(5) << qint64(140) << QString();
        // 101 and 111 would match by their values, but the item's quantity is 2, and then no
        // halves are offered.
        QTest::newRow("an item of two picks") << qint64(6) << qint64(101) << QString();
        // Option 999 carries value 12 like its neighbours, yet no product on the menu has that
        // variant, so it gets no partners and is no partner of 101 either.
        QTest::newRow("an option off the menu") << qint64(5) << qint64(999) << QString();
    }
    void partnersInADeal() {
        QFETCH(qint64, dealItemId);
        QFETCH(qint64, chosen);
        const Product &deal = productWith(300);
        // Both finds are dereferenced without a check against end(), so a new row must name an
        // item of deal 300 and an option inside that item.
        const DealItem &item = *std::ranges::find(deal.dealItems, dealItemId, &DealItem::id);
        const DealOption &option = *std::ranges::find(item.options, chosen, &DealOption::variantId);
        QStringList partners;
        for (const DealOption &partner : dealHalfPartners(menu(), item, option))
            partners.append(QString::number(partner.variantId));
        QTEST(partners.join(u' '), "partners");
    }
};

QTEST_MAIN(TestHalfPartners)
#include "tst_half_partners.moc"
