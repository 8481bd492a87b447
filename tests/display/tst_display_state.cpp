// The customer display's picture of the cart: idle for an empty cart, else one line per cart line
// with its answers and the items total; and the sender, which sends nothing in this build.

#include "domain/cart.h"
#include "domain/menu.h"
#include "features/display/customer_display.h"
#include "domain/cart_shelf.h"
#include "support/await_task.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace cart_shelf;

namespace {
Menu shopMenu() {
    Menu menu;
    menu.companyName = u"Mama Oliech"_s;
    menu.currencySymbol = u"KES"_s;
    return menu;
}
} // namespace

class TestDisplayState : public QObject {
    Q_OBJECT
private slots:
    void anEmptyCartIsIdle() {
        const DisplayState state = cartState(Cart{}, shopMenu());
        QCOMPARE(state, (DisplayState{.phase = DisplayPhase::idle,
                                      .companyName = u"Mama Oliech"_s,
                                      .currencySymbol = u"KES"_s}));
    }

    void everyLineWithItsAnswers() {
        CartLineFields olivePizza = plain(margherita, 1, 2);
        olivePizza.modifiers = {olives, chilli};
        CartLineFields deal = plain(cola, 0, 1);
        deal.key = u"line-2"_s;
        deal.dealPicks = {DealPick{.dealItemId = 1, .variantId = 200, .label = u"Cola"_s, .quantity = 2},
                          DealPick{.dealItemId = 2,
                                   .variantId = 100,
                                   .halfVariantId = 110,
                                   .halfName = u"Pepperoni"_s,
                                   .label = u"Pizza"_s,
                                   .name = u"Margherita"_s,
                                   .priceDelta = 0.333}};
        CartLineFields halfLine = halves({{olives}, {}});
        halfLine.key = u"line-3"_s;
        halfLine.modifiers = {cheese};
        const Cart cart{.lines = {CartLine(olivePizza), CartLine(deal), CartLine(halfLine)}};

        const DisplayState state = cartState(cart, shopMenu());
        QCOMPARE(state.phase, DisplayPhase::cart);
        QCOMPARE(state.companyName, u"Mama Oliech"_s);
        QCOMPARE(state.currencySymbol, u"KES"_s);
        QCOMPARE(state.lines.size(), 3u);
        // Large with olives at 80 and hot chilli at 3: 933 each.
        QCOMPARE(state.lines[0], (DisplayLine{.title = u"Margherita — Large"_s,
                                              .quantity = 2,
                                              .total = 1866,
                                              .answers = {u"Olives"_s, u"Hot chilli"_s}}));
        // The picks' extra price is rounded once per line: 120 + 0.33.
        QCOMPARE(state.lines[1].title, u"Cola"_s);
        QCOMPARE(state.lines[1].total, 120.33);
        QCOMPARE(state.lines[1].answers, (QStringList{u"2 × Cola"_s, u"1 × ½ Margherita + ½ Pepperoni"_s}));
        // Halves first, then the whole item's options.
        QStringList halfAnswers = CartLine(halfLine).halfLabels();
        QCOMPARE(halfAnswers.size(), 2);
        halfAnswers.append(u"Cheese"_s);
        QCOMPARE(state.lines[2].answers, halfAnswers);
        QCOMPARE(state.total, cart.itemsTotal());
    }

    void theSenderSendsNothingAndCompletes() {
        CustomerDisplay display;
        awaitTask(display.show(cartState(Cart{}, shopMenu()), Brand{}));
    }
};

QTEST_MAIN(TestDisplayState)
#include "tst_display_state.moc"
