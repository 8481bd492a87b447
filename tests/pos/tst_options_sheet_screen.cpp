// The options sheet on screen, opened by adding a product on a till whose menu came from the fake
// service: chips tapped by name, the footer's message and "Add" with its price, the line the cart
// receives, closing without adding, the grip, and what is added or refused without a sheet.
// Screenshots of a variant product, a half-and-half pizza and a deal at two window sizes.

#include "core/stored_image_provider.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/menu_browser/add_to_cart.h"
#include "pos/options_menu.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QBuffer>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The smallest page that gives addToCart() a root item to start from. The sheet doesn't become
// part of it, so a plain background is enough.
constexpr auto page = R"(
import QtQuick
import Tavrilo
Rectangle { color: TavriloTheme.tokens.background }
)";

// A paired till whose menu is the options menu (or the bundle given), and a window to open the
// sheet in.
struct OptionsSheetTill : FakeServiceTill {
    // A member of the derived struct, so it is built after the FakeServiceTill base and destroyed
    // before it: the window and its QML engine are gone before the service and registry they draw
    // on.
    QmlHarness h;

    // The order here matters: pairing and the service's replies come first, and only then is
    // menuProvider read and waited on, so the bundle's request finds its answer ready. When the
    // constructor returns, the menu is no longer loading and the page is loaded, so a test can
    // call add() at once.
    explicit OptionsSheetTill(QSize size = {1366, 768},
                              const nlohmann::ordered_json &bundle = options_menu::bundleData())
        : h(size) {
        pair(nlohmann::ordered_json{{"id", 1}, {"branch_id", 3}});
        // The crust's picture comes from the fake service, as the till's pictures come from theirs.
        QImage picture(16, 16, QImage::Format_RGB32);
        // QImage leaves the pixels of a newly sized image uninitialised, so they are filled before
        // being encoded.
        picture.fill(Qt::darkGreen);
        QByteArray png;
        // The buffer writes into png directly, so once save() returns the array holds the encoded
        // picture that the service replies with.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        service.on("GET", u"img/thin.png"_s).replyRaw(200, png, "image/png");
        QString data = QString::fromStdString(bundle.dump());
        data.replace(u"https://img.test/"_s, service.baseUrl() + u"img/"_s);
        service.on("GET", "pos/offline-bundle").reply(200, {{"data", jsonOf(data.toStdString())}});
        // The engine takes ownership of the provider, so it is never deleted here. It is added
        // before the page loads and before a sheet can ask for a picture.
        h.engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
        MenuHolder &menu = registry->read(menuProvider);
        // The wait ends on any status other than loading. A failure is fatal because a QVERIFY in
        // a constructor would only leave the constructor, and the test would carry on with a till
        // that has no menu.
        if (!QTest::qWaitFor([&] { return menu.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the menu did not load");
        if (!h.loadSource(page)) qFatal("the page did not load");
        h.view().requestActivate();
    }

    // The returned pointer aims at the product inside the menu's own list but shares ownership of
    // the whole menu, so the product stays valid for as long as the caller holds it, even if the
    // holder moves on to another menu. An id that isn't in the menu gives an empty pointer.
    std::shared_ptr<const Product> product(std::int64_t id) {
        const auto menu = registry->read(menuProvider).value();
        for (const Product &candidate : menu->products)
            if (candidate.id == id) return {menu, &candidate};
        return {};
    }
    // Starts the add and returns a watch on it without waiting. Where a sheet is needed the task
    // stays unfinished while the sheet is open, then yields true if a line was added and false if
    // the sheet was closed. Keep the returned watch, as it is how a test learns the outcome.
    TaskWatch<bool> add(std::int64_t productId) {
        return TaskWatch<bool>(addToCart(h.root(), registry.registry(), product(productId)));
    }
    const Cart &cart() { return registry->read(cartProvider).cart(); }

    // The sheet is a child of the window's content, beside the page.
    QObject *sheet() { return h.view().contentItem()->findChild<QObject *>(u"options-sheet"_s); }
    // Needs an existing sheet, since the pointer isn't checked: call it after sheetOpen() has been
    // true.
    qreal sheetValue(const char *name) { return sheet()->property(name).toReal(); }
    // False both when there is no sheet and when one exists but hasn't set "opened" yet, so it can
    // be polled straight after add().
    bool sheetOpen() { return sheet() && sheet()->property("opened").toBool(); }
    // The text a control shows: its own, or that of its visible parts left to right (a price
    // drawn as a sign and a money figure).
    QString text(const QString &name) const {
        // A control that can't be seen gives a marker instead of an empty string, so a comparison
        // fails with a readable reason and a hidden control isn't mistaken for a blank one.
        auto *item = h.findVisible(name);
        return item ? shownText(item) : u"<hidden>"_s;
    }
    static QString shownText(const QQuickItem *item) {
        // An item with a "text" property ends the search there, even if that text is empty; only
        // items without one are looked into. A price made of a "+" item and a "60.00" item
        // therefore reads "+60.00".
        if (const QVariant text = item->property("text"); text.isValid()) return text.toString();
        QString shown;
        for (const QQuickItem *child : item->childItems())
            if (child->isVisible()) shown += shownText(child);
        return shown;
    }
    // Returns an empty string when the notice isn't visible, so comparing with QString() is how
    // the tests state that no required choice is left open.
    QString missing() const {
        auto *notice = h.findVisible(u"options-missing"_s);
        return notice ? notice->property("message").toString() : QString();
    }
    // A button that isn't visible counts as not enabled.
    bool addEnabled() const {
        auto *add = h.findVisible(u"options-add"_s);
        return add && add->isEnabled();
    }
    // Scrolls the sheet's list until the control is in view, then clicks it.
    bool tap(const QString &name) {
        // Returns false when the control or the list isn't visible, or when the click itself
        // fails, so callers wrap it in QVERIFY.
        auto *item = h.findVisible(name);
        auto *list = h.findVisible(u"options-list"_s);
        if (!item || !list) return false;
        auto *content = list->property("contentItem").value<QQuickItem *>();
        // Measured in the list's content, not in the window, so the position can be compared with
        // contentY and doesn't depend on how far the list is already scrolled.
        const QPointF at = item->mapToItem(content, QPointF(0, 0));
        const qreal room = list->height();
        const qreal top = list->property("contentY").toReal();
        if (at.y() < top || at.y() + item->height() > top + room) {
            // Content shorter than the list would make this negative, and std::clamp is undefined
            // when its upper bound is below its lower one, hence the floor of 0.
            const qreal most = std::max<qreal>(0, list->property("contentHeight").toReal() - room);
            // Puts the control a third of the way down the view where the content allows it. With
            // a list 600 high, content 1000 high and a control at 700, the target is 700 - 200 =
            // 500, held to the limit of 1000 - 600 = 400, so the control ends up 300 below the
            // list's top.
            list->setProperty("contentY", std::clamp<qreal>(at.y() - room / 3, 0, most));
        }
        return h.click(name);
    }
    // Taps in the order given and stops at the first failure. The order counts, because an answer
    // can change which chips are shown or enabled for the next one.
    bool taps(const QStringList &names) {
        for (const QString &name : names)
            if (!tap(name)) return false;
        return true;
    }
};

// Gives names such as "1366x768", which keep the screenshots of one test's sizes apart.
QString sizeName(QSize size) { return QString::number(size.width()) + u'x' + QString::number(size.height()); }
} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. Every test builds its own till, so carts and choices never carry over. The usual path
// is add(), a wait for sheetOpen(), taps checked against the footer, then "Add" or a close, a wait
// for the task, and a look at the cart. QTRY_ checks are used where the result arrives through the
// event loop; plain checks where it must already hold.
class TestOptionsSheetScreen : public QObject {
    Q_OBJECT
private slots:
    void aProductByItsAxes_data() {
        QTest::addColumn<QSize>("size");
        // The share of the window's height that the sheet opens at: 768 × 0.95 = 729.6 for the
        // wide window, 800 × 0.9 = 720 for the narrow one.
        QTest::addColumn<qreal>("start");
        QTest::newRow("1366x768") << QSize(1366, 768) << 0.95;
        QTest::newRow("500x800") << QSize(500, 800) << 0.9;
    }
    void aProductByItsAxes() {
        QFETCH(QSize, size);
        QFETCH(qreal, start);
        OptionsSheetTill till(size);
        auto added = till.add(10);
        QTRY_VERIFY(till.sheetOpen());
        QCOMPARE(till.sheetValue("height"), size.height() * start);
        // The sheet sits on the window's bottom edge: at 768 high its top is at 38.4 and its
        // height is 729.6.
        QCOMPARE(till.sheetValue("y") + till.sheetValue("height"), qreal(size.height()));
        QCOMPARE(till.text(u"sheet-header-title"_s), u"Margherita"_s);
        QCOMPARE(till.text(u"options-axis-1-trailing"_s), u"Large"_s);
        // A variant's price is what it costs, not something added.
        QCOMPARE(till.text(u"options-axis-2-price-0"_s), u"1,500.00"_s);
        // The sheet opens with a complete answer already chosen, so nothing is missing and "Add"
        // works before a single tap.
        QCOMPARE(till.missing(), QString());
        QCOMPARE(till.text(u"options-add-label"_s), u"Add"_s);
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 1,600.00"_s);
        QVERIFY(till.addEnabled());
        // The crust's picture arrives from the service; a value without one shows none.
        QTRY_VERIFY(till.h.findVisible(u"options-axis-2-image-0"_s));
        QVERIFY(!till.h.findVisible(u"options-axis-2-image-1"_s));
        QVERIFY(!till.h.screenshot(u"options-sheet-variant-"_s + sizeName(size)).isEmpty());

        // Changing the size drops the crust answer, so there is no variant to price: the footer
        // shows a dash and "Add" is off until a crust is tapped again.
        QVERIFY(till.tap(u"options-axis-1-chip-0"_s)); // Small
        QCOMPARE(till.missing(), u"Choose Crust first."_s);
        QCOMPARE(till.text(u"options-add-price"_s), u"—"_s);
        QVERIFY(!till.addEnabled());
        // The harness reports a click on the disabled button as failed, so no line is added here.
        QVERIFY(!till.h.click(u"options-add"_s));
        QVERIFY(!till.h.findVisible(u"options-group-3"_s)); // the dips come with a large pizza only

        // The crust goes first because the size change left it open. The quantity starts at 1 and
        // goes 2, 3, 2.
        QVERIFY(
            till.taps({u"options-axis-2-chip-0"_s, u"options-group-1-chip-1"_s, u"options-group-2-chip-3"_s,
                       u"options-quantity-plus"_s, u"options-quantity-plus"_s, u"options-quantity-minus"_s}));
        QCOMPARE(till.text(u"options-quantity"_s), u"2"_s);
        // (900 + 50 for the BBQ sauce + 40 for the onion) × 2.
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 1,980.00"_s);
        QVERIFY(till.h.click(u"options-add"_s));
        QTRY_VERIFY(added.isDone());
        QVERIFY(added.value());
        // Polled separately from the task, as the sheet may still exist for a moment after the
        // result is in.
        QTRY_VERIFY(!till.sheet());

        QCOMPARE(till.cart().lines.size(), std::size_t(1));
        const CartLine &line = till.cart().lines.front();
        QCOMPARE(line.product().id, 10);
        QCOMPARE(line.variant().id, 100);
        QCOMPARE(line.quantity(), 2);
        // Two group chips were tapped but three ids arrive: 4001 is an answer the sheet had filled
        // in itself. It costs nothing, since 900 + 50 + 40 already makes up the whole unit price.
        QCOMPARE(options_menu::modifierIds(line.modifiers()), u"1002,2004,4001"_s);
        QVERIFY(line.dealPicks().empty());
        QVERIFY(!line.halfProduct());
        QVERIFY(!line.halfVariant());
        QVERIFY(line.halfModifiers().empty());
        QML_VERIFY_CLEAN(till.h);
    }

    void aHalfAndHalfPizza_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void aHalfAndHalfPizza() {
        QFETCH(QSize, size);
        OptionsSheetTill till(size);
        auto added = till.add(10);
        QTRY_VERIFY(till.sheetOpen());
        // Every test waits for the pictures it shows, so none is still arriving when the till goes.
        QTRY_VERIFY(till.h.findVisible(u"options-axis-2-image-0"_s));
        QCOMPARE(till.text(u"options-half-trailing"_s), u"Whole pizza"_s);
        // Picking a second half splits the pizza's own groups in two, under "options-first-group-"
        // and "options-second-group-", while the answers for the whole pizza stay in the shared
        // groups.
        QVERIFY(till.tap(u"options-half-chip-1"_s));
        QCOMPARE(till.text(u"options-half-trailing"_s), u"½ Pepperoni"_s);
        QCOMPARE(till.text(u"options-first-half-title"_s), u"½ Margherita"_s);
        QCOMPARE(till.text(u"options-second-half-title"_s), u"½ Pepperoni"_s);
        QCOMPARE(till.text(u"options-second-half-trailing"_s), u"Charged half on this half"_s);
        QVERIFY(!till.h.findVisible(u"options-group-3"_s));
        QVERIFY(till.taps({u"options-first-group-2-chip-0"_s, u"options-second-group-6-chip-0"_s}));
        // 1650 for the two halves and (120 + 150) / 2 = 135 for the topping tapped on each.
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 1,785.00"_s);
        QVERIFY(!till.h.screenshot(u"options-sheet-halves-"_s + sizeName(size)).isEmpty());

        // Both chips were already chosen, so these taps clear them. Each half needs its own
        // cheese, which is why the message names the group twice.
        QVERIFY(till.taps({u"options-first-group-4-chip-0"_s, u"options-second-group-4-chip-0"_s}));
        QCOMPARE(till.missing(), u"Choose Cheese and Cheese first."_s);
        QVERIFY(!till.addEnabled());
        // The halves are answered differently on purpose, so the cart check below can tell one
        // half's cheese from the other's.
        QVERIFY(till.taps({u"options-second-group-4-chip-1"_s, u"options-first-group-4-chip-0"_s}));
        QCOMPARE(till.missing(), QString());
        // 1650 for the halves, (120 + 150 + 90) / 2 for their own.
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 1,830.00"_s);
        QVERIFY(till.h.click(u"options-add"_s));
        QTRY_VERIFY(added.isDone());
        QVERIFY(added.value());

        const CartLine &line = till.cart().lines.front();
        QCOMPARE(line.variant().id, 102);
        QCOMPARE(line.quantity(), 1);
        // Only the answer for the whole pizza is listed here, and it was never tapped. What
        // belongs to one half is in halfModifiers().
        QCOMPARE(options_menu::modifierIds(line.modifiers()), u"1001"_s);
        // Checked before the next lines dereference it: a failed QVERIFY leaves the test instead
        // of going on.
        QVERIFY(line.halfProduct());
        QCOMPARE(line.halfProduct()->id, 11);
        QCOMPARE(line.halfVariant()->id, 112);
        // Entry 0 is the first half and entry 1 the second. The size is checked first because both
        // are indexed below.
        QCOMPARE(line.halfModifiers().size(), std::size_t(2));
        QCOMPARE(options_menu::modifierIds(line.halfModifiers()[0]), u"2001,4001"_s);
        QCOMPARE(options_menu::modifierIds(line.halfModifiers()[1]), u"4002,6001"_s);
        QCOMPARE(line.unitPrice(), 1830.0);
        QML_VERIFY_CLEAN(till.h);
    }

    // Each pizza asks for its crust under a group of its own: halved, the crust still stands, and
    // "Add" waits for it.
    void aCrustBothHalvesRequire() {
        // Passed to the crust bundle as an additional group. Its only modifier is 4001, while the
        // answer recorded at the end is 2002, so the two ids show which group the sheet asked
        // with.
        const auto crust = jsonOf(R"({"id": 4, "name": "Crust", "max_select": 1, "is_required": true,
            "modifiers": [{"id": 4001, "modifier_group_id": 4, "name": "Classic crust", "price_delta": 0}]})");
        OptionsSheetTill till({1366, 768},
                              options_menu::crustBundleData(nlohmann::ordered_json::array({crust})));
        auto added = till.add(60);
        QTRY_VERIFY(till.sheetOpen());
        QVERIFY(till.tap(u"options-half-chip-1"_s));
        QCOMPARE(till.text(u"options-half-trailing"_s), u"½ Pepperoni"_s);
        // The crust is asked once, in a shared group, not once under each half.
        QCOMPARE(till.text(u"options-group-2-title"_s), u"Crust"_s);
        QCOMPARE(till.missing(), u"Choose Crust first."_s);
        QVERIFY(!till.addEnabled());
        QVERIFY(!till.h.screenshot(u"options-sheet-halves-crust"_s).isEmpty());
        QVERIFY(till.tap(u"options-group-2-chip-1"_s));
        QCOMPARE(till.missing(), QString());
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 1,850.00"_s);
        QVERIFY(till.h.click(u"options-add"_s));
        QTRY_VERIFY(added.isDone());
        QVERIFY(added.value());
        const CartLine &line = till.cart().lines.front();
        QCOMPARE(line.halfVariant()->id, 610);
        // One tap answers for both halves, and the answer is stored with the whole pizza's
        // modifiers.
        QCOMPARE(options_menu::modifierIds(line.modifiers()), u"2002"_s);
        QML_VERIFY_CLEAN(till.h);
    }

    void aDeal_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void aDeal() {
        QFETCH(QSize, size);
        OptionsSheetTill till(size);
        auto added = till.add(30);
        QTRY_VERIFY(till.sheetOpen());
        QCOMPARE(till.text(u"sheet-header-subtitle"_s), u"FROM RS 1,950.00"_s);
        QCOMPARE(till.text(u"options-included-1-label"_s), u"2 × Cola — Can"_s);
        // The pre-set pizza is no choice made while its crust shows no answer.
        QVERIFY(!till.h.findVisible(u"options-deal-2-trailing"_s));
        QTRY_VERIFY(till.h.findVisible(u"options-deal-2-axis-2-image-0"_s));
        QCOMPARE(till.text(u"options-deal-3-title"_s), u"Choose"_s);
        QCOMPARE(till.text(u"options-deal-3-hint"_s), u"PICK 3"_s);
        // The included colas need no answer, so only the three open choices are named, in the
        // order they stand in the deal.
        QCOMPARE(till.missing(), u"Choose Pizza and Item and Dessert first."_s);
        QVERIFY(!till.addEnabled());
        // A drink chip can be tapped more than once, and each tap counts as a pick: twice chip 1
        // and once chip 2 fill the three places.
        QVERIFY(
            till.taps({u"options-deal-2-axis-2-chip-0"_s, u"options-deal-2-half-chip-1"_s,
                       u"options-deal-3-chip-1"_s, u"options-deal-3-chip-1"_s, u"options-deal-3-chip-2"_s}));
        QCOMPARE(till.text(u"options-deal-3-hint"_s), u"3 OF 3 PICKED"_s);
        QCOMPARE(till.missing(), u"Choose Dessert first."_s);
        QVERIFY(till.h.findVisible(u"options-deal-3-check-1"_s));
        // Nothing has been picked for the dessert yet, so its chip carries no check mark.
        QVERIFY(!till.h.findVisible(u"options-deal-4-check-0"_s));
        QVERIFY(!till.h.screenshot(u"options-sheet-deal-"_s + sizeName(size)).isEmpty());
        QVERIFY(till.tap(u"options-deal-4-chip-0"_s));
        QCOMPARE(till.missing(), QString());
        // 1950, 76 for half a pepperoni upgrade, 40 for the big cola, 20 for the red pot.
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 2,086.00"_s);
        QVERIFY(till.h.click(u"options-add"_s));
        QTRY_VERIFY(added.isDone());
        QVERIFY(added.value());

        const CartLine &line = till.cart().lines.front();
        QCOMPARE(line.variant().id, 300);
        // A deal's choices travel in dealPicks(), never among the line's own modifiers.
        QVERIFY(line.modifiers().empty());
        QStringList picks;
        // Each pick is written as item=variant x quantity / half variant, half name, price. A pick
        // without a second half has 0 and an empty name, which leaves two spaces, as in "3=210x2/0
        // 0".
        for (const DealPick &pick : line.dealPicks())
            picks.append(u"%1=%2x%3/%4 %5 %6"_s.arg(pick.dealItemId)
                             .arg(pick.variantId)
                             .arg(pick.quantity)
                             .arg(pick.halfVariantId.value_or(0))
                             .arg(pick.halfName)
                             .arg(pick.priceDelta));
        // The two equal drinks are one pick with quantity 2, and the different one is a second
        // pick under the same deal item. The prices 76 + 40 + 20 make up the 136 added to 1950.
        QCOMPARE(picks.join(u", "_s),
                 u"2=102x1/112 Pepperoni 76, 3=210x2/0  0, 3=201x1/0  40, 4=240x1/0  20"_s);
        QML_VERIFY_CLEAN(till.h);
    }

    // The deal's pizza comes pre-set; another crust changes its crust, not the pizza.
    void aDealPizzaByItsCrust() {
        OptionsSheetTill till;
        auto added = till.add(30);
        QTRY_VERIFY(till.sheetOpen());
        QTRY_VERIFY(till.h.findVisible(u"options-deal-2-axis-2-image-0"_s));
        // Three taps on the same drink fill all three places. That drink adds nothing to the
        // price, so the pan's 100 is the only extra in the total.
        QVERIFY(till.taps({u"options-deal-2-axis-2-chip-1"_s, u"options-deal-3-chip-1"_s,
                           u"options-deal-3-chip-1"_s, u"options-deal-3-chip-1"_s}));
        QCOMPARE(till.text(u"options-deal-2-trailing"_s), u"Margherita"_s);
        QCOMPARE(till.text(u"options-deal-2-axis-2-trailing"_s), u"Pan"_s);
        // The pizza itself was never tapped, so a checked flavour shows that the deal's pre-set
        // pizza was kept.
        QVERIFY(till.h.findVisible(u"options-deal-2-flavour-chip-0"_s)->property("checked").toBool());
        QCOMPARE(till.missing(), u"Choose Dessert first."_s);
        QVERIFY(!till.h.screenshot(u"options-sheet-deal-crust"_s).isEmpty());
        QVERIFY(till.tap(u"options-deal-4-chip-1"_s));
        // 1950 and 100 for the pan.
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 2,050.00"_s);
        QVERIFY(till.h.click(u"options-add"_s));
        QTRY_VERIFY(added.isDone());
        // The first pick is the pizza. Its variant is 103 for the pan, where the other crust in
        // aDeal gives 102.
        QCOMPARE(till.cart().lines.front().dealPicks().front().variantId, 103);
        QML_VERIFY_CLEAN(till.h);
    }

    // Answering the pre-set pizza's crust moves no row below it: the flavour list holds its place
    // while it waits for the crust, so "Half & half" stays under the cashier's finger.
    void aCrustMovesNoRowBelowIt_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void aCrustMovesNoRowBelowIt() {
        QFETCH(QSize, size);
        OptionsSheetTill till(size);
        auto added = till.add(30);
        QTRY_VERIFY(till.sheetOpen());
        QTRY_VERIFY(till.h.findVisible(u"options-deal-2-axis-2-image-0"_s));
        // The flavours are already on screen but disabled, and that is what reserves their space
        // before the crust is known.
        QCOMPARE(till.text(u"options-deal-2-flavour-hint"_s), u"CHOOSE CRUST FIRST"_s);
        QVERIFY(!till.h.findVisible(u"options-deal-2-flavour-chip-0"_s)->isEnabled());
        // Positions are taken inside the list's content, so the scrolling that tap() may do
        // doesn't count as movement. A control that isn't visible gives (-1, -1).
        const auto inList = [&](const QString &name) {
            QQuickItem *item = till.h.findVisible(name);
            QQuickItem *list = till.h.findVisible(u"options-list"_s);
            if (!item || !list) return QPointF(-1, -1);
            return item->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF(0, 0));
        };
        // Waits for a whole frame, up to five seconds, so that pending layout work is done before
        // positions are read. The spy is created before the update is asked for, or a quick frame
        // could be missed.
        const auto drawn = [&] {
            QSignalSpy frame(&till.h.view(), &QQuickWindow::frameSwapped);
            till.h.view().update();
            return frame.wait(5000);
        };
        QVERIFY(drawn());
        const QPointF half = inList(u"options-deal-2-half-chip-1"_s);
        const QPointF drinks = inList(u"options-deal-3-chip-0"_s);
        // Two readings of a hidden control would compare equal, so the first one must be a real
        // position.
        QVERIFY(half.y() >= 0);
        QVERIFY(!till.h.screenshot(u"options-sheet-deal-waiting-"_s + sizeName(size)).isEmpty());
        QVERIFY(till.tap(u"options-deal-2-axis-2-chip-0"_s));
        QVERIFY(drawn());
        QCOMPARE(inList(u"options-deal-2-half-chip-1"_s), half);
        QCOMPARE(inList(u"options-deal-3-chip-0"_s), drinks);
        QVERIFY(till.h.findVisible(u"options-deal-2-flavour-chip-0"_s)->isEnabled());
        QVERIFY(!till.h.screenshot(u"options-sheet-deal-crust-"_s + sizeName(size)).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    void closingAddsNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the close button") << u"close"_s;
        QTest::newRow("dragged down to a quarter") << u"drag"_s;
        QTest::newRow("escape") << u"escape"_s;
    }
    void closingAddsNothing() {
        QFETCH(QString, how);
        OptionsSheetTill till;
        auto added = till.add(22);
        QTRY_VERIFY(till.sheetOpen());
        // A choice is made first, so closing has something to discard.
        QVERIFY(till.tap(u"options-group-7-chip-0"_s));
        if (how == u"close") {
            QVERIFY(till.h.click(u"sheet-header-close"_s));
        } else if (how == u"escape") {
            QTest::keyClick(&till.h.view(), Qt::Key_Escape);
        } else {
            auto *grip = till.h.findVisible(u"options-grip"_s);
            QVERIFY(grip);
            // The mouse events are sent to the window, so the grip's centre is turned into scene
            // coordinates.
            QPoint at = grip->mapToScene(QPointF(grip->width() / 2, grip->height() / 2)).toPoint();
            QTest::mousePress(&till.h.view(), Qt::LeftButton, Qt::NoModifier, at);
            // Thirty steps of 20 pixels pull the grip down 600. From 729.6 that would leave about
            // 130 of 768, or 0.17, which is below the quarter where the sheet stops, so the drag
            // is certain to reach the stop.
            for (int step = 0; step < 30; ++step) {
                at.ry() += 20;
                QTest::mouseMove(&till.h.view(), at);
            }
            // Checked while the button is still held: the sheet stays open at its lowest height
            // during the drag, and closes after the release.
            QTRY_COMPARE(till.sheet()->property("fraction").toReal(), 0.25);
            QTest::mouseRelease(&till.h.view(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QTRY_VERIFY(added.isDone());
        // Each way of closing ends the task with false instead of leaving it waiting.
        QVERIFY(!added.value());
        QTRY_VERIFY(!till.sheet());
        QVERIFY(till.cart().lines.empty());
        QML_VERIFY_CLEAN(till.h);
    }

    // A chip's price keeps the sign of its amount: "+" above 0, the figure's own "-" below.
    void chipPricesKeepTheirSign() {
        OptionsSheetTill till;
        auto added = till.add(22);
        QTRY_VERIFY(till.sheetOpen());
        QCOMPARE(till.text(u"options-group-7-price-0"_s), u"+60.00"_s);
        QCOMPARE(till.text(u"options-group-7-price-1"_s), u"-50.00"_s);
        QVERIFY(till.tap(u"options-group-7-chip-1"_s));
        // With the chip's -50 the total is 600, so a negative amount lowers the price as well as
        // showing its sign.
        QCOMPARE(till.text(u"options-add-price"_s), u"Rs 600.00"_s);
        QVERIFY(till.h.click(u"sheet-header-close"_s));
        // The sheet is closed and the task awaited, so no add is still under way when the till is
        // destroyed.
        QTRY_VERIFY(added.isDone());
        QML_VERIFY_CLEAN(till.h);
    }

    // Dragged part of the way, the sheet stays at the height it was left at.
    void theGripResizesTheSheet() {
        OptionsSheetTill till;
        auto added = till.add(22);
        QTRY_VERIFY(till.sheetOpen());
        auto *grip = till.h.findVisible(u"options-grip"_s);
        QPoint at = grip->mapToScene(QPointF(grip->width() / 2, grip->height() / 2)).toPoint();
        QTest::mousePress(&till.h.view(), Qt::LeftButton, Qt::NoModifier, at);
        // Ten steps of 20 pixels make 200, so the sheet goes from 729.6 to about 530 high, a
        // fraction near 0.69.
        for (int step = 0; step < 10; ++step) {
            at.ry() += 20;
            QTest::mouseMove(&till.h.view(), at);
        }
        QTest::mouseRelease(&till.h.view(), Qt::LeftButton, Qt::NoModifier, at);
        const qreal fraction = till.sheet()->property("fraction").toReal();
        // Strict on both sides: the sheet must have left its opening height of 0.95 without
        // reaching the 0.25 at which a release closes it.
        QVERIFY2(fraction < 0.95 && fraction > 0.25, qPrintable(QString::number(fraction)));
        // Gives the event loop time to run, so a close or a spring back set off by the release
        // would show in the checks below.
        QTest::qWait(50);
        QVERIFY(till.sheetOpen());
        QVERIFY(!added.isDone());
        // The height must still match the fraction read right after the release.
        QCOMPARE(till.sheetValue("height"), 768 * fraction);
        QVERIFY(till.h.click(u"sheet-header-close"_s));
        QTRY_VERIFY(added.isDone());
    }

    void withoutASheet_data() {
        // QFETCH needs exactly the column's type, so the ids are cast to qint64 in each row.
        QTest::addColumn<qint64>("productId");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing to choose") << qint64(21) << true << 1 << QString();
        QTest::newRow("no variant") << qint64(23) << false << 0
                                    << u"This item has no price on this till yet."_s;
    }
    void withoutASheet() {
        QFETCH(qint64, productId);
        QFETCH(bool, result);
        QFETCH(int, lines);
        QFETCH(QString, notice);
        OptionsSheetTill till;
        auto added = till.add(productId);
        // A plain QVERIFY, not a polled one: with no sheet to wait for, the task must be finished
        // when add() returns, whether the product was added or refused.
        QVERIFY(added.isDone());
        QCOMPARE(added.value(), result);
        QVERIFY(!till.sheet());
        QCOMPARE(int(till.cart().lines.size()), lines);
        NoticeMessenger &messenger = till.registry->read(noticeMessengerProvider);
        // A product added without a sheet raises no notice; only the refused one does, so an empty
        // text in the row means that none may be shown.
        QCOMPARE(messenger.shown(), !notice.isEmpty());
        if (!notice.isEmpty()) {
            QCOMPARE(messenger.message(), notice);
            QCOMPARE(toString(messenger.tone()), toString(NoticeTone::warning));
        }
    }
};

// Supplies main(), which creates the application object and runs the slots above. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOptionsSheetScreen)
#include "tst_options_sheet_screen.moc"
