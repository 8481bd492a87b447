// The till widgets' rules: initials, tags, money figures, the product rows the browser draws, the
// detail lines of a cart line and the quantity dialog's reading of what was typed.

#include "domain/cart_line_card.h"
#include "domain/cart_shelf.h"
#include "features/cart/quantity_dialog_controller.h"
#include "features/menu_browser/product_browser_model.h"
#include "screen_kit/widgets/money_figure.h"
#include "screen_kit/widgets/product_face.h"
#include "screen_kit/widgets/till_widgets.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <string>

using namespace Qt::StringLiterals;
using namespace cart_shelf;

// These types are columns of the data tables below, where addColumn and QFETCH look them up by
// their meta type.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::shared_ptr<const Product>)
Q_DECLARE_METATYPE(std::shared_ptr<CartLine>)

namespace {
// One string for each detail, with the amount after " | " only when there is one, as in "+ Olives
// | Rs 80.00" against "+ No onion". The italic and singleLine flags are lost here, so
// lineDetailKinds checks them on its own.
std::vector<QString> texts(const std::vector<LineDetail> &details) {
    std::vector<QString> out;
    for (const LineDetail &detail : details)
        out.push_back(detail.amountText.isEmpty() ? detail.text : detail.text + u" | "_s + detail.amountText);
    return out;
}

// QStringList is what the tables hold, and QCOMPARE names the first item that differs between two
// of them.
QStringList asList(const std::vector<QString> &texts) { return QStringList(texts.begin(), texts.end()); }

// Two variants would earn the "options" tag by themselves, so this product shows that being a deal
// is asked first.
const std::shared_ptr<const Product> comboDeal = productOf(R"({
  "id": 30, "name": "Lunch Deal", "type": "deal",
  "variants": [{"id": 300, "name": "Regular", "price": 990}, {"id": 301, "name": "Big", "price": 1290}]})");
// With a single variant, only the modifier group can bring the "options" tag.
const std::shared_ptr<const Product> fries = productOf(R"({
  "id": 40, "name": "Fries", "variants": [{"id": 400, "name": "Regular", "price": 250}],
  "modifier_groups": [{"id": 4, "name": "Dips", "modifiers": [{"id": 41, "name": "Mayo", "price_delta": 30}]}]})");
// The variant has no "price" key at all, which must not be shown as a price of 0.
const std::shared_ptr<const Product> unpriced = productOf(R"({
  "id": 50, "name": "Market fish", "variants": [{"id": 500, "name": "Per plate"}]})");
// The only product here with selling hours, so it alone can close and open as the moment moves.
const std::shared_ptr<const Product> lunchOnly = productOf(R"({
  "id": 60, "name": "Thali", "available_from": "12:00", "available_until": "15:00",
  "hours_label": "12:00–15:00", "variants": [{"id": 600, "name": "Plate", "price": 700}]})");

// Products written as "id" or "id:price" apart by spaces: "Item <id>" at 10 a unit of id unless a
// price is given; a multiple of 3 comes in two sizes, so its tile is tagged "options".
std::vector<std::shared_ptr<const Product>> shelfOf(const QString &written) {
    std::vector<std::shared_ptr<const Product>> products;
    for (const QString &entry : written.split(u' ', Qt::SkipEmptyParts)) {
        // "3:99" gives the parts 3 and 99, while "4" gives one part and so costs 40.
        const QStringList parts = entry.split(u':');
        const int id = parts.at(0).toInt();
        const double price = parts.size() > 1 ? parts.at(1).toDouble() : 10.0 * id;
        // The key "variants" does not exist yet: reading it makes a null value, which the first
        // push_back turns into an array.
        auto json = nlohmann::ordered_json{{"id", id}, {"name", "Item " + std::to_string(id)}};
        json["variants"].push_back({{"id", 1000 + id}, {"name", "One"}, {"price", price}});
        // The second size costs 5 more, so the lowest price of the product stays the one that was
        // written: "3:99" has sizes at 99 and 104 and shows 99.
        if (id % 3 == 0)
            json["variants"].push_back({{"id", 2000 + id}, {"name", "Two"}, {"price", price + 5}});
        // Each call builds new products, so the same id in two shelves has two addresses. The
        // newer menu test relies on this to tell an old product from its replacement.
        products.push_back(std::make_shared<const Product>(Product::fromJson(json)));
    }
    return products;
}

// What a view holds of each row: name, price, tag and the product's id.
QStringList rowsShown(const ProductBrowserModel &model) {
    // Product 3 at 99 reads "Item 3 99 options 3"; an untagged product leaves two spaces where its
    // tag would stand.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        rows << u"%1 %2 %3 %4"_s.arg(at.data(ProductBrowserModel::NameRole).toString())
                    .arg(at.data(ProductBrowserModel::PriceRole).toDouble())
                    .arg(at.data(ProductBrowserModel::TagRole).toString())
                    .arg(at.data(ProductBrowserModel::ProductRole).value<ProductRef>().id());
    }
    return rows;
}

// The strings passed in end in Z, which makes Qt::ISODate read them as UTC. Without it they would
// be taken as local time and the moment would depend on the machine's time zone.
UtcTime utcAt(const char *iso) {
    return UtcTime::fromMilliseconds(
        QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch());
}
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table instead,
// and the slot of the same name without the ending then runs once for each row, with QFETCH
// reading the columns by name.
class TestTillWidgets : public QObject {
    Q_OBJECT
private slots:
    // The expected initials are the first character of the first two words in upper case, or "?"
    // when there is no word to take one from.
    void initialsAreOfUserPerceivedCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("spaces only") << u"   "_s << u"?"_s;
        QTest::newRow("empty") << QString() << u"?"_s;
        QTest::newRow("one word") << u"tea"_s << u"T"_s;
        QTest::newRow("three words") << u"chicken tikka pizza"_s << u"CT"_s;
        // Only white space parts words, so the hyphen leaves one word and one initial.
        QTest::newRow("hyphenated word") << u"ice-cream"_s << u"I"_s;
        QTest::newRow("runs of white space") << u"  iced \t\n  latte "_s << u"IL"_s;
        // The letter and its accent are two code units but one character to the reader. Taking the
        // first QChar alone would lose the accent.
        QTest::newRow("combining mark") << u"e\u0301clair royal"_s << u"E\u0301R"_s;
        // This emoji is a surrogate pair in UTF-16, so cutting after one code unit would leave
        // half a character.
        QTest::newRow("emoji") << u"\U0001F355 party"_s << u"\U0001F355P"_s;
        // A flag is two code points, four code units in all, and must stay whole to be drawn as a
        // flag.
        QTest::newRow("flag emoji") << u"\U0001F1EE\U0001F1F9 pasta"_s << u"\U0001F1EE\U0001F1F9P"_s;
    }
    void initialsAreOfUserPerceivedCharacters() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(initialsOf(name), initials);
    }

    void tagsFollowDealThenOptions_data() {
        QTest::addColumn<std::shared_ptr<const Product>>("product");
        // The enum goes through the table as an int, so it needs no meta type of its own.
        QTest::addColumn<int>("tag");
        QTest::newRow("deal with several variants") << comboDeal << int(ProductTag::deal);
        QTest::newRow("one variant and a modifier group") << fries << int(ProductTag::options);
        QTest::newRow("two variants") << margherita << int(ProductTag::options);
        QTest::newRow("plain single variant") << cola << int(ProductTag::none);
    }
    void tagsFollowDealThenOptions() {
        QFETCH(std::shared_ptr<const Product>, product);
        QFETCH(int, tag);
        QCOMPARE(int(productTagOf(*product)), tag);
    }

    // The first part is the sign, symbol and whole number with its thousands commas; the second is
    // the point and two decimals, which can then be drawn at another size.
    void moneyFiguresSplitAtTheLastPoint_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("thousands") << 1234.5 << u"Rs"_s << QStringList{u"Rs 1,234"_s, u".50"_s};
        QTest::newRow("negative keeps its sign first")
            << -1234.5 << u"Rs"_s << QStringList{u"-Rs 1,234"_s, u".50"_s};
        QTest::newRow("no symbol") << 5.0 << QString() << QStringList{u"5"_s, u".00"_s};
        // The text is "Dh. 12.00". Splitting at the first point would give "Dh" and ". 12.00"; the
        // last point gives "Dh. 12" and ".00".
        QTest::newRow("symbol with a point") << 12.0 << u"Dh."_s << QStringList{u"Dh. 12"_s, u".00"_s};
    }
    void moneyFiguresSplitAtTheLastPoint() {
        QFETCH(double, amount);
        QFETCH(QString, symbol);
        QFETCH(QStringList, parts);
        QCOMPARE(TillWidgets::moneyParts(amount, symbol), parts);
        // Joined again, the parts must be exactly what formatMoney writes, so that the split
        // figure and the plain text cannot drift apart.
        QCOMPARE(parts.join(QString()), TillWidgets::formatMoney(amount, symbol));
    }

    // With no point to split at, the decimals are empty and nothing is cut from the text.
    void textWithoutAPointIsAllWhole() {
        QCOMPARE(splitDecimals(u"Rs 12"_s), (MoneyFigureParts{u"Rs 12"_s, QString()}));
    }

    // A style of 17 gives 17 - 6 = 11. For -1 and 0 the subtraction would give a negative pixel
    // size, so 8 is expected instead.
    void smallDecimalsAreSixSmaller_data() {
        QTest::addColumn<int>("styleSize");
        QTest::addColumn<int>("decimalsSize");
        QTest::newRow("style without a size (QFont answers -1)") << -1 << 8;
        QTest::newRow("size 0") << 0 << 8;
        QTest::newRow("17") << 17 << 11;
    }
    void smallDecimalsAreSixSmaller() {
        QFETCH(int, styleSize);
        QFETCH(int, decimalsSize);
        QCOMPARE(smallDecimalsPixelSize(styleSize), decimalsSize);
    }

    // Only 1 takes the singular; zero is counted in the plural.
    void stripTotalCountsProducts_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << u"0 PRODUCTS"_s;
        QTest::newRow("one") << 1 << u"1 PRODUCT"_s;
        QTest::newRow("many") << 12 << u"12 PRODUCTS"_s;
    }
    void stripTotalCountsProducts() {
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(TillWidgets::stripTotalText(total), text);
    }

    void browserRowsCarryWhatTilesShow() {
        ProductBrowserModel model;
        // The tester listens to the model from here on and checks its indexes and its row signals.
        // In QtTest mode a broken model rule is reported as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first variant is the dearer one, 450 against 300, so a model that took the first
        // price would be caught.
        const auto withPicture =
            productOf(R"({"id": 70, "name": "Club sandwich", "image_url": "pictures/club.png",
            "variants": [{"id": 700, "name": "Half", "price": 450}, {"id": 701, "name": "Full", "price": 300}]})");
        model.setProducts({withPicture, unpriced, comboDeal, cola});
        QCOMPARE(model.rowCount(), 4);

        // Reads through index and role, the way a view does.
        const auto at = [&](int row, ProductBrowserModel::Role role) { return model.index(row).data(role); };
        QCOMPARE(at(0, ProductBrowserModel::NameRole).toString(), u"Club sandwich"_s);
        QCOMPARE(at(0, ProductBrowserModel::ImageUrlRole).toString(), u"pictures/club.png"_s);
        QCOMPARE(at(0, ProductBrowserModel::InitialsRole).toString(), u"CS"_s);
        // The lowest variant price, whatever the order of the variants.
        QCOMPARE(at(0, ProductBrowserModel::ShowsPriceRole).toBool(), true);
        QCOMPARE(at(0, ProductBrowserModel::PriceRole).toDouble(), 300.0);
        QCOMPARE(at(0, ProductBrowserModel::TagRole).toString(), u"options"_s);
        // No price field on any variant: no price at all rather than a zero one.
        QCOMPARE(at(1, ProductBrowserModel::ShowsPriceRole).toBool(), false);
        QCOMPARE(at(2, ProductBrowserModel::TagRole).toString(), u"deal"_s);
        QCOMPARE(at(3, ProductBrowserModel::TagRole).toString(), QString());
        QCOMPARE(at(3, ProductBrowserModel::ClosedReasonRole).toString(), QString());
        const auto ref = at(2, ProductBrowserModel::ProductRole).value<ProductRef>();
        // Comparing shared pointers compares addresses: the row hands out the very product it was
        // given, not an equal copy.
        QCOMPARE(ref.product, comboDeal);
        QCOMPARE(ref.id(), u"30"_s);
    }

    // A newer menu under the same browse keeps the rows by product: the view is told of the rows
    // that left, came or changed, and reset only when the kept products changed order, none is
    // kept, or the changes lie in too many places. Either way the rows end as the newer list, each
    // handing out the newer menu's product.
    void aNewerMenuChangesOnlyWhatChanged_data() {
        QTest::addColumn<QString>("was");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("reset");
        // The rows for which a change of price is told, numbered as in the newer list.
        QTest::addColumn<QList<int>>("repriced");
        QTest::newRow("the same products") << u"1 2 3"_s << u"1 2 3"_s << false << QList<int>{};
        // Product 3 goes from 30 to 99 and sits at row 2, the only row to be told.
        QTest::newRow("a price changed") << u"1 2 3 4"_s << u"1 2 3:99 4"_s << false << QList<int>{2};
        QTest::newRow("one removed") << u"1 2 3 4"_s << u"1 3 4"_s << false << QList<int>{};
        QTest::newRow("one added") << u"1 2 4"_s << u"1 2 3 4"_s << false << QList<int>{};
        // Products 2 and 3 are kept in their order, so no reset is due: 1 and 4 leave, 7 and 8
        // come in front and 9 behind. Product 3 was at row 2 and ends at row 3. The expected 3
        // means its new price is told only once the rows before it are in place.
        QTest::newRow("both ends swapped, a price between")
            << u"1 2 3 4"_s << u"7 8 2 3:5 9"_s << false << QList<int>{3};
        // All three products are kept, but in another order, which calls for a reset.
        QTest::newRow("reordered") << u"1 2 3"_s << u"3 2 1"_s << true << QList<int>{};
        QTest::newRow("none kept") << u"1 2"_s << u"3 4"_s << true << QList<int>{};
        // An empty model keeps no product, so its first rows come by a reset too.
        QTest::newRow("none before") << QString() << u"1 2"_s << true << QList<int>{};
        // Taking out the even ids of 300 leaves 150 gaps that do not touch, too many places to
        // tell one by one.
        QStringList many, odd;
        for (int id = 1; id <= 300; ++id) {
            many << QString::number(id);
            if (id % 2) odd << QString::number(id);
        }
        QTest::newRow("every other one removed") << many.join(u' ') << odd.join(u' ') << true << QList<int>{};
    }
    void aNewerMenuChangesOnlyWhatChanged() {
        QFETCH(QString, was);
        QFETCH(QString, now);
        QFETCH(bool, reset);
        QFETCH(QList<int>, repriced);
        ProductBrowserModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setProducts(shelfOf(was));
        rowsShown(model); // every row read, as a view that scrolled through them all
        // The rows are plain pointers into the products that this shared list owns, so they are
        // valid only while the list lives.
        const auto newer = std::make_shared<const std::vector<std::shared_ptr<const Product>>>(shelfOf(now));
        std::vector<const Product *> rows;
        for (const auto &product : *newer)
            rows.push_back(product.get());

        // The spies start after the first setProducts, so only the signals of takeNewMenu are
        // counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.takeNewMenu(newer, rows);
        QCOMPARE(resets.size(), reset ? 1 : 0);
        // A model filled from nothing with the newer list is the measure: however the rows were
        // changed, they must read the same.
        ProductBrowserModel fresh;
        fresh.setProducts(*newer);
        QCOMPARE(rowsShown(model), rowsShown(fresh));
        // Equal texts are not enough, since an unchanged product reads the same in both menus. The
        // address shows whether the row now holds the newer menu's object.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(
                model.index(row).data(ProductBrowserModel::ProductRole).value<ProductRef>().product.get(),
                rows.at(std::size_t(row)));
        // After a reset a view reads every row again, so no single rows are expected to be told.
        if (reset) return;
        // The arguments of dataChanged are the first index, the last index and the roles. The
        // range includes both ends, so a change told from row 2 to row 4 adds 2, 3 and 4. The
        // indexes keep the row numbers they had when the signal was sent.
        QList<int> told;
        for (const QList<QVariant> &change : changes)
            if (change.at(2).value<QList<int>>().contains(ProductBrowserModel::PriceRole))
                for (int row = change.at(0).toModelIndex().row(); row <= change.at(1).toModelIndex().row();
                     ++row)
                    told << row;
        QCOMPARE(told, repriced);
    }

    void closedReasonsChangeOnlyTheRowsTheyMove() {
        auto menu = std::make_shared<Menu>();
        menu->products = {*cola, *lunchOnly, *fries};
        UtcTime moment = utcAt("2026-12-15T10:00:00Z");
        // The function captures the moment by reference, so setting the variable and calling
        // recompute is how time passes in this test. The value is declared before the model that
        // follows it and so is destroyed after it.
        DerivedValue<ClosedReasons> reasons([&] { return ClosedReasons{menu, moment}; });

        ProductBrowserModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setProducts({cola, lunchOnly, fries});
        model.followClosedReasons(reasons);
        QCOMPARE(model.index(1).data(ProductBrowserModel::ClosedReasonRole).toString(),
                 u"Sold 12:00–15:00"_s);
        QCOMPARE(model.index(0).data(ProductBrowserModel::ClosedReasonRole).toString(), QString());

        // The spies start after the model has begun to follow the reasons, so the changes of its
        // first reading are not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        moment = utcAt("2026-12-15T12:30:00Z");
        reasons.recompute();
        // One signal from row 1 to row 1: only the product with hours has moved, and the cola and
        // the fries beside it are not told.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.index(1).data(ProductBrowserModel::ClosedReasonRole).toString(), QString());

        // A moment that moves nothing changes no row.
        moment = utcAt("2026-12-15T12:31:00Z");
        reasons.recompute();
        // Still the one signal from before, as a recompute with the same outcome must stay silent.
        QCOMPARE(changed.size(), 1);
    }

    void lineDetailsInOrder_data() {
        QTest::addColumn<std::shared_ptr<CartLine>>("line");
        QTest::addColumn<QStringList>("details");

        CartLineFields large = plain(margherita, 1);
        large.modifiers = {olives, chilli};
        QTest::newRow("modifiers priced on the variant's values")
            << std::make_shared<CartLine>(large)
            << QStringList{u"+ Olives | Rs 80.00"_s, u"+ Hot chilli | Rs 3.00"_s};

        // The modifier is given no price, so its line has the name alone and not "Rs 0.00".
        CartLineFields free = plain(margherita, 0);
        free.modifiers = {Modifier{.id = 5, .groupId = 1, .name = u"No onion"_s}};
        QTest::newRow("a free modifier has no amount")
            << std::make_shared<CartLine>(free) << QStringList{u"+ No onion"_s};

        // The options of a half stand in the line of that half, without their price.
        QTest::newRow("halves carry no amount") << std::make_shared<CartLine>(halves({{olives}, {}}))
                                                << QStringList{u"½ Margherita + Olives"_s, u"½ Pepperoni"_s};

        // Each pick covers one case. The first costs nothing extra and shows no amount. The second
        // has a second half, so both halves are named and 1 × 150 is shown. The third has no name,
        // so its label takes that place, and its extra is counted for each unit: 2 × 12.5 = 25.00.
        CartLineFields deal = plain(comboDeal, 0);
        deal.dealPicks = {DealPick{.dealItemId = 1,
                                   .variantId = 200,
                                   .label = u"Cola"_s,
                                   .name = u"Cola"_s,
                                   .quantity = 2,
                                   .priceDelta = 0},
                          DealPick{.dealItemId = 2,
                                   .variantId = 101,
                                   .halfVariantId = 111,
                                   .halfName = u"Pepperoni"_s,
                                   .label = u"Large pizza"_s,
                                   .name = u"Margherita"_s,
                                   .quantity = 1,
                                   .priceDelta = 150},
                          DealPick{.dealItemId = 3,
                                   .variantId = 101,
                                   .halfVariantId = 111,
                                   .halfName = u"Pepperoni"_s,
                                   .label = u"Second pizza"_s,
                                   .quantity = 2,
                                   .priceDelta = 12.5}};
        QTest::newRow("deal picks, whole and halved")
            << std::make_shared<CartLine>(deal)
            << QStringList{u"2 × Cola"_s, u"1 × ½ Margherita + ½ Pepperoni | Rs 150.00"_s,
                           u"2 × ½ Second pizza + ½ Pepperoni | Rs 25.00"_s};

        // The note comes before the unit price, which is shown because there are three units.
        CartLineFields noted = plain(cola, 0, 3);
        noted.notes = u"no ice"_s;
        QTest::newRow("note, then the unit price of several")
            << std::make_shared<CartLine>(noted) << QStringList{u"no ice"_s, u"Rs 120.00 EACH"_s};

        // Neither line is due: the note is empty, and with one unit the unit price would only
        // repeat the total.
        CartLineFields blank = plain(cola, 0, 1);
        blank.notes = QString();
        QTest::newRow("one unit with an empty note shows nothing")
            << std::make_shared<CartLine>(blank) << QStringList{};

        // The 930.00 is the variant's 850 and the 80 of the olives; the unit price is not the bare
        // price of the variant.
        CartLineFields each = plain(margherita, 1, 2);
        each.modifiers = {olives};
        QTest::newRow("the unit price counts the options")
            << std::make_shared<CartLine>(each) << QStringList{u"+ Olives | Rs 80.00"_s, u"Rs 930.00 EACH"_s};
    }
    void lineDetailsInOrder() {
        QFETCH(std::shared_ptr<CartLine>, line);
        QFETCH(QStringList, details);
        QCOMPARE(asList(texts(lineDetailsOf(*line, u"Rs"_s))), details);
    }

    void lineDetailKinds() {
        CartLineFields fields = plain(cola, 0, 3);
        fields.notes = u"no ice"_s;
        const auto details = lineDetailsOf(CartLine(fields), u"Rs"_s);
        // A failed QCOMPARE leaves the test, so the two indexes read below are known to exist.
        QCOMPARE(details.size(), std::size_t(2));
        // The note is italic and may run over several lines; the unit price is upright and kept on
        // one line.
        QVERIFY(details[0].italic);
        QVERIFY(!details[0].singleLine);
        QVERIFY(!details[1].italic);
        QVERIFY(details[1].singleLine);
    }

    void cardOfAnOverriddenLine() {
        CartLineFields fields = plain(margherita, 0, 2);
        // The typed price replaces the shelf price of 450 for each unit: the subtotal is 2 × 400 =
        // 800, while the shelf total remains 2 × 450 = 900.
        fields.typedPrice = 400;
        fields.notes = u"well done"_s;
        const CartLineCard card = CartLineCard::of(CartLine(fields), u"Rs"_s);
        QCOMPARE(card.key, u"line-1"_s);
        QCOMPARE(card.title, u"Margherita — Small"_s);
        QCOMPARE(card.quantity, 2);
        QCOMPARE(card.subtotal, 800.0);
        QVERIFY(card.overridden);
        QCOMPARE(card.shelfTotalText, u"Rs 900.00"_s);
        QVERIFY(card.hasNote);
        // The two details are the note and the unit price of several.
        QCOMPARE(card.detailList().size(), 2);

        // The shelf price typed again is no override.
        fields.typedPrice = 450;
        QVERIFY(!CartLineCard::of(CartLine(fields), u"Rs"_s).overridden);
    }

    void quantityFieldKeepsDigits_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << u"2"_s << u"12"_s << u"12"_s;
        // The letter, the minus sign and the space go, and the digits close up to 12.
        QTest::newRow("other characters dropped") << u"2"_s << u"1a-2 "_s << u"12"_s;
        QTest::newRow("cleared") << u"2"_s << QString() << QString();
        QTest::newRow("four digits") << u"999"_s << u"9999"_s << u"9999"_s;
        // Four digits are the most the field holds, so typing cannot go beyond 9999.
        QTest::newRow("a fifth digit is refused") << u"9999"_s << u"99999"_s << u"9999"_s;
        // Unicode counts these as digits too, so a general digit test would let them in. Only 0 to
        // 9 are kept, which leaves nothing here, not the earlier 2.
        QTest::newRow("Arabic-Indic digits are not ours") << u"2"_s << u"\u0661\u0662"_s << QString();
    }
    void quantityFieldKeepsDigits() {
        QFETCH(QString, current);
        QFETCH(QString, edited);
        QFETCH(QString, kept);
        // The edited text is passed first and the current one second, the other way round from the
        // table's columns.
        QCOMPARE(QuantityDialogController::keptDigits(edited, current), kept);
    }

    // Leading zeros do not matter: "0012" is 12 in base ten. Empty and blank text give no value,
    // which must differ from 0, because 0 means that the line is removed.
    void quantityFieldReadsWholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("value");
        QTest::newRow("12") << u"12"_s << std::optional<int>(12);
        QTest::newRow("0") << u"0"_s << std::optional<int>(0);
        QTest::newRow("00") << u"00"_s << std::optional<int>(0);
        QTest::newRow("0012") << u"0012"_s << std::optional<int>(12);
        QTest::newRow("empty") << QString() << std::optional<int>();
        QTest::newRow("blank") << u"  "_s << std::optional<int>();
    }
    void quantityFieldReadsWholeNumbers() {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, value);
        QCOMPARE(QuantityDialogController::valueOf(text), value);
    }

    void quantityDialogAnswers() {
        QuantityDialogController dialog(2);
        QCOMPARE(dialog.text(), u"2"_s);
        QSignalSpy closing(&dialog, &QuantityDialogController::closeRequested);

        // An emptied field has no value to answer with, so apply must leave the dialog open: no
        // closing is asked for.
        dialog.edit(QString());
        QVERIFY(!dialog.hasValue());
        dialog.apply();
        QCOMPARE(closing.size(), 0);

        dialog.edit(u"0"_s);
        QVERIFY(dialog.removes());
        dialog.edit(u"12"_s);
        QVERIFY(!dialog.removes());
        dialog.apply();
        // This is the first request to close, as the earlier apply on the empty field sent none.
        QCOMPARE(closing.size(), 1);

        // The answer comes from the event loop.
        const auto answer = dialog.answer();
        QVERIFY(!answer.isSettled());
        // QTRY_VERIFY runs the event loop while it waits, which is what lets the answer settle.
        QTRY_VERIFY(answer.isSettled());
        std::optional<int> got;
        // The answer and the target are parameters and not captures, because the lambda is a
        // temporary and a coroutine does not keep its captures alive. The answer has settled
        // already, so the value must be in place when the next line reads it.
        [](Completion<std::optional<int>> a, std::optional<int> &out) -> QCoro::Task<> {
            out = co_await a;
        }(answer, got);
        QCOMPARE(got, std::optional<int>(12));
    }

    void quantityDialogGoneAnswersNothing() {
        Completion<std::optional<int>> answer;
        {
            // The dialog is destroyed at the end of this block without an apply. The answer lives
            // outside the block and must still settle, or whoever awaits it would wait for ever.
            QuantityDialogController dialog(3);
            answer = dialog.answer();
        }
        QTRY_VERIFY(answer.isSettled());
        // It starts at 1 so that a coroutine that never wrote the result would fail the comparison
        // with no value.
        std::optional<int> got = 1;
        [](Completion<std::optional<int>> a, std::optional<int> &out) -> QCoro::Task<> {
            out = co_await a;
        }(answer, got);
        QCOMPARE(got, std::optional<int>());
    }

    // No answer and the number already held both change nothing. Zero removes the line, and a
    // different number is set whether it is higher or lower.
    void stepperActsOnTheAnswer_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<std::optional<int>>("answer");
        QTest::addColumn<int>("change");
        QTest::newRow("cancelled") << 2 << std::optional<int>() << int(QuantityChange::none);
        QTest::newRow("the same number") << 2 << std::optional<int>(2) << int(QuantityChange::none);
        QTest::newRow("zero removes") << 2 << std::optional<int>(0) << int(QuantityChange::remove);
        QTest::newRow("another number") << 2 << std::optional<int>(12) << int(QuantityChange::set);
        QTest::newRow("fewer") << 5 << std::optional<int>(1) << int(QuantityChange::set);
    }
    void stepperActsOnTheAnswer() {
        QFETCH(int, current);
        QFETCH(std::optional<int>, answer);
        QFETCH(int, change);
        QCOMPARE(int(quantityChangeFor(current, answer)), change);
    }
};

// The macro writes a main that creates the application object, which the tests waiting on the
// event loop need. The moc include after it brings in the meta object code, as the class is
// declared in a source file and not in a header.
QTEST_MAIN(TestTillWidgets)
#include "tst_till_widgets.moc"
