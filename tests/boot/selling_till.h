#pragma once

// The till on a test ground selling against the local service program, with the demo branch's
// counter and kitchen printers played here, and the steps the selling tests share: the open-orders
// board, the pay sheet's exact cash, scans and waits for printed pages.

#include "boot/end_to_end_till.h"
#include "domain/cart_controller.h"
#include "features/printing/local_printers.h"
#include "support/await_task.h"
#include "support/fake_printer.h"

#include <cstdint>
#include <tuple>

// Mineral water, one variant and no options: a scan rings it at once.
inline const QString waterCode = QStringLiteral("8964000003013");
// A can of cola, scanned.
inline const QString colaCanCode = QStringLiteral("5449000000996");
// The demo menu's Zinger burger (a variant of its burgers).
inline constexpr std::int64_t zingerBurger = 20;

// How often the program printed a till call "<method> /api/v1/<path> <status>".
inline int callsSeen(const LocalServiceProcess &service, const QString &call) {
    return int(QString::fromUtf8(service.output()).split(QLatin1Char('\n')).count(call));
}

// Every till call is answered `ms` later (0: at once); the service acts on it at once all the same.
inline bool delayAnswers(const QUrl &baseUrl, int ms) {
    return operatorCall(baseUrl, QStringLiteral("switches"),
                        QByteArray(R"({"delay_ms": )") + QByteArray::number(ms) + QByteArray("}"));
}

struct SellingTill : EndToEndTill {
    fake_printer::FakePrinter receiptPrinter;
    fake_printer::FakePrinter kitchenPrinter;

    using EndToEndTill::EndToEndTill;

    // The demo branch's counter and kitchen printers (the service's 1 and 2), played here.
    void setUpPrinters() {
        QVERIFY(receiptPrinter.listen() && kitchenPrinter.listen());
        LocalPrinters &printers = root.registry().read(localPrintersProvider);
        for (const auto &[id, role, port, serverId] :
             {std::tuple(QStringLiteral("counter"), PrinterRole::receipt, receiptPrinter.port(), 1),
              std::tuple(QStringLiteral("kitchen"), PrinterRole::kitchen, kitchenPrinter.port(), 2)})
            awaitTask(printers.save(LocalPrinter{.id = id,
                                                 .name = id,
                                                 .role = role,
                                                 .host = QStringLiteral("127.0.0.1"),
                                                 .port = port,
                                                 .serverPrinterId = serverId}));
    }
    // Opens the open-orders board from the rail and waits for the card whose heading names `table`.
    bool openOrders(const QString &table) {
        if (!h.click(QStringLiteral("rail-openOrders"))) return false;
        return QTest::qWaitFor([&] { return cardOf(table) != nullptr; }, patient(kStepTimeout));
    }
    // The card (named "table-card-<its key>") whose heading names `table`.
    QQuickItem *cardOf(const QString &table) { return cardIn(h.view().contentItem(), table); }
    static QQuickItem *cardIn(QQuickItem *item, const QString &table) {
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == QStringLiteral("table-card-heading") &&
            item->property("text").toString().contains(table)) {
            for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
                if (up->objectName().startsWith(QStringLiteral("table-card-"))) return up;
            return nullptr;
        }
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = cardIn(child, table)) return found;
        return nullptr;
    }
    // Taps a control of that card. Cards are delegates: their parts are items under them, not
    // always their QObject children.
    bool tapOnCard(const QString &table, const QString &control) {
        QQuickItem *card = cardOf(table);
        QQuickItem *target = card ? itemIn(card, control) : nullptr;
        return target && target->isVisible() && h.tap(target);
    }
    // The main action's "Pay", then "Exact" and "Charge" on the pay sheet, which starts on cash.
    // On a short window "Exact" can lie below the sheet's fold, where a tap lands on the Charge bar
    // instead; the cash received is optional, so there the sale is charged without it.
    void payExactCash() {
        QVERIFY(h.click(QStringLiteral("primary-main")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("pay.exact")), kStepTimeout);
        if (exactInView()) QVERIFY(h.click(QStringLiteral("pay.exact")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("pay.charge")) &&
                                     shown(QStringLiteral("pay.charge"))->isEnabled(),
                                 kStepTimeout);
        QVERIFY(h.click(QStringLiteral("pay.charge")));
    }
    // Whether "Exact" stands whole in the sheet's scrolling body, where a tap reaches it.
    bool exactInView() {
        QQuickItem *exact = shown(QStringLiteral("pay.exact"));
        QQuickItem *body = shown(QStringLiteral("pay-body"));
        if (!exact || !body) return false;
        return body->mapRectToScene(body->boundingRect())
            .contains(exact->mapRectToScene(exact->boundingRect()));
    }
    // A takeaway water paid in cash and saved online, the paid view left with "Next sale".
    void sellWaterOnline() {
        ringWaterFor(QString());
        payExactCash();
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("paid.title")), QStringLiteral("Sale saved"),
                                  kStepTimeout);
        nextSale();
    }
    // Waits until a printer has taken `count` connections and all of them ended.
    static bool printed(fake_printer::FakePrinter &printer, int count) {
        return QTest::qWaitFor([&] { return printer.closedCount() >= count; }, patient(kStepTimeout)) &&
               printer.connections().size() == count;
    }

    // Shows a category of the menu and taps one of its products.
    bool tapProduct(std::int64_t category, std::int64_t product) {
        if (!h.click(QStringLiteral("category-chip-%1").arg(category))) return false;
        return QTest::qWaitFor(
                   [&] { return h.findVisible(QStringLiteral("product-tile-%1").arg(product)) != nullptr; },
                   patient(kStepTimeout)) &&
               h.tap(h.findVisible(QStringLiteral("product-tile-%1").arg(product)));
    }
    // Scrolls the options sheet until the control shows, then taps it.
    bool tapInSheet(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        if (!item) return false;
        scrollInto(h.findVisible(QStringLiteral("options-list")), item);
        return h.click(name);
    }
    // Adds what the options sheet shows and waits until it has gone and the cart holds `lines`.
    void addFromSheet(int lines) {
        QQuickItem *add = h.findVisible(QStringLiteral("options-add"));
        QVERIFY2(add && add->isEnabled(), qPrintable(textOf(QStringLiteral("options-missing"))));
        QVERIFY(h.click(QStringLiteral("options-add")));
        QTRY_COMPARE_WITH_TIMEOUT(cartLines(), lines, kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!h.findVisible(QStringLiteral("options-sheet")), kStepTimeout);
    }
    // The cart's discount button, a discount of `value` typed (a percentage, its first kind) and
    // applied; a discount beyond the cashier's own limit asks for a PIN next.
    void giveDiscount(const QString &value) {
        QQuickItem *discount = shown(QStringLiteral("discount-button"));
        if (!discount) discount = shown(QStringLiteral("discount-square"));
        QVERIFY(discount && h.tap(discount));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("discount-value")), kStepTimeout);
        type(QStringLiteral("discount-value"), value);
        QVERIFY(h.click(QStringLiteral("discount-apply")));
    }
    // The rail's "Sales", once the screen shows this drawer's figures.
    bool openSales() {
        return h.click(QStringLiteral("rail-sales")) &&
               QTest::qWaitFor([&] { return figureShown(QStringLiteral("Cash in the drawer")) >= 0; },
                               patient(kStepTimeout));
    }
    // The amount of the sales screen's figure under `label`; -1 while none shows.
    double figureShown(const QString &label) const {
        QQuickItem *grid = shown(QStringLiteral("sales-figures-grid"));
        for (QQuickItem *cell : grid ? grid->childItems() : QList<QQuickItem *>()) {
            QQuickItem *heading = itemIn(cell, QStringLiteral("sales-figure-label"));
            QQuickItem *amount = itemIn(cell, QStringLiteral("sales-figure-amount"));
            if (heading && amount && amount->isVisible() &&
                heading->property("text").toString() == label.toUpper())
                return amount->property("amount").toDouble();
        }
        return -1;
    }
    // From an order's page: one of its first line back in cash for `reason`, the manager's PIN
    // given when the service asks for it; waits until the page shows the return.
    void takeBackOne(const QString &reason) {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("return-items")), kStepTimeout);
        QVERIFY(h.click(QStringLiteral("return-items")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("return-more-0")), kStepTimeout);
        QVERIFY(h.click(QStringLiteral("return-more-0")));
        type(QStringLiteral("return-reason"), reason);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("confirm-return"))->isEnabled(), kStepTimeout);
        QVERIFY(h.click(QStringLiteral("confirm-return")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("manager-pin-field")), kStepTimeout);
        for (const QChar key : QStringLiteral("2468"))
            QTest::keyClick(&h.view(), key.toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("net-after-returns")), kStepTimeout);
    }

    QString notice() const { return textOf(QStringLiteral("notice-message")); }
    // The window of a phone-sized till: the cart strip at the foot and the cart in its sheet.
    void goCompact() {
        h.view().resize(QSize(1000, 470));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("pos-compact")), kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("cart-strip")), kStepTimeout);
    }
    int cartLines() { return int(root.registry().read(cartProvider).cart().lines.size()); }
    // A scanner's burst is told from typing by its pace (at most 60 ms between keys); on a machine
    // loaded far beyond a till's, the test's keys can come slower than that and land in the search
    // box instead. Such a scan is cleared and made again, as a cashier would.
    void scanOneLine(const QString &code) {
        const int before = cartLines();
        for (int attempt = 0; attempt < 3 && cartLines() == before; ++attempt) {
            scan(code);
            if (QTest::qWaitFor([&] { return cartLines() > before; }, patient(3000))) break;
            h.find(QStringLiteral("menu-search"))->setProperty("text", QString());
        }
        QCOMPARE(cartLines(), before + 1);
    }
    // Water rung for a table, or for takeaway when no table is given.
    void ringWaterFor(const QString &table) {
        scanOneLine(waterCode);
        QVERIFY(pickSegment(QStringLiteral("order-type"),
                            table.isEmpty() ? QStringLiteral("Takeaway") : QStringLiteral("Dine-in")));
        if (!table.isEmpty()) type(QStringLiteral("table-field"), table);
    }
};
