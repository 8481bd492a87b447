/*
 * Checks how a menu is read from the JSON text of a bundle and how products, variants, charges,
 * option types and pictures are then found in it. Most tests build a fresh menu through menuOf, so
 * no state passes from one test or row to another. A slot ending in _data lists inputs with their
 * expected results, and the slot of the same name runs once per row. Lookups answer with pointers
 * to products and variants, which found and idsOf turn into texts and id lists that can be
 * compared and printed. A few tests skip menuOf and hand a nlohmann tree straight to
 * Menu::fromBundle, Campaign::fromJson or menuImageUrls.
 */
#include "core/bounded_json.h"
#include "domain/both_readers.h"
#include "domain/bundle_answer.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "support/fake_service.h"
#include "support/json_of.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
ordered_json parsed(const char *text) { return jsonOf(text); }

// The menu both readers give: nlohmann's tree of the kept copy, simdjson's of the service's answer.
Menu menuOf(const char *bundle) { return both_readers::menuOf(bundle); }

// A menu to look things up in: barcodes on variants and products, SKUs in mixed case, categories.
const char *kShelf = R"({
  "categories": [{"id": 1, "name": "Pizza"}, {"id": 2, "name": "Drinks"}],
  "products": [
    {"id": 10, "name": "Margherita Pizza", "category_id": 1, "barcode": "PZ-1",
     "variants": [{"id": 100, "name": "Small", "sku": "MARG-S", "barcode": "111"},
                  {"id": 101, "name": "Large", "sku": "marg-L", "barcode": "222"}]},
    {"id": 11, "name": "Cola", "category_id": 2, "barcode": "abc",
     "variants": [{"id": 110, "name": "Can", "barcode": "333"}]},
    {"id": 12, "name": "Gift card", "barcode": "999", "variants": []},
    {"id": 13, "name": "Lemonade", "category_id": 2, "barcode": "XYZ-LEMON",
     "variants": [{"id": 130, "name": "Glass", "sku": "111"}]}
  ]})";

// Writes a match as "product/variant" so that one text column can hold each outcome: "10/101" for
// a variant, "10/-" when the product matched without settling on a variant, and "none" for no
// match.
QString found(const std::optional<MenuMatch> &match) {
    if (!match) return u"none"_s;
    return QString::number(match->product->id) + u"/"_s +
           (match->variant ? QString::number(match->variant->id) : u"-"_s);
}

// Keeps the order and any repeats of the list, so a comparison also fails when products come in
// another order or one is shown twice. The pointers are read here, so the menu they came from must
// still be alive.
QList<std::int64_t> idsOf(const std::vector<const Product *> &products) {
    QList<std::int64_t> ids;
    for (const Product *product : products)
        ids.append(product->id);
    return ids;
}
} // namespace

// Qt Test finds the private slots through the meta-object, so a new test needs no registration.
// QFETCH and QTEST find columns by name at run time: a renamed column must be renamed in both
// slots of the pair.
class TestMenu : public QObject {
    Q_OBJECT
private slots:
    // Values are streamed in the order the columns were added, and each must have exactly its
    // column's type, hence 100.0 and not 100. The rows give every setting, as the whole result is
    // compared each time.
    void settingsAndTheirDefaults_data() {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<double>("maxDiscount");
        QTest::addColumn<double>("deliveryCharge");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("roundCash");
        QTest::addColumn<bool>("freeItemTax");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("company");
        QTest::newRow("empty bundle")
            << u"{}"_s << 100.0 << 0.0 << true << false << false << u"Rs"_s << u"Tavrilo"_s;
        // A null object is treated like an absent one. A list or a text in the same place refuses
        // the menu, as wrongStructureRefusesTheMenu shows.
        QTest::newRow("nulls count as missing")
            << uR"({"settings": null, "receipt": {"company": null}})"_s << 100.0 << 0.0 << true << false
            << false << u"Rs"_s << u"Tavrilo"_s;
        // Text that holds a number is read as that number, leading space included: " 150.5" gives
        // 150.5.
        QTest::newRow("numbers as text")
            << uR"({"settings": {"discounts.max_discount_percent": "15", "order.delivery_charge": " 150.5"}})"_s
            << 15.0 << 150.5 << true << false << false << u"Rs"_s << u"Tavrilo"_s;
        // Text that cannot be read as a number gives the setting's own default, so "lots" leaves
        // the discount limit at 100 and does not turn it into 0.
        QTest::newRow("texts that are no numbers")
            << uR"({"settings": {"discounts.max_discount_percent": "lots", "order.delivery_charge": "free"}})"_s
            << 100.0 << 0.0 << true << false << false << u"Rs"_s << u"Tavrilo"_s;
        // Magnitude is checked as well as form: 1e307 as a number and "-2e12" as text both parse,
        // yet the result equals that of an empty bundle.
        QTest::newRow("numbers no amount can be")
            << uR"({"settings": {"discounts.max_discount_percent": 1e307, "order.delivery_charge": "-2e12"}})"_s
            << 100.0 << 0.0 << true << false << false << u"Rs"_s << u"Tavrilo"_s;
        // The limit itself is allowed, so 1e12 comes through unchanged.
        QTest::newRow("the largest amount") << uR"({"settings": {"order.delivery_charge": 1e12}})"_s << 100.0
                                            << 1e12 << true << false << false << u"Rs"_s << u"Tavrilo"_s;
        QTest::newRow("numbers and flags as sent")
            << uR"({"settings": {"discounts.max_discount_percent": 20, "order.delivery_charge": 99,
                    "order.delivery_charge_editable": false, "order.round_cash_total": true,
                    "discounts.free_item_tax": "charged", "business.currency_symbol": "PKR"},
                  "receipt": {"company": {"name": "Harbour Foods"}}})"_s
            << 20.0 << 99.0 << false << true << true << u"PKR"_s << u"Harbour Foods"_s;
        // Flags are compared strictly while texts are lenient. The text "true" does not switch
        // rounding on, "Charged" with a capital is not "charged", and null leaves the charge
        // editable, but the numbers 5 and 7 become the texts "5" and "7".
        QTest::newRow("only true, false and \"charged\" count")
            << uR"({"settings": {"order.delivery_charge_editable": null, "order.round_cash_total": "true",
                    "discounts.free_item_tax": "Charged", "business.currency_symbol": 5},
                  "receipt": {"company": {"name": 7}}})"_s
            << 100.0 << 0.0 << true << false << false << u"5"_s << u"7"_s;
        // Only a JSON false locks the charge; a 0 is not taken for false.
        QTest::newRow("editable 0 stays editable")
            << uR"({"settings": {"order.delivery_charge_editable": 0}})"_s << 100.0 << 0.0 << true << false
            << false << u"Rs"_s << u"Tavrilo"_s;
    }
    void settingsAndTheirDefaults() {
        QFETCH(QString, bundle);
        // The byte array from toUtf8 is a temporary that lives until the end of this statement,
        // which is long enough for menuOf to read through the pointer. Storing the pointer first
        // and using it on the next line would leave it dangling.
        const Menu menu = menuOf(bundle.toUtf8().constData());
        QTEST(menu.maxDiscountPercent, "maxDiscount");
        QTEST(menu.deliveryCharge, "deliveryCharge");
        QTEST(menu.deliveryChargeEditable, "editable");
        QTEST(menu.roundCashTotal, "roundCash");
        QTEST(menu.freeItemTaxCharged, "freeItemTax");
        QTEST(menu.currencySymbol, "currency");
        QTEST(menu.companyName, "company");
    }

    // The first menu has one entry per list with most fields left out, which shows the defaults;
    // the second has values of the wrong kind in the branch.
    void listsAndBranchAreRead() {
        const Menu menu = menuOf(R"({
          "branch": {"id": 4, "city": "Lahore"},
          "categories": [{"id": 1, "name": "Pizza"}],
          "products": [{"id": 10, "name": "Margherita", "variants": [{"id": 100, "price": 450}]}],
          "taxes": [{"id": 3, "name": "GST", "rate_cash": 16}],
          "campaigns": [{"id": 8, "name": "Lunch", "discount_value": "15", "is_active": 0}],
          "credit_customers": [{"id": 5, "name": "Ali", "phone": "0300"}]})");
        QCOMPARE(menu.branchId, std::optional<std::int64_t>(4));
        QCOMPARE(menu.city, std::optional(u"Lahore"_s));
        QCOMPARE(menu.categories.size(), 1u);
        QCOMPARE(menu.products.at(0).variants.at(0).price, 450.0);
        QCOMPARE(menu.taxes.at(0).rateCash, 16.0);
        const Campaign &lunch = menu.campaigns.at(0);
        QCOMPARE(lunch.discountValue, 15.0);
        // Scope, reward type and free quantity are absent from the bundle, so these three values
        // are the defaults a campaign gets.
        QCOMPARE(lunch.scope, u"all"_s);
        QCOMPARE(lunch.rewardType, u"discount"_s);
        QCOMPARE(lunch.freeQuantity, 1);
        // The bundle sends is_active as 0, which is not a JSON false, so the campaign stays
        // active.
        QVERIFY(lunch.isActive);
        QCOMPARE(menu.creditCustomers.at(0),
                 (CreditCustomer{.id = 5, .name = u"Ali"_s, .phone = u"0300"_s, .address = std::nullopt}));
        QVERIFY(menu.showsPrices());

        // Branch fields are stricter than the settings: an id sent as the text "4" and a city sent
        // as the number 9 both read as missing, with no conversion and no refusal. The one product
        // has no variants, and so no price to show.
        const Menu bare = menuOf(R"({"branch": {"id": "4", "city": 9}, "products": [{"id": 1}]})");
        QCOMPARE(bare.branchId, std::nullopt);
        QCOMPARE(bare.city, std::nullopt);
        QVERIFY(!bare.showsPrices());
    }

    // Calls Campaign::fromJson on a nlohmann tree directly, so this covers that reader alone.
    // Nearly every field has an unexpected kind, and none of them may make the call throw.
    void campaignReadsLeniently() {
        const Campaign c = Campaign::fromJson(parsed(R"({
          "name": null, "priority": "3", "is_active": false, "days_of_week": [6, "7"],
          "order_types": "delivery", "branch_id": null, "buy_quantity": "2", "max_discount_amount": "50",
          "starts_on": "2024-05-01", "ends_on": "someday", "reward_repeats": 1,
          "channels": [{"kind": "counter"}, 5, {"kind": "channel", "order_channel_id": "3"}],
          "card_bins": ["123456"]})"));
        // A null name turns into the text "null", unlike null settings, which count as missing.
        QCOMPARE(c.name, u"null"_s);
        QCOMPARE(c.priority, 3);
        QVERIFY(!c.isActive);
        // List items are converted one by one, so the text "7" joins the number 6. A text where a
        // whole list is expected, as in order_types, gives an empty list.
        QCOMPARE(c.daysOfWeek, (std::vector<std::int64_t>{6, 7}));
        QVERIFY(c.orderTypes.empty());
        QCOMPARE(c.branchId, std::nullopt);
        QCOMPARE(c.buyQuantity, std::optional<std::int64_t>(2));
        QCOMPARE(c.maxDiscountAmount, std::optional(50.0));
        // A date without a time starts at midnight of that day. A text that is no date, such as
        // "someday", leaves the optional empty.
        QCOMPARE(c.startsOn->date(), QDate(2024, 5, 1));
        QCOMPARE(c.startsOn->time(), QTime(0, 0));
        QCOMPARE(c.endsOn, std::nullopt);
        // The 1 sent for reward_repeats is not a JSON true, so the flag keeps its default of
        // false, just as a 0 does not switch off is_active.
        QVERIFY(!c.rewardRepeats);
        // The bare 5 in the list is dropped while its neighbours are kept. A channel without an id
        // holds nullopt, and the id sent as the text "3" becomes 3.
        QCOMPARE(c.channels, (std::vector<CampaignChannel>{{std::nullopt, u"counter"_s}, {3, u"channel"_s}}));
        QVERIFY(c.isCardOffer());
        QVERIFY(c.givesMoneyOff());
    }

    // Wrong values inside an object fall back to defaults, but a wrong container, or an item of
    // these lists that is no object, refuses the whole menu. Each row breaks just one place, so a
    // failure names the check that was lost.
    void wrongStructureRefusesTheMenu_data() {
        QTest::addColumn<QString>("bundle");
        QTest::newRow("settings a list") << uR"({"settings": []})"_s;
        QTest::newRow("receipt a text") << uR"({"receipt": "Harbour"})"_s;
        QTest::newRow("company a number") << uR"({"receipt": {"company": 3}})"_s;
        QTest::newRow("a category that is no object") << uR"({"categories": [1]})"_s;
        QTest::newRow("products an object") << uR"({"products": {"id": 1}})"_s;
        QTest::newRow("a tax that is no object") << uR"({"taxes": ["GST"]})"_s;
        // Null counts as missing for a whole section such as settings, but not as an item of a
        // list: there it is refused like any other value that is no object.
        QTest::newRow("a campaign that is no object") << uR"({"campaigns": [null]})"_s;
        QTest::newRow("a credit customer that is no object") << uR"({"credit_customers": [[]]})"_s;
        QTest::newRow("the bundle a list") << uR"([])"_s;
    }
    void wrongStructureRefusesTheMenu() {
        QFETCH(QString, bundle);
        // Passes only when this exception type, or one derived from it, is thrown; another type
        // fails the row even though the bundle was refused.
        QVERIFY_THROWS_EXCEPTION(CatalogueFormatError, Menu::fromBundle(jsonOf(bundle.toStdString())));
        // An answer whose bundle is no object is no bundle: the answer reader refuses it before.
        if (bundle.startsWith(u'{')) QVERIFY(!both_readers::refusalOf(bundle.toStdString()).empty());
    }

    // The rows follow the order of precedence: an order type other than delivery costs nothing,
    // then a typed charge wins, then the area's own charge, and last the menu's setting of 200.
    void deliveryCharges_data() {
        QTest::addColumn<std::optional<std::int64_t>>("area");
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<std::optional<double>>("typed");
        QTest::addColumn<double>("charge");
        using Area = std::optional<std::int64_t>;
        using Typed = std::optional<double>;
        // Area and Typed give each value the exact optional type of its column; a bare 1 or 80
        // would not match it.
        QTest::newRow("takeaway with a typed charge") << Area(1) << u"takeaway"_s << Typed(80) << 0.0;
        QTest::newRow("typed charge wins") << Area(1) << u"delivery"_s << Typed(80) << 80.0;
        // A typed 0 is a filled optional and must give 0. Testing the number in place of the
        // optional would fall through to the area's 120.
        QTest::newRow("typed zero is a charge") << Area(1) << u"delivery"_s << Typed(0) << 0.0;
        QTest::newRow("area's own charge") << Area(1) << u"delivery"_s << Typed() << 120.0;
        QTest::newRow("area with null charge") << Area(2) << u"delivery"_s << Typed() << 200.0;
        QTest::newRow("area with a text charge") << Area(3) << u"delivery"_s << Typed() << 200.0;
        QTest::newRow("area with a text id is unknown") << Area(4) << u"delivery"_s << Typed() << 200.0;
        QTest::newRow("decimal id truncates") << Area(5) << u"delivery"_s << Typed() << 55.0;
        // The area's charge of 1e307 is out of range, so the setting's 200 applies as if the area
        // had none.
        QTest::newRow("area with a charge no till holds") << Area(6) << u"delivery"_s << Typed() << 200.0;
        QTest::newRow("no area") << Area() << u"delivery"_s << Typed() << 200.0;
    }
    void deliveryCharges() {
        QFETCH(std::optional<std::int64_t>, area);
        QFETCH(QString, orderType);
        QFETCH(std::optional<double>, typed);
        const Menu menu = menuOf(R"({"settings": {"order.delivery_charge": 200},
          "areas": [{"id": 1, "delivery_charge": 120}, {"id": 2, "delivery_charge": null},
                    {"id": 3, "delivery_charge": "90"}, {"id": "4", "delivery_charge": 10},
                    {"id": 5.0, "delivery_charge": 55}, {"id": 7.5, "delivery_charge": 70},
                    {"id": 6, "delivery_charge": 1e307}, "not an area"]})");
        QTEST(menu.deliveryChargeFor(area, orderType, typed), "charge");
        // Five of the eight entries are kept. An unusable area, even one that is no object, is
        // left out without refusing the menu, unlike a bad category or tax.
        QCOMPARE(menu.areaCharges.size(), 5u);
    }

    // Each text is tried with both lookups: byBarcode compares barcodes exactly, while byCode
    // tries the same barcodes first and then SKUs in any case.
    void codesAndBarcodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("byBarcode");
        QTest::addColumn<QString>("byCode");
        QTest::newRow("variant barcode") << u"222"_s << u"10/101"_s << u"10/101"_s;
        // "111" is the barcode of variant 100 and the SKU of variant 130, and the barcode answers
        // in both lookups.
        QTest::newRow("a variant barcode before another's SKU") << u"111"_s << u"10/100"_s << u"10/100"_s;
        QTest::newRow("product barcode gives no variant") << u"PZ-1"_s << u"10/-"_s << u"10/-"_s;
        QTest::newRow("barcodes match exactly") << u"pz-1"_s << u"none"_s << u"none"_s;
        // Product 12 holds this barcode but has no variants, so there would be nothing to sell and
        // it gives no match.
        QTest::newRow("product barcode without variants") << u"999"_s << u"none"_s << u"none"_s;
        QTest::newRow("SKU in another case") << u"Marg-s"_s << u"none"_s << u"10/100"_s;
        QTest::newRow("SKU sent in mixed case") << u"MARG-L"_s << u"none"_s << u"10/101"_s;
        QTest::newRow("empty text is no missing SKU") << u""_s << u"none"_s << u"11/110"_s;
    }
    void codesAndBarcodes() {
        QFETCH(QString, text);
        const Menu menu = menuOf(kShelf);
        QTEST(found(menu.byBarcode(text)), "byBarcode");
        QTEST(found(menu.byCode(text)), "byCode");
    }

    // A code given to more than one product or variant: the first in menu order answers, a
    // variant's barcode before any product's, a barcode before any SKU.
    void sharedCodesAnswerTheFirst_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("byBarcode");
        QTest::addColumn<QString>("byCode");
        QTest::newRow("one barcode on two products' variants") << u"700"_s << u"2/20"_s << u"2/20"_s;
        QTest::newRow("a variant's barcode before its product's") << u"600"_s << u"3/31"_s << u"3/31"_s;
        // Products 1, 2 and 4 share "500". Product 1 has no variants and is skipped, and product 2
        // answers ahead of 4. It answers without a variant even though it has just one.
        QTest::newRow("a product without variants passed over") << u"500"_s << u"2/-"_s << u"2/-"_s;
        QTest::newRow("a barcode before an earlier SKU") << u"800"_s << u"4/40"_s << u"4/40"_s;
        QTest::newRow("one SKU in three cases") << u"tEa"_s << u"none"_s << u"2/20"_s;
        // "Tea" is exactly the SKU of variant 31, yet variant 20 with "TEA" answers, because SKUs
        // that differ only in case are equal and the first in menu order wins.
        QTest::newRow("the SKU's own case is no better") << u"Tea"_s << u"none"_s << u"2/20"_s;
        QTest::newRow("an SKU given twice, later products") << u"mint"_s << u"none"_s << u"4/41"_s;
        // Product 5 and its variant 50 both send an empty barcode, which differs from sending
        // none: the variant answers, and variant 51, which has no barcode, plays no part.
        QTest::newRow("an empty barcode is a barcode") << u""_s << u"5/50"_s << u"5/50"_s;
        QTest::newRow("no product holds it") << u"900"_s << u"none"_s << u"none"_s;
    }
    void sharedCodesAnswerTheFirst() {
        QFETCH(QString, text);
        const Menu menu = menuOf(R"({"products": [
          {"id": 1, "name": "Loose tea", "barcode": "500", "variants": []},
          {"id": 2, "name": "Tea", "barcode": "500", "variants": [{"id": 20, "sku": "TEA", "barcode": "700"}]},
          {"id": 3, "name": "Green tea", "barcode": "600",
           "variants": [{"id": 30, "sku": "tea", "barcode": "700"}, {"id": 31, "sku": "Tea", "barcode": "600"}]},
          {"id": 4, "name": "Mint tea", "barcode": "500",
           "variants": [{"id": 40, "sku": "700", "barcode": "800"}, {"id": 41, "sku": "MINT"},
                        {"id": 42, "sku": "800"}]},
          {"id": 5, "name": "Chai", "barcode": "",
           "variants": [{"id": 50, "sku": "Mint", "barcode": ""}, {"id": 51}]}]})");
        QTEST(found(menu.byBarcode(text)), "byBarcode");
        QTEST(found(menu.byCode(text)), "byCode");
    }

    void browsing_data() {
        QTest::addColumn<std::optional<std::int64_t>>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<std::int64_t>>("shown");
        using Cat = std::optional<std::int64_t>;
        QTest::newRow("everything") << Cat() << u""_s << QList<std::int64_t>{10, 11, 12, 13};
        QTest::newRow("blank search is no search") << Cat(2) << u"   "_s << QList<std::int64_t>{11, 13};
        // Blanks around the term are trimmed and its case is folded before the search, so " PIZ "
        // finds "Margherita Pizza".
        QTest::newRow("name in another case") << Cat() << u" PIZ "_s << QList<std::int64_t>{10};
        QTest::newRow("SKU in another case") << Cat() << u"ARG-l"_s << QList<std::int64_t>{10};
        QTest::newRow("barcode as typed in lower case") << Cat() << u"ab"_s << QList<std::int64_t>{11};
        // The hit comes from the name "Lemonade", not from the barcode "XYZ-LEMON".
        QTest::newRow("upper-case barcode never matches") << Cat() << u"lemon"_s << QList<std::int64_t>{13};
        // "xyz" stands only in the barcode of product 13. The term is searched in lower case while
        // barcodes stay as sent, so nothing is found.
        QTest::newRow("upper-case barcode, other letters") << Cat() << u"xyz"_s << QList<std::int64_t>{};
        QTest::newRow("search within the category") << Cat(1) << u"a"_s << QList<std::int64_t>{10};
        QTest::newRow("a category with nothing") << Cat(7) << u""_s << QList<std::int64_t>{};
    }
    void browsing() {
        QFETCH(std::optional<std::int64_t>, category);
        QFETCH(QString, search);
        const Menu menu = menuOf(kShelf);
        QTEST(idsOf(menu.visibleProducts(category, search)), "shown");
    }

    // The keys of all products are searched as one: a term never runs from one key into the next,
    // nor from one product into the next, and a product with the term in several keys shows once.
    void searchKeysStayApart_data() {
        QTest::addColumn<std::optional<std::int64_t>>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<std::int64_t>>("shown");
        using Cat = std::optional<std::int64_t>;
        QTest::newRow("accented letters fold their case") << Cat() << u"BRÛLÉE"_s << QList<std::int64_t>{20};
        QTest::newRow("accents are not folded away") << Cat() << u"brulee"_s << QList<std::int64_t>{};
        QTest::newRow("name into barcode") << Cat() << u"tea42"_s << QList<std::int64_t>{};
        QTest::newRow("barcode into SKU") << Cat() << u"42ab"_s << QList<std::int64_t>{};
        QTest::newRow("SKU into SKU") << Cat() << u"abcd"_s << QList<std::int64_t>{};
        QTest::newRow("one product into the next") << Cat() << u"cdgreen"_s << QList<std::int64_t>{};
        QTest::newRow("in name, barcode and SKUs") << Cat() << u"a"_s << QList<std::int64_t>{21, 22};
        // Both "Green tea" and "lee-9" hold "ee". The single e's before it must not end the search
        // early, and "ée" in product 20 is no hit.
        QTest::newRow("first letter met often, term once") << Cat() << u"ee"_s << QList<std::int64_t>{22};
        QTest::newRow("the last key of a product") << Cat() << u"lee-9"_s << QList<std::int64_t>{22};
        QTest::newRow("a hit in another category is passed over")
            << Cat(2) << u"e"_s << QList<std::int64_t>{22};
        QTest::newRow("a key holding a null character")
            << Cat() << u"l"_s + QChar(0) + u"l"_s << QList<std::int64_t>{23};
        // "crème brûlée" ends in e, so if a null stood between joined keys, this term would
        // falsely match that letter and the separator after it.
        QTest::newRow("a null character found in no key")
            << Cat() << u"e"_s + QChar(0) << QList<std::int64_t>{};
    }
    void searchKeysStayApart() {
        QFETCH(std::optional<std::int64_t>, category);
        QFETCH(QString, search);
        const Menu menu = menuOf(R"({"products": [
          {"id": 20, "name": "Crème Brûlée", "category_id": 1},
          {"id": 21, "name": "Tea", "category_id": 1, "barcode": "42",
           "variants": [{"id": 210, "sku": "AB"}, {"id": 211, "sku": "cd"}]},
          {"id": 22, "name": "Green tea", "category_id": 2, "barcode": "a1",
           "variants": [{"id": 220, "sku": "Tea-1"}, {"id": 221, "sku": "GREEN-TEA"}, {"id": 222, "sku": "lee-9"}]},
          {"id": 23, "name": "nul\u0000l"}]})");
        QTEST(idsOf(menu.visibleProducts(category, search)), "shown");
    }

    // Digits fill every barcode and SKU, so a digit term is read place by place, eight at a time:
    // each product is shown once when any of its keys holds the term, wherever the hit falls.
    void commonLettersFindWhatEachKeyHolds() {
        ordered_json products = ordered_json::array();
        // A fixed seed makes the digits the same on every run, so a failure can be repeated. The
        // unsigned product wraps at 2^32, which is well defined. The first step from 7 gives
        // 3429651764, whose upper half is 52332, so the first digit is 2.
        std::uint32_t seed = 7;
        const auto digits = [&seed](int count) {
            std::string out;
            for (int i = 0; i < count; ++i) {
                seed = seed * 1103515245u + 12345u;
                out += char('0' + (seed >> 16) % 10);
            }
            return out;
        };
        // The remainders vary the key lengths: names have 1 to 5 digits, barcodes 0 to 16 and SKUs
        // 0 to 10 after the S, so hits fall before, on and across steps of eight. Product 17 has
        // an empty barcode. The extra braces make variants a list holding one object.
        for (int id = 1; id <= 300; ++id)
            products.push_back({{"id", id},
                                {"name", "Item " + digits(1 + id % 5)},
                                {"barcode", digits(id % 17)},
                                {"variants", {{{"id", 1000 + id}, {"sku", "S" + digits(id % 11)}}}}});
        const Menu menu = menuOf(ordered_json{{"products", products}}.dump().c_str());
        // Gives the expected answer by plain search in each key on its own, independent of the
        // menu's search. The terms must be in lower case, as only the keys are folded here, and
        // each product needs all three keys because a const JSON object cannot be indexed by an
        // absent one.
        const auto holds = [](const ordered_json &product, const QString &term) {
            const auto has = [&term](const ordered_json &text) {
                return QString::fromStdString(text.get<std::string>()).toLower().contains(term);
            };
            return has(product["name"]) || has(product["barcode"]) || has(product["variants"][0]["sku"]);
        };
        // The terms reach different places: "m 7" crosses the space in a name, "s0" starts at the
        // front of a SKU, "00" repeats a digit, and "99999" is a long run that few keys, if any,
        // can hold.
        for (const QString &term : {u"45"_s, u"00"_s, u"9"_s, u"123"_s, u"s0"_s, u"m 7"_s, u"99999"_s}) {
            QList<std::int64_t> expected;
            for (const ordered_json &product : products)
                if (holds(product, term)) expected << product["id"].get<std::int64_t>();
            QCOMPARE(idsOf(menu.visibleProducts(std::nullopt, term)), expected);
        }
    }

    void variantsById_data() {
        QTest::addColumn<qint64>("variantId");
        QTest::addColumn<QString>("found");
        QTest::newRow("first product") << qint64(5) << u"1/5"_s;
        // Products 1 and 2 both have a variant 6, and the first in menu order answers.
        QTest::newRow("the first of two with one id") << qint64(6) << u"1/6"_s;
        QTest::newRow("a later product") << qint64(7) << u"2/7"_s;
        QTest::newRow("a product's id is no variant's") << qint64(3) << u"none"_s;
        QTest::newRow("unknown") << qint64(9) << u"none"_s;
    }
    void variantsById() {
        QFETCH(qint64, variantId);
        const Menu menu = menuOf(R"({"products": [
          {"id": 1, "variants": [{"id": 5}, {"id": 6}]},
          {"id": 2, "variants": [{"id": 6}, {"id": 7}]},
          {"id": 3}]})");
        QTEST(found(MenuLookup::byVariantId(menu, variantId)), "found");
    }

    void axesOfTheWholeMenu() {
        QVERIFY(menuOf("{}").axes().empty());
        const Menu menu = menuOf(R"({"products": [
          {"id": 1, "option_types": [
            {"id": 2, "name": "Crust", "sort_order": 2, "values": [{"id": 21, "name": "Thin"}]},
            {"id": 1, "name": "Size", "sort_order": 1, "values": [{"id": 11, "name": "Small"}]}]},
          {"id": 2},
          {"id": 3, "option_types": [
            {"id": 3, "name": "Sauce", "sort_order": 2},
            {"id": 2, "name": "Base", "sort_order": 2, "values": [{"id": 22, "name": "Thick"}]},
            {"id": 1, "name": "Size", "sort_order": 1,
             "values": [{"id": 11, "name": "Small"}, {"id": 12, "name": "Large"}]}]}]})");
        // Once per id, by sort order; a type met again takes its later content but keeps the
        // place it was first met in among equal sort orders.
        QStringList names;
        for (const VariantOptionType &type : menu.axes())
            names << type.name;
        // Type 2 is first met as "Crust" in product 1, before "Sauce", and product 3 renames it
        // "Base". It therefore stands ahead of "Sauce", though product 3 lists "Sauce" first.
        QCOMPARE(names, (QStringList{u"Size"_s, u"Base"_s, u"Sauce"_s}));
        QCOMPARE(menu.axes().front().values.size(), 2u);
        // The later values replace the earlier ones: "Thin" from product 1 is no longer at the
        // front.
        QCOMPARE(menu.axes().at(1).values.front().name, u"Thick"_s);
    }

    void categoriesCountTheirProducts() {
        const Menu menu = menuOf(kShelf);
        // "Gift card" has no category and is counted nowhere, so the counts add up to 3 for 4
        // products.
        QCOMPARE(menu.categoryCounts(), (std::map<std::int64_t, int>{{1, 1}, {2, 2}}));
        QCOMPARE(idsOf(menu.inCategory(2)), (QList<std::int64_t>{11, 13}));
    }

    // Addresses come in the order they are met, so the tree must be an ordered_json: with sorted
    // keys "nested" would come before "products", and e.png before c.png. The second a.png is
    // dropped, as are an empty address, a null and a list, and "image_url" as a list item is no
    // key.
    void imageAddressesOnceInTheirOrder() {
        const ordered_json bundle = parsed(R"({
          "branch": {"image_url": "b.png"},
          "categories": [{"id": 1, "image_url": "a.png"}],
          "products": [{"id": 1, "image_url": "a.png",
                        "option_types": [{"values": [{"image_url": "c.png"}, {"image_url": ""}]}]},
                       {"id": 2, "image_url": null}, {"id": 3, "image_url": ["d.png"]}],
          "nested": [[{"image_url": "e.png"}], "image_url", 4]})");
        QCOMPARE(menuImageUrls(bundle), (QStringList{u"b.png"_s, u"a.png"_s, u"c.png"_s, u"e.png"_s}));
    }

    // A bundle built in code passed no parser's bound, yet the walk keeps to it: it recurses once per
    // level. `depth` counts the lists and objects around the deep picture, the bundle included.
    void imageWalkKeepsToTheDepthBound_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("at the bound") << bounded_json::maxDepth << QStringList{u"top.png"_s, u"deep.png"_s};
        // Past the bound the deep picture is left out without an error, and the picture at the top
        // is still returned.
        QTest::newRow("one past the bound") << bounded_json::maxDepth + 1 << QStringList{u"top.png"_s};
        QTest::newRow("10,000 deep") << 10'000 << QStringList{u"top.png"_s};
    }
    void imageWalkKeepsToTheDepthBound() {
        QFETCH(int, depth);
        ordered_json deep = {{"image_url", "deep.png"}};
        // The bundle and the innermost object already make two levels, so the loop adds depth - 2
        // lists. For a depth of 3 it runs once: bundle, list, object.
        for (int level = 2; level < depth; ++level) {
            ordered_json around = ordered_json::array();
            // Moving hands over the nested tree in one step; a copy would walk every level again
            // on each round, up to 10,000 deep.
            around.push_back(std::move(deep));
            deep = std::move(around);
        }
        ordered_json bundle = {{"image_url", "top.png"}};
        bundle["nested"] = std::move(deep);
        QTEST(menuImageUrls(bundle), "urls");
    }
};

// Supplies a main that needs no display, since it sets up a QCoreApplication. The moc output is
// included after it because a class with Q_OBJECT declared in a .cpp file needs its meta-object
// code in the same translation unit.
QTEST_GUILESS_MAIN(TestMenu)
#include "tst_menu.moc"
