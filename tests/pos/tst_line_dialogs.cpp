/*
 * Checks the note and price dialogs of a cart line, first as plain controllers and then through
 * QML. A test rings up a line, hands it to a controller together with the cart, makes edits, and
 * calls an action such as apply() or cancel(). It then reads the cart back, so the cart is the
 * state shared by test and dialog. The price controller also takes a price right that the test can
 * change while the dialog is open. The last test runs the same path with real key presses and
 * clicks, on the cart held by the registry of a ShiftTill.
 */
#include "support/metatypes.h"
// The note and price dialogs of a cart line: their input filters, what "Save", "Set", "Remove
// note" and "Use the shelf price" do to the cart, the price right asked again when a price is set,
// and both dialogs on screen, opened from QML on the registry's cart.

#include "domain/cart_controller.h"
#include "domain/cart_shelf.h"
#include "features/cart/line_dialogs.h"
#include "features/cart/note_dialog_controller.h"
#include "features/cart/price_dialog_controller.h"
#include "shifts/shift_till.h"
#include "support/qml_harness.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace cart_shelf;

namespace {
// The lines of a cart as (quantity, note) pairs, in order.
using LineShape = QList<QPair<int, QString>>;
// A line without a note shows as "-", so a comparison tells "no note" from a noted line. The order
// of the lines counts too.
LineShape shapeOf(const Cart &cart) {
    LineShape shape;
    for (const CartLine &line : cart.lines)
        shape.append({int(line.quantity()), line.notes().value_or(u"-"_s)});
    return shape;
}

// A cart holding one line of `quantity` Small Margheritas, noted when `note` is given.
CartLine ringMargherita(CartController &cart, std::int64_t quantity,
                        const std::optional<QString> &note = {}) {
    // The cart must be empty on entry, because front() is taken to be the line just added. The
    // line is read again after setNote(), so the returned copy carries the note.
    cart.add(margherita, variant(margherita, 0), {.quantity = quantity});
    if (note) cart.setNote(cart.cart().lines.front().key(), note);
    return cart.cart().lines.front();
}

// A price right the test moves.
struct Rights {
    PriceOverride now{.allowed = true};
    // The function reads `now` through `this`, so a Rights must stay where it was built for as
    // long as `value` is in use.
    DerivedValue<PriceOverride> value{[this] { return now; }};
    void set(PriceOverride next) {
        // The new right is stored before recompute(), because the function reads `now`; the other
        // way round it would work out the old right again.
        now = next;
        value.recompute();
    }
};

// The keys go to the window and from there to the item with focus, so wait for the field's focus
// first. toLatin1() gives 0 for a character outside Latin-1, so the text must stay within it.
void type(QmlHarness &h, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(&h.view(), c.toLatin1());
}

// `key` must be set before note() or price() is invoked, because both pass it on to say which cart
// line to open.
const QByteArray lineScene = R"(
import QtQuick
import Tavrilo
Rectangle {
    id: root
    property string key
    color: TavriloTheme.tokens.background
    function note() { LineDialogs.openNote(root, key) }
    function price() { LineDialogs.openPrice(root, key) }
}
)";
} // namespace

// Qt Test runs a slot once for each row built by the slot of the same name ending in _data. A
// QFETCH must match its column in name and type.
class TestLineDialogs : public QObject {
    Q_OBJECT
private slots:
    void noteKeepsAtMost120Characters_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("kept");
        const QString full = QString(120, u'a');
        QTest::newRow("a short note") << u"No"_s << u"No onions"_s << u"No onions"_s;
        QTest::newRow("the 120th character") << full.left(119) << full << full;
        QTest::newRow("the 121st character is refused") << full << full + u'b' << full;
        // The answer is the first 120 characters of the edit and not the current "x", so a long
        // edit is shortened and not turned down whole.
        QTest::newRow("a long paste is cut to 120") << u"x"_s << QString(130, u'p') << QString(120, u'p');
        // An emoji is one character, though two UTF-16 units; a cut never splits it.
        const QString thumbs = u"👍"_s;
        QTest::newRow("an emoji counts once")
            << full.left(119) << full.left(119) + thumbs << full.left(119) + thumbs;
        // The edit has 121 characters in 123 UTF-16 units, and the kept text has 120 characters in
        // 121 units. A cut made at 120 units would leave half of the first emoji.
        QTest::newRow("a cut keeps a whole emoji")
            << QString() << QString(119, u'a') + thumbs + thumbs << QString(119, u'a') + thumbs;
        QTest::newRow("clearing") << u"No ice"_s << QString() << QString();
    }
    void noteKeepsAtMost120Characters() {
        QFETCH(QString, current);
        QFETCH(QString, edited);
        QFETCH(QString, kept);
        QCOMPARE(NoteDialogController::keptNote(edited, current), kept);
    }

    void noteSavesOnTheLineOrOneUnit_data() {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("justOne");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<LineShape>("lines");
        // The unit that gets the note leaves the line of 3 and becomes a line of its own, placed
        // after the remaining 2.
        QTest::newRow("just one of 3")
            << 3 << u"no ice"_s << true << true << LineShape{{2, u"-"_s}, {1, u"no ice"_s}};
        QTest::newRow("all 3") << 3 << u"no ice"_s << false << true << LineShape{{3, u"no ice"_s}};
        // Three spaces trim to nothing, which counts as no note, so the line stays whole even with
        // "just one" chosen.
        QTest::newRow("spaces only, just one") << 3 << u"   "_s << true << true << LineShape{{3, u"-"_s}};
        QTest::newRow("trimmed") << 1 << u"  well done "_s << false << false
                                 << LineShape{{1, u"well done"_s}};
        // A line of one never asks; a "just one" left over from nothing does not split it.
        QTest::newRow("a line of 1") << 1 << u"no ice"_s << true << false << LineShape{{1, u"no ice"_s}};
    }
    void noteSavesOnTheLineOrOneUnit() {
        QFETCH(int, quantity);
        QFETCH(QString, typed);
        QFETCH(bool, justOne);
        QFETCH(bool, asks);
        QFETCH(LineShape, lines);
        CartController cart;
        NoteDialogController note(ringMargherita(cart, quantity), cart);
        QCOMPARE(note.asksWhich(), asks);
        QVERIFY(!note.hasNote());
        QCOMPARE(note.text(), QString());
        if (asks) {
            QCOMPARE(note.question(), u"Which of the %1?"_s.arg(quantity));
            QCOMPARE(note.allLabel(), u"All %1"_s.arg(quantity));
        }
        note.edit(typed);
        note.chooseJustOne(justOne);
        // The spy is attached before apply() and read straight after it without waiting, so
        // closeRequested has to be emitted within the call.
        QSignalSpy closed(&note, &NoteDialogController::closeRequested);
        note.apply();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(shapeOf(cart.cart()), lines);
    }

    void aNotedLineOffersRemovalAndNoChoice() {
        CartController cart;
        NoteDialogController note(ringMargherita(cart, 3, u"extra crispy"_s), cart);
        // The line holds 3 units, yet there is no question: a note already on the line rules the
        // choice out, and removal then clears it for all 3.
        QVERIFY(!note.asksWhich());
        QVERIFY(note.hasNote());
        QCOMPARE(note.text(), u"extra crispy"_s);
        QCOMPARE(note.counter(), u"12/120"_s);
        note.removeNote();
        // The parentheses around LineShape are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(shapeOf(cart.cart()), (LineShape{{3, u"-"_s}}));
    }

    void cancelChangesNothing() {
        CartController cart;
        NoteDialogController note(ringMargherita(cart, 2, u"no ice"_s), cart);
        note.edit(u"lots of ice"_s);
        // Attached after the line is rung up, so those changes are not counted. A count of 0 shows
        // that cancel() does not even write the same note back.
        QSignalSpy cartChanged(&cart, &CartController::stateChanged);
        QSignalSpy closed(&note, &NoteDialogController::closeRequested);
        note.cancel();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(cartChanged.count(), 0);
        QCOMPARE(shapeOf(cart.cart()), (LineShape{{2, u"no ice"_s}}));
    }

    void priceFieldKeepsDigitsAndPoints_data() {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("kept");
        QTest::newRow("figures") << u"12.50"_s << u"12.50"_s;
        // The comma is dropped like a letter and never read as a decimal point: "1,2a0.5" becomes
        // "120.5".
        QTest::newRow("letters and signs dropped") << u"-Rs 1,2a0.5"_s << u"120.5"_s;
        QTest::newRow("two points stay for the check") << u"1.2.3"_s << u"1.2.3"_s;
        // QChar::isDigit() accepts digits of other scripts, so a filter built on it would fail
        // this row.
        QTest::newRow("other scripts' digits dropped") << u"١٢3"_s << u"3"_s;
    }
    void priceFieldKeepsDigitsAndPoints() {
        QFETCH(QString, edited);
        QFETCH(QString, kept);
        QCOMPARE(PriceDialogController::keptPrice(edited), kept);
    }

    void priceReadsOnlyADecimalNumber_data() {
        QTest::addColumn<QString>("text");
        // An empty optional means the text is no price, which is kept apart from a price of 0.
        QTest::addColumn<std::optional<double>>("price");
        QTest::newRow("whole") << u"450"_s << std::optional(450.0);
        QTest::newRow("decimal, trimmed") << u" 12.345 "_s << std::optional(12.345);
        QTest::newRow("zero") << u"0"_s << std::optional(0.0);
        QTest::newRow("a trailing point") << u"12."_s << std::optional(12.0);
        QTest::newRow("a leading point") << u".5"_s << std::optional(0.5);
        QTest::newRow("empty") << QString() << std::optional<double>();
        QTest::newRow("a lone point") << u"."_s << std::optional<double>();
        QTest::newRow("two points") << u"1.2.3"_s << std::optional<double>();
        // Thirteen nines fit a double without trouble, so this row is about a limit on the amount
        // and not about parsing.
        QTest::newRow("beyond any amount") << u"9999999999999"_s << std::optional<double>();
    }
    void priceReadsOnlyADecimalNumber() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, price);
        QCOMPARE(PriceDialogController::priceOf(text), price);
    }

    void setStoresTheRoundedPrice_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("stored");
        QTest::addColumn<bool>("overridden");
        // 12.345 lies halfway between 12.34 and 12.35; rounding half to even would store 12.34 and
        // fail here.
        QTest::newRow("rounded half away from zero") << u"12.345"_s << std::optional(12.35) << true;
        QTest::newRow("zero is a price") << u"0"_s << std::optional(0.0) << true;
        // The typed 450 is stored, but the line does not count as overridden because it equals the
        // shelf price.
        QTest::newRow("the shelf price typed") << u"450"_s << std::optional(450.0) << false;
        // This text gets past the field's filter, so apply() is what has to turn it down, leaving
        // the cart as it was and the dialog open.
        QTest::newRow("two points: stays open") << u"4.5.0"_s << std::optional<double>() << false;
        QTest::newRow("empty: stays open") << QString() << std::optional<double>() << false;
    }
    void setStoresTheRoundedPrice() {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, stored);
        QFETCH(bool, overridden);
        CartController cart;
        // Declared before the controller, so it is destroyed after it; the controller consults
        // this right when "Set" is pressed.
        Rights rights;
        PriceDialogController price(ringMargherita(cart, 2), u"Rs"_s, cart, rights.value);
        // The line holds 2 units and the field offers 450, so the price is for one unit and not
        // for the whole line.
        QCOMPARE(price.text(), u"450"_s);
        QCOMPARE(price.shelfText(), u"The shelf says Rs 450.00."_s);
        QVERIFY(!price.overridden());
        QSignalSpy closed(&price, &PriceDialogController::closeRequested);
        price.edit(typed);
        price.apply();
        QCOMPARE(closed.count(), stored ? 1 : 0);
        const CartLine &line = cart.cart().lines.front();
        QCOMPARE(line.typedPrice(), stored);
        QCOMPARE(line.isOverridden(), overridden);
        // The next opening offers the shelf price only for a price that differs from it.
        PriceDialogController again(line, u"Rs"_s, cart, rights.value);
        QCOMPARE(again.overridden(), overridden);
        if (stored) QCOMPARE(again.text(), typed == u"12.345"_s ? u"12.35"_s : typed);
    }

    void theShelfPriceComesBack() {
        CartController cart;
        Rights rights;
        CartLine line = ringMargherita(cart, 1);
        cart.setPrice(line.key(), 12.5);
        // The line is read from the cart again, because the copy in `line` was taken before
        // setPrice() and lacks the 12.5.
        PriceDialogController price(cart.cart().lines.front(), u"Rs"_s, cart, rights.value);
        QCOMPARE(price.text(), u"12.5"_s);
        QVERIFY(price.overridden());
        price.useShelfPrice();
        // Going back leaves no typed price at all, unlike typing 450, which stores 450.
        QCOMPARE(cart.cart().lines.front().typedPrice(), std::optional<double>());
    }

    void optionsAreChargedOnTop() {
        CartController cart;
        Rights rights;
        cart.add(margherita, variant(margherita, 1), {.modifiers = {olives}});
        QVERIFY(
            PriceDialogController(cart.cart().lines.front(), u"Rs"_s, cart, rights.value).chargesOptions());
        // Emptying the cart makes front() the cola, a line without modifiers.
        cart.clear();
        cart.add(cola, variant(cola, 0));
        QVERIFY(
            !PriceDialogController(cart.cart().lines.front(), u"Rs"_s, cart, rights.value).chargesOptions());
    }

    // The right can go while the dialog is open: "Set" refuses with the reason and keeps the
    // dialog; once the right is back it sets the price.
    void setAsksForTheRightAgain_data() {
        QTest::addColumn<bool>("needsNetwork");
        QTest::addColumn<QString>("reason");
        // The right is refused in both rows; needsNetwork alone picks which reason is shown.
        QTest::newRow("the menu is the till's copy") << true << PriceDialogController::needsNetworkText;
        QTest::newRow("the right has gone") << false << PriceDialogController::noRightText;
    }
    void setAsksForTheRightAgain() {
        QFETCH(bool, needsNetwork);
        QFETCH(QString, reason);
        CartController cart;
        Rights rights;
        PriceDialogController price(ringMargherita(cart, 1), u"Rs"_s, cart, rights.value);
        QSignalSpy closed(&price, &PriceDialogController::closeRequested);
        price.edit(u"399"_s);
        // The right goes after the controller was built, so a controller that looked at it only on
        // opening would let 399 through.
        rights.set({.allowed = false, .needsNetwork = needsNetwork});
        price.apply();
        QCOMPARE(price.refusal(), reason);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(cart.cart().lines.front().typedPrice(), std::optional<double>());

        // Typing again clears the reason; with the right back the price is set.
        price.edit(u"398"_s);
        QCOMPARE(price.refusal(), QString());
        rights.set({.allowed = true});
        price.apply();
        // The spy has counted since before the refused attempt, so 1 means that only the second
        // apply() asked to close.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(cart.cart().lines.front().typedPrice(), std::optional(398.0));
    }

    // Both dialogs opened from QML on the registry's cart: typed keys pass the filters, the
    // answers reach the cart, and each dialog is drawn.
    void dialogsOnScreen() {
        ShiftTill till;
        till.serveSettings(nlohmann::ordered_json{{"business.currency_symbol", "KES"}});
        Session session;
        session.userName = u"Ana"_s;
        session.mayOverridePrice = true;
        till.registry->set(sessionProvider, std::optional(session));
        till.loadBundle();
        QTRY_VERIFY(till.registry->read(menuProvider).value());
        CartController &cart = till.registry->read(cartProvider);
        // Three units without a note make the note dialog ask its question, and the cheese makes
        // the price dialog show its options note.
        cart.add(margherita, variant(margherita, 0), {.modifiers = {cheese}, .quantity = 3});
        const QString key = cart.cart().lines.front().key();

        QmlHarness h({800, 600});
        QVERIFY(h.loadSource(lineScene));
        // Set once for all three openings, so the key must go on naming the first line after one
        // unit is split off and after its price changes.
        h.root()->setProperty("key", key);

        QMetaObject::invokeMethod(h.root(), "note");
        QTRY_VERIFY(shown(h.find(u"note-dialog-card"_s)));
        QTRY_VERIFY(h.find(u"note-field"_s)->hasActiveFocus());
        QVERIFY(shown(h.find(u"note-question"_s)));
        QVERIFY(!shown(h.find(u"note-remove"_s)));
        type(h, u"No onions"_s);
        QCOMPARE(h.find(u"note-counter"_s)->property("text").toString(), u"9/120"_s);
        QVERIFY(h.click(u"note-which-1"_s));
        QVERIFY(!h.screenshot(u"line-dialogs-note"_s).isEmpty());
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QTRY_VERIFY(!h.find(u"note-dialog-card"_s));
        QCOMPARE(shapeOf(cart.cart()), (LineShape{{2, u"-"_s}, {1, u"No onions"_s}}));

        QMetaObject::invokeMethod(h.root(), "price");
        QTRY_VERIFY(shown(h.find(u"price-dialog-card"_s)));
        QTRY_VERIFY(h.find(u"price-field"_s)->hasActiveFocus());
        // The old price opens selected, so the first key replaces it; otherwise the typed figures
        // would be added to 450.
        QCOMPARE(h.find(u"price-field"_s)->property("selectedText").toString(), u"450"_s);
        QCOMPARE(h.find(u"price-shelf"_s)->property("text").toString(), u"The shelf says KES 450.00."_s);
        QVERIFY(shown(h.find(u"price-options-note"_s)));
        QVERIFY(!shown(h.find(u"price-shelf-price"_s)));
        type(h, u"3a9-9.5"_s);
        QCOMPARE(h.find(u"price-field"_s)->property("text").toString(), u"399.5"_s);
        QVERIFY(!h.screenshot(u"line-dialogs-price"_s).isEmpty());
        QVERIFY(h.click(u"price-set"_s));
        QTRY_VERIFY(!h.find(u"price-dialog-card"_s));
        QCOMPARE(cart.cart().lines.front().typedPrice(), std::optional(399.5));

        // Opened again: the shelf price is offered; with the menu from the till's copy "Set" says why not.
        QMetaObject::invokeMethod(h.root(), "price");
        QTRY_VERIFY(shown(h.find(u"price-shelf-price"_s)));
        // The session still allows a price change, so the refusal that follows comes from the
        // failed reload of the menu.
        till.service.on("GET", u"pos/offline-bundle"_s).reply(503);
        till.loadBundle(true);
        QVERIFY(h.click(u"price-set"_s));
        QTRY_VERIFY(shown(h.find(u"price-refusal"_s)));
        QVERIFY(!h.screenshot(u"line-dialogs-price-refused"_s).isEmpty());
        // Going back to the shelf price still works while "Set" is being refused.
        QVERIFY(h.click(u"price-shelf-price"_s));
        QTRY_VERIFY(!h.find(u"price-dialog-card"_s));
        QCOMPARE(cart.cart().lines.front().typedPrice(), std::optional<double>());
        QML_VERIFY_CLEAN(h);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestLineDialogs)
#include "tst_line_dialogs.moc"
