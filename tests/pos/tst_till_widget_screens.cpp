// The till widgets on screen, placed directly with a small menu and cart: taps reach the caller's
// callbacks with the right arguments, a closed product takes none, the stepper and the quantity
// dialog change or remove a line, and each widget is drawn to a screenshot.

#include "core/stored_image_provider.h"
#include "domain/cart_line_card.h"
#include "domain/cart_shelf.h"
#include "features/menu_browser/product_browser_model.h"
#include "pos/in_view.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/qml_harness.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace cart_shelf;

namespace {
// Draws the photo in memory and returns it as PNG bytes, so the picture tests depend on no image
// file.
QByteArray pngPicture() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xA3, 0x3D));
    QPainter painter(&image);
    painter.setBrush(QColor(0xB8, 0x32, 0x1E));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(200, 150), 120, 120);
    painter.setBrush(QColor(0xF6, 0xE7, 0xB0));
    for (const QPointF at : {QPointF(160, 120), QPointF(240, 130), QPointF(190, 200), QPointF(250, 190)})
        painter.drawEllipse(at, 18, 18);
    // The painter refers to the image, so its work is closed before the image is encoded.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore holds the whole PNG when the save is
    // done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small menu: a pizza with a photo, plain and tagged products, one closed and one without a price.
struct Shelf {
    // The tests create their Shelf before their harness, so the window and its engine are
    // destroyed first, while the model they show and the service behind the photo still exist.
    FakeService service;
    std::vector<std::shared_ptr<const Product>> products;
    ProductBrowserModel model;

    Shelf() {
        service.on("GET", u"img/pizza.png"_s).replyRaw(200, pngPicture(), "image/png");
        // The service's address is known only at run time, so the photo's URL is put together here
        // and filled into the first product's JSON in place of %1.
        const QString photo = service.baseUrl() + u"img/pizza.png"_s;
        const auto json = [&](const QString &text) {
            return std::make_shared<const Product>(Product::fromJson(jsonOf(text.toStdString())));
        };
        // The tests rely on this order and these shapes: a product sits at index id - 1, so
        // products[1] is id 2. Product 1 has two sizes, 3 is a deal, 4 has one variant but a
        // modifier group, 5 gets closed below, 6 has a variant without a price, and 2 and 7 have
        // nothing to choose.
        products = {
            json(uR"({"id": 1, "name": "Pepperoni Feast", "image_url": "%1",
                "variants": [{"id": 11, "name": "Small", "price": 950}, {"id": 12, "name": "Large", "price": 1450}]})"_s
                     .arg(photo)),
            json(
                uR"({"id": 2, "name": "Masala chai", "variants": [{"id": 21, "name": "Cup", "price": 180}]})"_s),
            json(uR"({"id": 3, "name": "Family Deal", "type": "deal",
                "variants": [{"id": 31, "name": "Regular", "price": 2990.5}]})"_s),
            json(
                uR"({"id": 4, "name": "Chicken tikka wrap", "variants": [{"id": 41, "name": "Wrap", "price": 690}],
                "modifier_groups": [{"id": 4, "name": "Sauce", "modifiers": [{"id": 42, "name": "Mint", "price_delta": 0}]}]})"_s),
            json(uR"({"id": 5, "name": "Lunch thali", "available_from": "12:00", "available_until": "15:00",
                "hours_label": "12:00–15:00", "variants": [{"id": 51, "name": "Plate", "price": 750}]})"_s),
            json(uR"({"id": 6, "name": "Catch of the day", "variants": [{"id": 61, "name": "Plate"}]})"_s),
            json(
                uR"({"id": 7, "name": "Mango lassi", "variants": [{"id": 71, "name": "Glass", "price": 320}]})"_s),
        };
        model.setProducts(products);
        // The rule looks at the id and not at the clock, so product 5 is closed at whatever hour
        // the test runs. An empty optional means the product is on sale.
        model.setClosedReasons([](const Product &product) -> std::optional<QString> {
            if (product.id == 5) return u"Sold 12:00–15:00"_s;
            return std::nullopt;
        });
    }
};

// Types on the window's keyboard, one key at a time.
void type(QmlHarness &h, const char *keys) {
    // The keys go to the window, which passes them to the item with focus, so the field has to
    // hold the focus before this is called.
    for (const char *key = keys; *key; ++key)
        QTest::keyClick(&h.view(), *key);
}

// Every item named `name` under `item`, in the item tree's order.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &into) {
    // Walks the visual children rather than the QObject children, since items made by a Repeater
    // or a view needn't be QObject children of the item they are shown in. An item is added before
    // its own descendants are searched; the starting item itself is not tested.
    for (auto *next : item->childItems()) {
        if (next->objectName() == name) into.append(next);
        collect(next, name, into);
    }
}

// The scene turns the browser's tapAction callback into a signal on the root, which a QSignalSpy
// can count. The products are not set here: a test hands over its own model after loading.
const QByteArray browserScene = R"(
import QtQuick
import Tavrilo
Rectangle {
    id: root
    signal tapped(var product)
    color: TavriloTheme.tokens.background
    ProductBrowser {
        objectName: "browser"
        anchors.fill: parent
        symbol: "Rs"
        tapAction: (product) => root.tapped(product)
    }
}
)";

// The five tiles take their object names from the list, and setLines finds them by those names to
// give them their lines. The scene only reports: it passes each action on with the line's key and
// changes no line itself, so a removed line stays and a new quantity is not written back. Only
// "overridden" gets a setPriceAction, which stands for a user with the price right.
const QByteArray cartScene = R"(
import QtQuick
import Tavrilo
Rectangle {
    id: root
    signal tapped(string key)
    signal quantity(string key, int next)
    signal removed(string key)
    signal noted(string key)
    signal priced(string key)
    color: TavriloTheme.tokens.surface
    Column {
        y: 8
        spacing: 4
        Repeater {
            model: ["single", "overridden", "noted", "deal", "halves"]
            CartLineTile {
                required property string modelData
                objectName: modelData
                width: root.width - 16
                x: 8
                symbol: "Rs"
                selected: modelData === "single" || modelData === "overridden"
                tapAction: () => root.tapped(line.key)
                quantityAction: (next) => root.quantity(line.key, next)
                removeAction: () => root.removed(line.key)
                noteAction: () => root.noted(line.key)
                setPriceAction: modelData === "overridden" ? () => root.priced(line.key) : null
            }
        }
    }
}
)";

CartLineCard card(CartLineFields fields) { return CartLineCard::of(CartLine(std::move(fields)), u"Rs"_s); }
} // namespace

class TestTillWidgetScreens : public QObject {
    Q_OBJECT
private slots:
    // A width of 1366 brings up the grid; the compact test below uses 500 and gets the list.
    void productGridTapsWhatIsSoldNow() {
        Shelf shelf;
        QmlHarness h({1366, 768});
        // The provider has to be known to the engine before the scene asks for a picture. The
        // engine takes ownership of it, so nothing deletes it here.
        h.engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
        QVERIFY(h.loadSource(browserScene));
        h.find(u"browser"_s)->setProperty("products", QVariant::fromValue(&shelf.model));
        // The signal is declared in QML and has no C++ member to point to, so it is named as text;
        // its var argument arrives as a QVariant.
        QSignalSpy tapped(h.root(), SIGNAL(tapped(QVariant)));

        auto *grid = h.findVisible(u"product-grid"_s);
        QVERIFY(grid);
        QVERIFY(!h.findVisible(u"product-list"_s));
        // A cell is the tile's 118 plus a gap of 12, so 130; the tile's own height is checked
        // apart from the cell's.
        QCOMPARE(grid->property("cellHeight").toReal(), 118.0 + 12);
        QVERIFY(h.find(u"product-tile-1"_s));
        QCOMPARE(h.find(u"product-tile-1"_s)->height(), 118.0);

        QVERIFY(h.tap(h.find(u"product-tile-2"_s)));
        QCOMPARE(tapped.size(), 1);
        // Compares the shared pointers, so the callback must hand back the very product the model
        // was given and not an equal copy.
        QCOMPARE(tapped.at(0).at(0).value<ProductRef>().product, shelf.products[1]);

        // The closed product is dimmed, shows its reason and ignores the tap.
        auto *closed = h.find(u"product-tile-5"_s);
        // The tap itself is delivered and succeeds; what must not happen is the callback, so the
        // count stays at 1.
        QVERIFY(h.tap(closed));
        QCOMPARE(tapped.size(), 1);
        // The reason is searched from two levels above the tile, while the dimming is read from
        // the level between. Another nesting in the QML would break both lookups.
        auto *reason = itemIn(closed->parentItem()->parentItem(), "closed-reason");
        QVERIFY(shown(reason));
        QCOMPARE(closed->parentItem()->property("opacity").toReal(), 0.45);

        // Prices: the lowest variant's; none for a product whose variants carry no price.
        QVERIFY(shown(itemIn(h.find(u"product-tile-1"_s), "product-price")));
        QVERIFY(!shown(itemIn(h.find(u"product-tile-6"_s), "product-price")));
        // The tile's short tag depends on the product's shape: "OPT" for the two sizes of product
        // 1, "DEAL" for a deal, and none for product 7 with its single variant and no modifiers.
        QCOMPARE(itemIn(h.find(u"product-tile-1"_s), "product-tag")->property("label").toString(), u"OPT"_s);
        QCOMPARE(itemIn(h.find(u"product-tile-3"_s), "product-tag")->property("label").toString(), u"DEAL"_s);
        QVERIFY(!shown(itemIn(h.find(u"product-tile-7"_s), "product-tag")));

        auto *picture = itemIn(h.find(u"product-tile-1"_s), "thumbnail-picture");
        // The picture is fetched from the fake service and arrives later, so its status is polled;
        // the screenshot comes after that in order to show it.
        QTRY_COMPARE(picture->property("status").toInt(), 1 /* Image.Ready */);
        QVERIFY(shown(picture));
        QVERIFY(!h.screenshot(u"till-widgets-product-grid"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    void productListAtCompactWidth() {
        Shelf shelf;
        QmlHarness h({500, 800});
        h.engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
        QVERIFY(h.loadSource(browserScene));
        h.find(u"browser"_s)->setProperty("products", QVariant::fromValue(&shelf.model));
        QSignalSpy tapped(h.root(), SIGNAL(tapped(QVariant)));

        QVERIFY(h.findVisible(u"product-list"_s));
        QVERIFY(!h.findVisible(u"product-grid"_s));
        auto *row = h.find(u"product-row-4"_s);
        QVERIFY(row);
        QCOMPARE(row->height(), 72.0);
        // The row has room for the long word where the tile says "OPT". Product 4 has a single
        // variant, so the tag comes from its modifier group alone.
        QCOMPARE(itemIn(row, "product-tag")->property("text").toString(), u"OPTIONS"_s);

        // The closed row is tapped first, while the count is still 0, so the one tap counted
        // afterwards can only be from row 4.
        QVERIFY(h.tap(h.find(u"product-row-5"_s)));
        QCOMPARE(tapped.size(), 0);
        QVERIFY(h.tap(row));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.at(0).at(0).value<ProductRef>().id(), u"4"_s);

        // Besides filling in the screenshot, the wait makes sure that no picture is still loading
        // when the engine is destroyed.
        QTRY_COMPARE(itemIn(h.find(u"product-row-1"_s), "thumbnail-picture")->property("status").toInt(), 1);
        QVERIFY(!h.screenshot(u"till-widgets-product-list-compact"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    void closedProductsFollowTheRule() {
        Shelf shelf;
        QmlHarness h({1366, 768});
        h.engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
        QVERIFY(h.loadSource(browserScene));
        h.find(u"browser"_s)->setProperty("products", QVariant::fromValue(&shelf.model));
        QSignalSpy tapped(h.root(), SIGNAL(tapped(QVariant)));
        // Kept to compare with the tile found after the rule changes: the same pointer means the
        // delegate was updated in place.
        auto *thali = h.find(u"product-tile-5"_s);

        // The hours open: the same tile brightens and takes taps, without the grid being rebuilt.
        shelf.model.setClosedReasons([](const Product &) { return std::nullopt; });
        QCOMPARE(h.find(u"product-tile-5"_s), thali);
        // Read without waiting, so the step from 0.45 to full opacity has to take effect at once.
        QCOMPARE(thali->parentItem()->property("opacity").toReal(), 1.0);
        QVERIFY(h.tap(thali));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.at(0).at(0).value<ProductRef>().id(), u"5"_s);
        // A picture still on its way when the engine goes leaks its response inside Qt.
        QTRY_COMPARE(itemIn(h.find(u"product-tile-1"_s), "thumbnail-picture")->property("status").toInt(), 1);
        QML_VERIFY_CLEAN(h);
    }

    // A closed product's reason lies along its bottom edge, clear of its price, name and tag, on
    // the grid's tile as on the compact list's row.
    void closedReasonLeavesThePriceClear_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("product");
        // The row's name is more than a label: it is built into the object name of the first
        // product's picture, "product-tile-1" or "product-row-1", and into the screenshot's name.
        // Renaming a row breaks that lookup.
        QTest::newRow("tile") << QSize(1366, 768) << u"product-tile-8"_s;
        QTest::newRow("row") << QSize(500, 800) << u"product-row-8"_s;
    }
    void closedReasonLeavesThePriceClear() {
        QFETCH(QSize, size);
        QFETCH(QString, product);
        Shelf shelf;
        // A deal with a price and a long reason, so that tag, name, price and reason all have to
        // find room in the same tile.
        shelf.products.push_back(std::make_shared<const Product>(Product::fromJson(jsonOf(R"(
            {"id": 8, "name": "Pizza night deal", "type": "deal", "available_days": [5, 6, 7],
             "hours_label": "Fri–Sun, 5 pm to 11:30 pm", "variants": [{"id": 81, "name": "Deal", "price": 1950}]})"))));
        // The model is handed the longer list, as the Shelf gave it only the first seven products.
        shelf.model.setProducts(shelf.products);
        // Takes the place of the Shelf's own rule, so product 8 is now the only closed one and
        // product 5 is open.
        shelf.model.setClosedReasons([](const Product &product) -> std::optional<QString> {
            if (product.id == 8) return u"Sold Fri–Sun, 5 pm to 11:30 pm"_s;
            return std::nullopt;
        });
        QmlHarness h(size);
        h.engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
        QVERIFY(h.loadSource(browserScene));
        h.find(u"browser"_s)->setProperty("products", QVariant::fromValue(&shelf.model));
        QQuickItem *closed = h.find(product);
        QVERIFY(closed);
        QQuickItem *band = itemIn(closed->parentItem()->parentItem(), "closed-reason");
        QVERIFY(shown(band));
        const QRectF reason = in_view::rectOf(band);
        // Checked first, because a reason pushed outside the tile would also be clear of the other
        // parts.
        QVERIFY(in_view::rectOf(closed).contains(reason));
        for (const char *part : {"product-price", "product-name", "product-tag"}) {
            QQuickItem *item = itemIn(closed, part);
            QVERIFY2(shown(item), part);
            // Rectangles that merely share an edge do not intersect, so the reason may lie
            // directly against a part. An empty rectangle would pass here too, but it fails the
            // containment check that follows.
            QVERIFY2(!in_view::rectOf(item).intersects(reason), part);
            QVERIFY2(in_view::rectOf(closed).contains(in_view::rectOf(item)), part);
        }
        // The data row's name, "tile" or "row", is reused for the screenshot and for finding the
        // pizza.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(!h.screenshot(u"till-widgets-closed-"_s + tag).isEmpty());
        // A picture still on its way when the engine goes leaks its response inside Qt.
        QQuickItem *pizza = h.find(u"product-%1-1"_s.arg(tag));
        QTRY_COMPARE(itemIn(pizza, "thumbnail-picture")->property("status").toInt(), 1);
        QML_VERIFY_CLEAN(h);
    }

    void categoryStripSelects() {
        QmlHarness h({1366, 200});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Rectangle {
    id: root
    signal selected(var id)
    color: TavriloTheme.tokens.background
    CategoryStrip {
        objectName: "strip"
        y: 20
        width: parent.width
        categories: [{ id: 1, name: "Pizza" }, { id: 2, name: "Drinks" }, { id: 3, name: "Desserts" },
                     { id: 4, name: "Wraps & rolls" }]
        selectedId: 2
        counts: ({ "": 24, "1": 8, "2": 6, "3": 1 })
        total: 24
        selectAction: (id) => root.selected(id)
    }
}
)"));
        QSignalSpy selected(h.root(), SIGNAL(selected(QVariant)));
        auto *strip = h.find(u"strip"_s);
        // The scene sets only the strip's position and width, so the height of 60 is the strip's
        // own.
        QCOMPARE(strip->height(), 60.0);

        QVERIFY(h.find(u"category-chip-2"_s)->property("selected").toBool());
        QVERIFY(!h.find(u"category-chip-all"_s)->property("selected").toBool());
        QCOMPARE(h.find(u"category-chip-all"_s)->property("count").toInt(), 24);
        // Category 4 has no entry in counts. That is told apart from a count of 0: the chip holds
        // -1 and hides its figure.
        QCOMPARE(h.find(u"category-chip-4"_s)->property("count").toInt(), -1);
        QVERIFY(!shown(itemIn(h.find(u"category-chip-4"_s), "category-chip-count")));
        QCOMPARE(h.find(u"strip-total-text"_s)->property("text").toString(), u"24 PRODUCTS"_s);
        QVERIFY(!h.screenshot(u"till-widgets-category-strip"_s).isEmpty());

        QVERIFY(h.click(u"category-chip-3"_s));
        QVERIFY(h.click(u"category-chip-all"_s));
        // Both clicks are counted together: a category chip passes its id, and "All" passes null
        // rather than 0 or an empty text, so the caller can tell it from a real category.
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(0).at(0).toInt(), 3);
        QVERIFY(selected.at(1).at(0).isNull());

        // The caller moves the selection; with none, "All" is marked.
        strip->setProperty("selectedId", QVariant::fromValue(nullptr));
        QVERIFY(h.find(u"category-chip-all"_s)->property("selected").toBool());
        // The word follows the number, "PRODUCT" for 1 and "PRODUCTS" for 24; a total of -1 hides
        // the whole label, like the chip's missing count.
        strip->setProperty("total", 1);
        QCOMPARE(h.find(u"strip-total-text"_s)->property("text").toString(), u"1 PRODUCT"_s);
        strip->setProperty("total", -1);
        QVERIFY(!shown(h.find(u"strip-total"_s)));
        QML_VERIFY_CLEAN(h);
    }

    void cartLinesShowTheirDetailsAndButtons() {
        QmlHarness h({520, 900});
        QVERIFY(h.loadSource(cartScene));
        setLines(h);

        auto *single = h.find(u"single"_s);
        auto *noted = h.find(u"noted"_s);
        auto *overridden = h.find(u"overridden"_s);
        // Unselected: neither note nor price; selected without price rights: the note only.
        QVERIFY(!shown(itemIn(noted, "line-note")));
        QVERIFY(!shown(itemIn(noted, "line-price")));
        QVERIFY(shown(itemIn(single, "line-note")));
        QVERIFY(!shown(itemIn(single, "line-price")));
        QVERIFY(shown(itemIn(overridden, "line-price")));
        QVERIFY(shown(itemIn(overridden, "line-shelf-total")));
        // The line holds 2 pieces at a typed price of 799, yet this figure shows what they cost
        // without it: 1,700.00, or 850 apiece. The line without a typed price has no such figure.
        QCOMPARE(itemIn(overridden, "line-shelf-total")->property("text").toString(), u"Rs 1,700.00"_s);
        QVERIFY(!shown(itemIn(single, "line-shelf-total")));

        QVERIFY(!h.screenshot(u"till-widgets-cart-lines"_s).isEmpty());

        // The counts are compared only after all four taps, so a button whose tap also reached the
        // line beneath it would show up as an extra entry in lineTaps.
        QSignalSpy noteTaps(h.root(), SIGNAL(noted(QString)));
        QSignalSpy priceTaps(h.root(), SIGNAL(priced(QString)));
        QSignalSpy removed(h.root(), SIGNAL(removed(QString)));
        QSignalSpy lineTaps(h.root(), SIGNAL(tapped(QString)));
        QVERIFY(h.tap(itemIn(single, "line-note")));
        QVERIFY(h.tap(itemIn(overridden, "line-price")));
        QVERIFY(h.tap(itemIn(noted, "line-remove")));
        // The tap on remove was only reported, so the line is still there to be tapped. It is
        // unselected, and a tap on its title must reach the caller all the same.
        QVERIFY(h.tap(itemIn(noted, "line-title")));
        QCOMPARE(noteTaps.size(), 1);
        QCOMPARE(noteTaps.at(0).at(0).toString(), u"line-1"_s);
        QCOMPARE(priceTaps.size(), 1);
        QCOMPARE(priceTaps.at(0).at(0).toString(), u"line-2"_s);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), u"line-3"_s);
        QCOMPARE(lineTaps.size(), 1);
        QCOMPARE(lineTaps.at(0).at(0).toString(), u"line-3"_s);
        QML_VERIFY_CLEAN(h);
    }

    void stepperChangesQuantity() {
        QmlHarness h({520, 900});
        QVERIFY(h.loadSource(cartScene));
        setLines(h);
        QSignalSpy quantity(h.root(), SIGNAL(quantity(QString, int)));
        QSignalSpy removed(h.root(), SIGNAL(removed(QString)));

        // Minus at 1 removes the line; at 3 it steps down; plus has no bound.
        QVERIFY(h.tap(itemIn(h.find(u"single"_s), "line-stepper-minus")));
        // Stepping down from 1 is reported as a removal only; no quantity of 0 is sent along with
        // it.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), u"line-1"_s);
        QCOMPARE(quantity.size(), 0);
        QVERIFY(h.tap(itemIn(h.find(u"noted"_s), "line-stepper-minus")));
        // The scene doesn't write the new quantity back, so both steps start from 3: minus gives 2
        // and plus gives 4, not 3.
        QVERIFY(h.tap(itemIn(h.find(u"noted"_s), "line-stepper-plus")));
        QCOMPARE(quantity.size(), 2);
        QCOMPARE(quantity.at(0), (QVariantList{u"line-3"_s, 2}));
        QCOMPARE(quantity.at(1), (QVariantList{u"line-3"_s, 4}));
        QCOMPARE(removed.size(), 1);
        QML_VERIFY_CLEAN(h);
    }

    void quantityDialogFromTheFigure() {
        QmlHarness h({520, 900});
        QVERIFY(h.loadSource(cartScene));
        setLines(h);
        QSignalSpy quantity(h.root(), SIGNAL(quantity(QString, int)));
        QSignalSpy removed(h.root(), SIGNAL(removed(QString)));
        auto *noted = h.find(u"noted"_s);

        // The same number changes nothing.
        openDialog(h, noted);
        // The dialog opens with the present quantity selected, so the first digit typed replaces
        // it instead of being added behind it.
        QCOMPARE(h.find(u"quantity-field"_s)->property("selectedText").toString(), u"3"_s);
        QVERIFY(!shown(h.find(u"quantity-zero-hint"_s)));
        type(h, "3");
        QTest::keyClick(&h.view(), Qt::Key_Return);
        // The card goes away with a delay. Waiting for it here keeps the next opening from finding
        // the old card.
        QTRY_VERIFY(!h.find(u"quantity-dialog-card"_s));

        // Cleared: Save is disabled and Enter does nothing; then 0 removes the line.
        openDialog(h, noted);
        // The whole number is selected, so one Backspace empties the field.
        QTest::keyClick(&h.view(), Qt::Key_Backspace);
        QVERIFY(!h.find(u"quantity-save"_s)->isEnabled());
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QVERIFY(shown(h.find(u"quantity-dialog-card"_s)));
        type(h, "0");
        // The hint appears as soon as 0 stands in the field, before anything is saved, to warn
        // that saving removes the line.
        QTRY_VERIFY(shown(h.find(u"quantity-zero-hint"_s)));
        QVERIFY(!h.screenshot(u"till-widgets-quantity-dialog"_s).isEmpty());
        QVERIFY(h.click(u"quantity-save"_s));
        // A 0 is answered as a removal, not as a quantity change. The tile stays, as the scene
        // only reports, so the same line can be opened again below.
        QTRY_COMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), u"line-3"_s);
        QTRY_VERIFY(!h.find(u"quantity-dialog-card"_s));

        // A fifth digit is refused; Cancel answers nothing.
        openDialog(h, noted);
        // The 1 replaces the selected 3, then 2, 3 and 4 are added and the 5 is dropped, which
        // leaves "1234".
        type(h, "12345");
        QCOMPARE(h.find(u"quantity-field"_s)->property("text").toString(), u"1234"_s);
        QVERIFY(h.click(u"quantity-cancel"_s));
        QTRY_VERIFY(!h.find(u"quantity-dialog-card"_s));

        // The answers are delivered in order: only this 12 reaches the line.
        openDialog(h, noted);
        type(h, "12");
        QTest::keyClick(&h.view(), Qt::Key_Return);
        // A count of exactly 1 also settles the earlier rounds: had the unchanged 3 or the
        // cancelled 1234 been answered, there would be more entries.
        QTRY_COMPARE(quantity.size(), 1);
        QCOMPARE(quantity.at(0), (QVariantList{u"line-3"_s, 12}));
        // Still the one removal caused by the 0.
        QCOMPARE(removed.size(), 1);
        QML_VERIFY_CLEAN(h);
    }

    void placeholders() {
        QmlHarness h({1366, 768});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    ProductGridSkeleton { objectName: "skeleton"; width: parent.width - 420; height: parent.height }
    Rectangle {
        x: parent.width - 420; width: 420; height: parent.height
        color: TavriloTheme.tokens.surface
        EmptyCart { anchors.fill: parent }
    }
}
)"));
        QList<QQuickItem *> tiles;
        collect(h.find(u"skeleton"_s), u"product-skeleton-tile"_s, tiles);
        // The number of placeholder tiles is fixed at 8. They are collected in tree order, so an
        // index below counts tiles from the first one placed.
        QCOMPARE(tiles.size(), 8);
        // 946 wide: 3 columns.
        QCOMPARE(tiles.at(3)->y(), tiles.at(0)->y() + 118 + 12);
        QVERIFY(shown(h.find(u"empty-cart-title"_s)));
        QVERIFY(!h.screenshot(u"till-widgets-placeholders"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

private:
    // Opens the dialog by tapping the line's figure and returns once the field has the focus; keys
    // sent earlier could go elsewhere in the window. The test macros leave with a bare return, so
    // the helper has to return void.
    static void openDialog(QmlHarness &h, QQuickItem *line) {
        QVERIFY(h.tap(itemIn(line, "line-quantity-figure")));
        QTRY_VERIFY(shown(h.find(u"quantity-dialog-card"_s)));
        QTRY_VERIFY(h.find(u"quantity-field"_s)->hasActiveFocus());
    }

    // Has to run after the scene is loaded, since it looks the tiles up by name. The keys "line-1"
    // to "line-5" follow the order of the tiles, and the tests tell by them which line an action
    // came from.
    static void setLines(QmlHarness &h) {
        const auto set = [&](const char *name, CartLineFields fields, const QString &key) {
            // The fields were passed by value, so the key goes into a copy and the caller's fields
            // stay as they were.
            fields.key = key;
            h.find(QString::fromLatin1(name))
                ->setProperty("line", QVariant::fromValue(card(std::move(fields))));
        };
        set("single", plain(cola, 0), u"line-1"_s);
        CartLineFields overridden = plain(margherita, 1, 2);
        // The typed price is what makes this line show its shelf total; the note and price buttons
        // depend on the scene's settings instead.
        overridden.typedPrice = 799;
        overridden.modifiers = {olives};
        set("overridden", overridden, u"line-2"_s);
        // The stepper and dialog tests count on the quantity of 3 set here.
        CartLineFields noted = plain(pepperoni, 0, 3);
        noted.notes = u"Extra crispy, cut in eight"_s;
        noted.modifiers = {cheese};
        set("noted", noted, u"line-3"_s);
        const auto deal = productOf(R"({"id": 30, "name": "Family Deal", "type": "deal",
            "variants": [{"id": 300, "name": "Regular", "price": 2990}]})");
        CartLineFields dealLine = plain(deal, 0);
        // Two kinds of pick: a plain one taken twice, and a pizza split between variant 101 and
        // half variant 111 that carries a price difference of 150.
        dealLine.dealPicks = {
            DealPick{.dealItemId = 1, .variantId = 200, .label = u"Cola"_s, .name = u"Cola"_s, .quantity = 2},
            DealPick{.dealItemId = 2,
                     .variantId = 101,
                     .halfVariantId = 111,
                     .halfName = u"Pepperoni"_s,
                     .label = u"Large pizza"_s,
                     .name = u"Margherita"_s,
                     .priceDelta = 150}};
        set("deal", dealLine, u"line-4"_s);
        set("halves", halves({{olives}, {}}), u"line-5"_s);
    }
};

QTEST_MAIN(TestTillWidgetScreens)
#include "tst_till_widget_screens.moc"
