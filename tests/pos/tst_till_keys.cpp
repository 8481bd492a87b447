// The till frame's keys: a wedge scanner's bursts told from typing by the device clock, the
// shortcut table after it, both quiet under a sheet and for a held key; a scan under an item's
// options sheet waits for the sheet. Keys go to the window as
// the platform delivers them, with the browser's search field focused where typing matters.

#include "domain/cart_controller.h"
#include "features/menu_browser/add_to_cart.h"
#include "features/menu_browser/menu_browser.h"
#include "features/menu_browser/scan_collector.h"
#include "features/menu_browser/till_intents.h"
#include "pos/scan_menu.h"
#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/widgets/wedge_buffer.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
constexpr auto framePage = R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    TillKeys {}
    MenuBrowser { anchors.fill: parent }
}
)";

struct Frame : scan_menu::Till {
    QmlHarness h;

    Frame() {
        if (!h.loadSource(framePage)) qFatal("the till frame did not load");
        h.view().requestActivate();
        if (!QTest::qWaitForWindowActive(&h.view(), patient(5000)))
            qFatal("the window did not become active");
    }

    QQuickItem *field() { return h.find(u"menu-search"_s); }
    QString fieldText() { return field()->property("text").toString(); }
    void focusField() {
        field()->forceActiveFocus();
        if (!field()->hasActiveFocus()) qFatal("the search field took no focus");
    }
    // One key press and its release, `gap` after the previous key on the device clock.
    void key(int code, const QString &text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             Microseconds gap = 5ms, bool repeat = false) {
        clock->advance(gap);
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text, repeat);
        QCoreApplication::sendEvent(&h.view(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text, repeat);
        QCoreApplication::sendEvent(&h.view(), &release);
    }
    void type(const QString &characters, Microseconds gap = 5ms) {
        for (const QChar c : characters)
            key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - u'A'),
                QString(c), Qt::NoModifier, gap);
    }
    void enter() { key(Qt::Key_Return, u"\r"_s); }

    const Cart &cart() { return registry->read(cartProvider).cart(); }
    NoticeMessenger &notices() { return registry->read(noticeMessengerProvider); }
    QString search() { return registry->read(searchProvider); }
};
} // namespace

class TestTillKeys : public QObject {
    Q_OBJECT
private slots:
    // A scanner's burst into the focused search field adds the product once: its Enter empties the
    // search before the field submits it.
    void aBurstEndingInEnterAddsTheProductOnce() {
        Frame frame;
        frame.focusField();
        frame.type(u"5449000054227"_s);
        QCOMPARE(frame.fieldText(), u"5449000054227"_s);
        frame.enter();
        QTRY_COMPARE(frame.cart().lines.size(), std::size_t(1));
        QCOMPARE(frame.cart().lines.front().variant().id, 12);
        QCOMPARE(frame.cart().lines.front().quantity(), 1);
        QCOMPARE(frame.notices().message(), u"Cola — Bottle added."_s);
        QCOMPARE(int(frame.notices().tone()), int(NoticeTone::success));
        QCOMPARE(frame.notices().state().duration, 2000ms);
        QCOMPARE(frame.fieldText(), QString());
        QCOMPARE(frame.search(), QString());
        // Nothing else is added later.
        QTest::qWait(200);
        QCOMPARE(frame.cart().lines.size(), std::size_t(1));
        QCOMPARE(frame.cart().lines.front().quantity(), 1);
        QML_VERIFY_CLEAN(frame.h);
    }

    void burstsAndTheirOutcomes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("lateKeyAt");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("notice");
        QTest::newRow("a variant's code of a product with one variant")
            << u"8964000000029"_s << -1 << 1 << u"Burger added."_s;
        QTest::newRow("a product's own code") << u"8964000000012"_s << -1 << 1 << u"Burger added."_s;
        QTest::newRow("an unknown code that looks like a barcode")
            << u"12345678"_s << -1 << 0 << u"Nothing on this menu carries 12345678."_s;
        QTest::newRow("an unknown short code is no scan") << u"1234"_s << -1 << 0 << QString();
        QTest::newRow("three characters are no burst") << u"544"_s << -1 << 0 << QString();
        // A 70 ms gap before the ninth key restarts the burst: only "4227" is left, unknown and short.
        QTest::newRow("a late key restarts the burst") << u"5449000054227"_s << 9 << 0 << QString();
    }
    void burstsAndTheirOutcomes() {
        QFETCH(QString, typed);
        QFETCH(int, lateKeyAt);
        QFETCH(int, lines);
        QFETCH(QString, notice);
        Frame frame;
        for (int i = 0; i < typed.size(); ++i)
            frame.type(typed.mid(i, 1), i == lateKeyAt ? Microseconds(70ms) : Microseconds(5ms));
        frame.enter();
        QTRY_COMPARE(int(frame.cart().lines.size()), lines);
        QCOMPARE(frame.notices().shown() ? frame.notices().message() : QString(), notice);
        QVERIFY(!frame.registry->read(scanCollectorProvider).burstUnderWay());
    }

    // A burst without Enter fires once the keys stop for 120 ms.
    void aBurstWithoutEnterFiresWhenTheKeysStop() {
        Frame frame;
        frame.type(u"8964000003013"_s);
        QVERIFY(frame.registry->read(scanCollectorProvider).burstUnderWay());
        QCOMPARE(frame.cart().lines.size(), std::size_t(0));
        QTRY_COMPARE(frame.cart().lines.size(), std::size_t(1));
        QCOMPARE(frame.cart().lines.front().product().id, 2);
        QVERIFY(!frame.registry->read(scanCollectorProvider).burstUnderWay());
    }

    // A cashier's typing, slower than a scanner, reaches the field and the search, and Enter
    // submits it: one product matches, so it is added.
    void slowTypingReachesTheSearchField() {
        Frame frame;
        frame.focusField();
        frame.type(u"water"_s, 150ms);
        QCOMPARE(frame.fieldText(), u"water"_s);
        QCOMPARE(frame.search(), u"water"_s);
        QTest::qWait(200);
        QCOMPARE(frame.cart().lines.size(), std::size_t(0));
        frame.key(Qt::Key_Return, u"\r"_s, Qt::NoModifier, 150ms);
        QTRY_COMPARE(frame.cart().lines.size(), std::size_t(1));
        QCOMPARE(frame.notices().message(), u"Water added."_s);
        QCOMPARE(frame.fieldText(), QString());
    }

    void shortcuts_data() {
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("intent"); // -1: none sent
        QTest::newRow("F2 with lines pays") << true << int(Qt::Key_F2) << 0 << int(TillIntent::pay);
        QTest::newRow("F2 on an empty cart") << false << int(Qt::Key_F2) << 0 << -1;
        QTest::newRow("Ctrl+Enter with lines pays")
            << true << int(Qt::Key_Return) << int(Qt::ControlModifier) << int(TillIntent::pay);
        QTest::newRow("Ctrl+keypad Enter pays")
            << true << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
            << int(TillIntent::pay);
        QTest::newRow("Enter alone is the field's") << true << int(Qt::Key_Return) << 0 << -1;
        QTest::newRow("F3 on an empty cart") << false << int(Qt::Key_F3) << 0 << int(TillIntent::focusSearch);
        QTest::newRow("F6 with lines holds") << true << int(Qt::Key_F6) << 0 << int(TillIntent::hold);
        QTest::newRow("F6 on an empty cart") << false << int(Qt::Key_F6) << 0 << -1;
    }
    void shortcuts() {
        QFETCH(bool, withLines);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, intent);
        Frame frame;
        if (withLines)
            frame.registry->read(cartProvider).add(frame.product(2), frame.product(2)->variants.front());
        QSignalSpy intents(&frame.registry->read(tillIntentsProvider), &TillIntents::intent);
        frame.key(key, {}, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(intents.size(), intent < 0 ? 0 : 1);
        if (intent >= 0) QCOMPARE(intents.front().front().value<TillIntent>(), TillIntent(intent));
        // A held key repeats: the repeats are ignored.
        frame.key(key, {}, Qt::KeyboardModifiers(modifiers), 30ms, true);
        frame.key(key, {}, Qt::KeyboardModifiers(modifiers), 30ms, true);
        QCOMPARE(intents.size(), intent < 0 ? 0 : 1);
    }

    // F3 focuses the field with its whole word selected; the next letter replaces it.
    void f3SelectsTheSearch() {
        Frame frame;
        frame.registry->set(searchProvider, u"cola"_s);
        QCOMPARE(frame.fieldText(), u"cola"_s);
        QVERIFY(!frame.field()->hasActiveFocus());
        frame.key(Qt::Key_F3);
        QVERIFY(frame.field()->hasActiveFocus());
        QCOMPARE(frame.field()->property("selectedText").toString(), u"cola"_s);
        frame.type(u"w"_s, 200ms);
        QCOMPARE(frame.fieldText(), u"w"_s);
        QCOMPARE(frame.search(), u"w"_s);
    }

    // F4 opens the discount sheet; under it no shortcut acts and no key is collected.
    void nothingActsUnderASheet() {
        Frame frame;
        frame.key(Qt::Key_F4);
        QVERIFY(!frame.h.find(u"discount-sheet"_s));
        frame.registry->read(cartProvider).add(frame.product(2), frame.product(2)->variants.front());
        frame.key(Qt::Key_F4);
        QTRY_VERIFY(frame.h.findVisible(u"discount-value"_s));
        QSignalSpy intents(&frame.registry->read(tillIntentsProvider), &TillIntents::intent);
        frame.key(Qt::Key_F3);
        frame.key(Qt::Key_F2);
        frame.type(u"8964000000029"_s);
        QVERIFY(!frame.registry->read(scanCollectorProvider).burstUnderWay());
        frame.enter();
        QTest::qWait(200);
        QCOMPARE(intents.size(), 0);
        QCOMPARE(frame.cart().lines.size(), std::size_t(1));
        // The digits went to the sheet's focused field instead.
        QCOMPARE(frame.h.find(u"discount-value"_s)->property("text").toString(), u"8964000000029"_s);
        QML_VERIFY_CLEAN(frame.h);
    }

    // A code scanned while the options sheet of an item is open is not lost: it waits for the
    // sheet and is added once it has closed, after the item when the item was added.
    void aScanUnderTheOptionsSheetWaitsForIt_data() {
        QTest::addColumn<bool>("added");
        QTest::newRow("the pizza added") << true;
        QTest::newRow("the sheet closed") << false;
    }
    void aScanUnderTheOptionsSheetWaitsForIt() {
        QFETCH(bool, added);
        Frame frame;
        TaskWatch<bool> pizza(addToCart(frame.h.root(), frame.registry.registry(), frame.product(4)));
        QTRY_VERIFY(frame.h.findVisible(u"options-group-1-chip-1"_s));
        frame.type(u"8964000003013"_s);
        frame.enter();
        // The burst ended with the Enter, under the sheet: nothing is added yet.
        QVERIFY(!frame.registry->read(scanCollectorProvider).burstUnderWay());
        QVERIFY(frame.cart().lines.empty());
        QVERIFY(frame.h.findVisible(u"options-group-1-chip-1"_s));
        if (added) {
            QVERIFY(frame.h.click(u"options-group-1-chip-1"_s));
            QVERIFY(frame.h.click(u"options-add"_s));
        } else {
            frame.key(Qt::Key_Escape);
        }
        QTRY_VERIFY(pizza.isDone());
        QTRY_COMPARE(frame.cart().lines.size(), std::size_t(added ? 2 : 1));
        QCOMPARE(frame.cart().lines.back().product().name, u"Water"_s);
        if (added) QCOMPARE(frame.cart().lines.front().product().name, u"Pizza"_s);
        QCOMPARE(frame.notices().message(), u"Water added."_s);
        QML_VERIFY_CLEAN(frame.h);
    }

    // F9 opens the sale details even before the first item is rung.
    void f9OpensTheSaleDetails() {
        Frame frame;
        QVERIFY(frame.cart().lines.empty());
        frame.key(Qt::Key_F9);
        QTRY_VERIFY(frame.h.findVisible(u"sale-details-done"_s));
    }
};

QTEST_MAIN(TestTillKeys)
#include "tst_till_keys.moc"
