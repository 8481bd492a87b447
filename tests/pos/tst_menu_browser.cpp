// The till's menu browser on the fake service: the search and the category strip as the menu's
// shared state, "Nothing matches that" and its way back, the total on each breakpoint, a submitted
// search, and what a refresh tells the cashier. Screenshots of the grid and of the list.

#include "domain/cart_controller.h"
#include "features/menu_browser/menu_browser.h"
#include "features/menu_browser/menu_browser_controller.h"
#include "pos/scan_menu.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/qml_harness.h"
#include "support/view_values.h"
#include "support/wide_ids.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr auto browserPage = R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    MenuBrowser { anchors.fill: parent }
}
)";

// A shop of one long shelf (category 1) of `count` products, "Item <id>" at 10 a unit of id, with
// the prices of `prices` instead and without the ids of `gone`, then the products of `added`.
nlohmann::ordered_json shelf(int count, std::map<int, double> prices = {}, std::set<int> gone = {},
                             std::vector<int> added = {}) {
    nlohmann::ordered_json products = nlohmann::ordered_json::array();
    const auto add = [&](int id) {
        const double price = prices.contains(id) ? prices.at(id) : 10.0 * id;
        products.push_back(
            {{"id", id},
             {"name", "Item " + std::to_string(id)},
             {"type", "variant"},
             {"category_id", 1},
             {"variants", {{{"id", 1000 + id}, {"name", "One"}, {"price", price}, {"is_default", true}}}}});
    };
    for (int id = 1; id <= count; ++id)
        if (!gone.contains(id)) add(id);
    for (const int id : added)
        add(id);
    return {{"categories", {{{"id", 1}, {"name", "Shelf"}, {"sort_order", 1}}}}, {"products", products}};
}

struct Browser : scan_menu::Till {
    QmlHarness h;

    explicit Browser(QSize size = {1366, 768}) : h(size) {
        if (!h.loadSource(browserPage)) qFatal("the browser did not load");
    }
    MenuBrowserController &controller() {
        return *h.find(u"menu-browser"_s)->property("controller").value<MenuBrowserController *>();
    }
    QString shown(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : u"<hidden>"_s;
    }
    int products() { return controller().products()->rowCount(); }
    NoticeMessenger &notices() { return registry->read(noticeMessengerProvider); }
    // Refreshes the menu to `data` and waits for the newer menu to be published.
    bool refreshTo(const nlohmann::ordered_json &data) {
        const MenuHolder &menu = registry->read(menuProvider);
        const std::shared_ptr<const Menu> before = menu.value();
        service.on("GET", "pos/offline-bundle").reply(200, {{"data", data}});
        controller().refresh();
        return QTest::qWaitFor(
            [&] {
                return menu.status() == LoadStatus::value && menu.value() != before &&
                       !controller().refreshing();
            },
            patient(10'000));
    }
    const Cart &cart() { return registry->read(cartProvider).cart(); }
};
} // namespace

class TestMenuBrowser : public QObject {
    Q_OBJECT
private slots:
    void layouts_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("total");
        QTest::newRow("expanded") << QSize(1366, 768) << u"product-grid"_s
                                  << u"Search a product, or scan a barcode"_s << true;
        QTest::newRow("medium") << QSize(800, 1000) << u"product-grid"_s << u"Search or scan…"_s << true;
        QTest::newRow("compact") << QSize(420, 860) << u"product-list"_s << u"Search or scan…"_s << false;
    }
    void layouts() {
        QFETCH(QSize, size);
        QFETCH(QString, shape);
        QFETCH(QString, hint);
        QFETCH(bool, total);
        Browser browser(size);
        QTRY_VERIFY(browser.h.findVisible(shape));
        QCOMPARE(browser.h.find(u"menu-search"_s)->property("placeholderText").toString(), hint);
        QCOMPARE(browser.h.findVisible(u"menu-refresh"_s) != nullptr, size.width() == 1366);
        QCOMPARE(browser.h.findVisible(u"menu-search-key"_s) != nullptr, size.width() == 1366);
        QCOMPARE(browser.h.findVisible(u"strip-total"_s) != nullptr, total);
        if (total) QCOMPARE(browser.shown(u"strip-total-text"_s), u"4 PRODUCTS"_s);
        QCOMPARE(browser.products(), 4);
        QVERIFY(!browser.h.findVisible(u"menu-search"_s)->hasActiveFocus());
        QVERIFY(!browser.h.screenshot(u"menu-browser-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QML_VERIFY_CLEAN(browser.h);
    }

    // A category id no JS number holds, as the strip holds the chosen one and hands it back, stays
    // that category; null is "All", and a value that is no id changes nothing.
    void wideCategoryIdsComeBackWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideCategoryIdsComeBackWhole() {
        QFETCH(qint64, id);
        Browser browser;
        browser.registry->set(selectedCategoryProvider, std::optional<std::int64_t>(id));
        const QVariant held = asViewHolds(browser.controller().selectedCategory());
        browser.registry->set(selectedCategoryProvider, std::optional<std::int64_t>());
        QVERIFY(callAsView(&browser.controller(), "selectCategory", {held}));
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::optional<std::int64_t>(id));
        for (const QString &garbage : wide_ids::garbage)
            browser.controller().selectCategory(garbage);
        browser.controller().selectCategory(double(id));
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::optional<std::int64_t>(id));
        QVERIFY(callAsView(&browser.controller(), "selectCategory", {QVariant::fromValue(nullptr)}));
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::nullopt);
        QML_VERIFY_CLEAN(browser.h);
    }

    // The field and the shared search follow each other; a search that finds nothing offers a
    // way back, and the chosen category stays.
    void searchingAndCategories() {
        Browser browser;
        QVERIFY(browser.h.click(u"category-chip-1"_s));
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::optional<std::int64_t>(1));
        QCOMPARE(browser.products(), 2);
        QCOMPARE(browser.h.findVisible(u"category-chip-1"_s)->property("count").toInt(), 2);

        QQuickItem *field = browser.h.find(u"menu-search"_s);
        field->forceActiveFocus();
        QTest::keyClick(&browser.h.view(), Qt::Key_Z);
        QTest::keyClick(&browser.h.view(), Qt::Key_Z);
        QCOMPARE(browser.registry->read(searchProvider), u"zz"_s);
        QVERIFY(browser.h.findVisible(u"menu-nothing-found"_s));
        QVERIFY(!browser.h.findVisible(u"menu-products"_s));
        QVERIFY(!browser.h.screenshot(u"menu-browser-nothing-found"_s).isEmpty());
        QVERIFY(browser.h.click(u"menu-clear-search"_s));
        QCOMPARE(browser.shown(u"menu-search"_s), QString());
        QCOMPARE(browser.products(), 2);
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::optional<std::int64_t>(1));

        // Set elsewhere, the search reaches the field; in any case, by name or SKU.
        browser.registry->set(searchProvider, u"COLA-b"_s);
        QCOMPARE(browser.shown(u"menu-search"_s), u"COLA-b"_s);
        QCOMPARE(browser.products(), 1);

        // A category without products shows the same, and clearing the search changes nothing.
        browser.registry->set(searchProvider, QString());
        QVERIFY(browser.h.click(u"category-chip-3"_s));
        QVERIFY(browser.h.findVisible(u"menu-nothing-found"_s));
        QVERIFY(browser.h.click(u"menu-clear-search"_s));
        QVERIFY(browser.h.findVisible(u"menu-nothing-found"_s));
        QVERIFY(browser.h.click(u"category-chip-all"_s));
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::nullopt);
        QCOMPARE(browser.products(), 4);
        QML_VERIFY_CLEAN(browser.h);
    }

    void submittingTheSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("addedVariant"); // 0: nothing added
        QTest::addColumn<QString>("notice");
        QTest::newRow("a SKU in another case") << u"cola-btl"_s << 12 << u"Cola — Bottle added."_s;
        QTest::newRow("a variant's barcode") << u"5449000000996"_s << 11 << u"Cola — Can added."_s;
        QTest::newRow("one product by name") << u"  burg "_s << 31 << u"Burger added."_s;
        QTest::newRow("several products")
            << u"a"_s << 0 << u"More than one product matches \"a\" — tap the one you want."_s;
        QTest::newRow("none") << u"tea"_s << 0 << u"Nothing on this menu matches \"tea\"."_s;
    }
    void submittingTheSearch() {
        QFETCH(QString, text);
        QFETCH(int, addedVariant);
        QFETCH(QString, notice);
        Browser browser;
        browser.registry->set(searchProvider, text);
        browser.controller().submitSearch(text);
        QTRY_COMPARE(browser.notices().message(), notice);
        QCOMPARE(int(browser.notices().tone()),
                 int(addedVariant ? NoticeTone::success : NoticeTone::warning));
        QCOMPARE(browser.cart().lines.size(), std::size_t(addedVariant ? 1 : 0));
        if (addedVariant) {
            QCOMPARE(browser.cart().lines.front().variant().id, addedVariant);
            QCOMPARE(browser.registry->read(searchProvider), QString());
        }
    }

    // A tapped tile adds its product.
    void tappingAProduct() {
        Browser browser;
        QTRY_VERIFY(browser.h.findVisible(u"product-tile-2"_s));
        QVERIFY(browser.h.click(u"product-tile-2"_s));
        QTRY_COMPARE(browser.cart().lines.size(), std::size_t(1));
        QCOMPARE(browser.cart().lines.front().product().id, 2);
    }

    // A newer menu under the shelf the cashier is looking at changes the tiles whose product changed
    // and leaves the grid where it was scrolled to: a removed product goes, an added one comes, and
    // a tap sells from the newer menu. Rebuilding every tile took a large shop's screen thread a
    // frame's time several times over.
    void aNewerMenuKeepsTheGridInPlace() {
        Browser browser;
        QVERIFY(browser.refreshTo(shelf(60)));
        browser.controller().selectCategory(u"1"_s);
        QTRY_COMPARE(browser.products(), 60);
        auto *grid = browser.h.findVisible(u"product-grid"_s);
        QVERIFY(grid);
        grid->setProperty("contentY", 400.0);
        QTRY_VERIFY(browser.h.findVisible(u"product-tile-20"_s));
        const qreal scrolled = grid->property("contentY").toReal();
        QVERIFY(scrolled > 0);
        const QPointer<QQuickItem> unchanged = browser.h.findVisible(u"product-tile-19"_s);
        QVERIFY(unchanged);
        QSignalSpy rebuilt(browser.controller().products(), &QAbstractItemModel::modelReset);

        QVERIFY(browser.refreshTo(shelf(60, {{20, 250}}, {21}, {61})));
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::optional<std::int64_t>(1));
        QCOMPARE(grid->property("contentY").toReal(), scrolled);
        // The grid is told of the rows that changed, not rebuilt: the tiles of the products that
        // did not change are the ones drawn before.
        QCOMPARE(rebuilt.size(), 0);
        QCOMPARE(browser.h.findVisible(u"product-tile-19"_s), unchanged.data());
        QCOMPARE(browser.products(), 60);
        // The removed product's tile may wait, out of sight, in the grid's pool of tiles to reuse; what
        // the grid shows is the tiles of its rows.
        const auto tileOfRow = [&](int row) {
            QQuickItem *cell = nullptr;
            QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, row));
            if (!cell) return QString();
            for (const QQuickItem *item : cell->findChildren<QQuickItem *>())
                if (item->objectName().startsWith(u"product-tile-"_s)) return item->objectName();
            return QString();
        };
        QTRY_COMPARE(tileOfRow(20), u"product-tile-22"_s);
        QCOMPARE(tileOfRow(19), u"product-tile-20"_s);
        for (int row = 0; row < 60; ++row)
            QVERIFY2(tileOfRow(row) != u"product-tile-21"_s, qPrintable(QString::number(row)));
        QQuickItem *tile = browser.h.findVisible(u"product-tile-20"_s);
        QVERIFY(tile);
        QTRY_COMPARE(itemIn(tile, u"product-price"_s)->property("amount").toDouble(), 250.0);
        QCOMPARE(browser.controller().products()->index(59).data(ProductBrowserModel::NameRole).toString(),
                 u"Item 61"_s);

        QVERIFY(browser.h.click(u"product-tile-20"_s));
        QTRY_COMPARE(browser.cart().lines.size(), std::size_t(1));
        QCOMPARE(browser.cart().lines.front().variant().price, 250.0);
        QML_VERIFY_CLEAN(browser.h);
    }

    void refreshing_data() {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("tone");
        QTest::newRow("the service answers") << 200 << u"Menu updated."_s << int(NoticeTone::success);
        QTest::newRow("unreachable, the kept menu stands in")
            << 0 << u"No connection. The till is still selling on the menu it has."_s
            << int(NoticeTone::warning);
        QTest::newRow("the service refuses the till")
            << 403 << u"This till may not do that."_s << int(NoticeTone::danger);
    }
    void refreshing() {
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(int, tone);
        Browser browser;
        if (status == 0)
            browser.service.on("GET", "pos/offline-bundle").drop();
        else if (status != 200)
            browser.service.on("GET", "pos/offline-bundle")
                .reply(status, {{"message", "This till may not do that."}});
        browser.registry->set(searchProvider, u"co"_s);
        browser.registry->set(selectedCategoryProvider, std::optional<std::int64_t>(1));
        QVERIFY(browser.h.click(u"menu-refresh"_s));
        QVERIFY(!browser.h.findVisible(u"menu-refresh"_s)->isEnabled());
        QTRY_COMPARE(browser.notices().message(), notice);
        QCOMPARE(int(browser.notices().tone()), tone);
        QVERIFY(!browser.controller().refreshing());
        // The search and the category are not reset by a refresh.
        QCOMPARE(browser.registry->read(searchProvider), u"co"_s);
        QCOMPARE(browser.registry->read(selectedCategoryProvider), std::optional<std::int64_t>(1));
    }
};

QTEST_MAIN(TestMenuBrowser)
#include "tst_menu_browser.moc"
