// A key typed into the pay sheet's cash received until the frame that shows it has been drawn: the
// whole till (menu browser, cart panel, totals, top bar and rail) on the demo menu at 1366x768 with
// the pay sheet open over it, headless on the software renderer as the tests draw. The cashier
// types "1234.50" key by key; each round is one key, and the field is emptied (untimed) before the
// amount is typed again. The drawer is open, as the till asks before a sale when the shop's
// settings require drawers.
//
// Beside the mean, the slowest key of each kind: the first key (the hint gives way to the figure
// and the refusal of a short amount appears), the key whose amount first covers the total (the
// refusal goes, the change to give appears, Charge comes back) and the others, which change only
// figures.
//
// The offscreen platform draws a requested frame when its update timer fires, 5 ms after the
// request, so the time has that floor; QT_QPA_UPDATE_IDLE_TIME=0 in the environment leaves the
// work alone.
//
// Beside the time, "notified_reads" counts what QML has to read again per key: for every signal
// the sheet's controller, or any object it hands out as a constant property, emits while the key is
// handled, the properties that name that signal as their NOTIFY.

#include "demo_till.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/pay_sheet/open_pay_sheet.h"
#include "features/shifts/current_shift.h"
#include "support/task_watch.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {
using namespace demo_till;

constexpr auto typed = "1234.50";

enum class KeyKind { first, covering, other };
constexpr std::array kindNames{"first", "covering", "other"};

// The kind of the key that makes `typed` out of the text before it, on a sale of `total`.
KeyKind kindOf(const QString &before, const QString &typed, double total) {
    if (before.isEmpty()) return KeyKind::first;
    const auto amount = [](QString text) { return text.remove(u',').toDouble(); };
    if (amount(before) < total && amount(typed) >= total) return KeyKind::covering;
    return KeyKind::other;
}

// Counts the notified property reads of a controller and of every object it hands out as a
// constant property.
class NotifiedReads {
public:
    explicit NotifiedReads(QObject *root) { watch(root); }

    // The reads notified since the last call.
    long take() {
        long reads = 0;
        for (Watched &w : m_watched) {
            reads += long(w.spy->count()) * w.properties;
            w.spy->clear();
        }
        return reads;
    }

private:
    struct Watched {
        std::unique_ptr<QSignalSpy> spy;
        int properties = 0;
    };

    void watch(QObject *object) {
        if (!object || !m_seen.insert(object).second) return;
        const QMetaObject *meta = object->metaObject();
        for (int m = 0; m < meta->methodCount(); ++m) {
            const QMetaMethod method = meta->method(m);
            if (method.methodType() != QMetaMethod::Signal) continue;
            int properties = 0;
            for (int p = 0; p < meta->propertyCount(); ++p)
                if (meta->property(p).notifySignalIndex() == m) ++properties;
            if (properties == 0) continue;
            m_watched.push_back({std::make_unique<QSignalSpy>(object, method), properties});
        }
        for (int p = 0; p < meta->propertyCount(); ++p) {
            const QMetaProperty property = meta->property(p);
            if (property.isConstant() && (property.metaType().flags() & QMetaType::PointerToQObject))
                watch(property.read(object).value<QObject *>());
        }
    }

    std::set<QObject *> m_seen;
    std::vector<Watched> m_watched;
};

void payKeystrokesOnScreen(benchmark::State &state) {
    auto menu = demoMenu();
    if (!menu) {
        state.SkipWithError("the demo data could not be read");
        return;
    }
    DemoTill till(std::move(*menu));
    // The demo shop requires an open drawer before a sale.
    till.registry->read(currentShiftProvider)
        .replace(LocalShift{.clientUuid = QStringLiteral("bench-drawer"), .branchId = 1, .terminalId = 1});
    // The water's price, as the service would quote it.
    till.service.on("POST", "orders/quote")
        .reply(200, {{"data", {{"totals", {{"items_total", 80}, {"total", 80}}}}}});
    till.h.view().requestActivate();
    if (!till.h.loadSource(tillPage) || !waitFor([&] { return till.h.findVisible(waterTile) != nullptr; }) ||
        !till.h.click(QString::fromLatin1(waterTile))) {
        state.SkipWithError("the till did not ring the water");
        return;
    }
    CartController &cart = till.registry->read(cartProvider);
    if (!waitFor([&] { return cart.cart().lines.size() == 1; })) {
        state.SkipWithError("the water did not reach the cart");
        return;
    }

    TaskWatch<> sheetOpen(openPaySheet(till.h.root(), till.registry->read(menuProvider).value(),
                                       QStringLiteral("Cara Cashier")));
    QQuickWindow &window = till.h.view();
    const auto controller = [&]() -> QObject * {
        QObject *popup = window.contentItem()->findChild<QObject *>(QStringLiteral("pay-sheet"));
        return popup ? popup->property("controller").value<QObject *>() : nullptr;
    };
    if (!waitFor([&] {
            QObject *sheet = controller();
            return sheet && !sheet->property("quoting").toBool() &&
                   till.h.findVisible(QStringLiteral("pay.received"));
        })) {
        state.SkipWithError("the pay sheet showed no cash received");
        return;
    }
    QQuickItem *field = till.h.findVisible(QStringLiteral("pay.received"));
    field->forceActiveFocus();
    // The priced sheet and the focused field are drawn before the first key, so that key is not
    // charged with drawing them.
    bool settled = false;
    const QMetaObject::Connection settling = QObject::connect(
        &window, &QQuickWindow::afterFrameEnd, &window, [&] { settled = true; }, Qt::DirectConnection);
    window.update();
    const bool drawn = waitFor([&] { return settled; });
    QObject::disconnect(settling);
    if (!drawn) {
        state.SkipWithError("the priced sheet drew no frame");
        return;
    }
    NotifiedReads reads(controller());

    QString expected;
    QElapsedTimer timer;
    qint64 shownAfter = -1;
    QObject::connect(
        &window, &QQuickWindow::afterFrameEnd, &window,
        [&] {
            if (timer.isValid() && shownAfter < 0 && field->property("text").toString() == expected)
                shownAfter = timer.nsecsElapsed();
        },
        Qt::DirectConnection);

    const QString keys = QString::fromLatin1(typed);
    qsizetype next = 0;
    std::array<qint64, kindNames.size()> slowest{};
    long readsTotal = 0;
    const double total = controller()->property("total").toDouble();
    for (auto _ : state) {
        if (next == keys.size()) {
            // Empties the field and waits until that is drawn, outside the measure.
            timer.invalidate();
            QMetaObject::invokeMethod(field, "selectAll");
            QTest::keyClick(&window, Qt::Key_Backspace);
            expected.clear();
            shownAfter = -1;
            timer.start();
            if (!waitFor([&] { return shownAfter >= 0; })) {
                state.SkipWithError("the emptied field drew no frame");
                break;
            }
            next = 0;
        }
        timer.invalidate();
        reads.take();
        expected = keys.left(next + 1);
        shownAfter = -1;
        timer.start();
        QTest::keyClick(&window, keys.at(next).toLatin1());
        if (!waitFor([&] { return shownAfter >= 0; })) {
            state.SkipWithError("the key drew no frame");
            break;
        }
        state.SetIterationTime(double(shownAfter) / 1e9);
        qint64 &slowestOfKind = slowest[std::size_t(kindOf(keys.left(next), expected, total))];
        slowestOfKind = std::max(slowestOfKind, shownAfter);
        readsTotal += reads.take();
        ++next;
    }
    state.counters["slowest_ms"] = double(*std::max_element(slowest.begin(), slowest.end())) / 1e6;
    for (std::size_t kind = 0; kind < kindNames.size(); ++kind)
        state.counters[std::string("slowest_") + kindNames[kind] + "_ms"] = double(slowest[kind]) / 1e6;
    state.counters["notified_reads"] =
        benchmark::Counter(double(readsTotal), benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK(payKeystrokesOnScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(140);
