#pragma once

// A cashier's steps on a table whose rounds queue, shared by the fault run and the till it kills:
// the table recalled from Open orders into the cart, a round sent from the cart's main action, the
// table paid on the pay sheet; each tapped again while the till says it was refused. How each tap
// meets the service (through the faults, or with the service out of reach) is the caller's: `reach`
// is told the tap's number before it, `backOnline` after it.

#include "domain/cart_controller.h"
#include "features/holds/till_orders.h"
#include "features/pay_sheet/pay_methods_section.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "features/sales/tables_screen_controller.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/order_run.h"
#include "support/patience.h"

#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace queued_round_run {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// An address on this machine where nothing listens: the service out of reach.
inline QString deadAddressNear(const QUrl &working) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) qFatal("no free port");
    QUrl dead = working;
    dead.setPort(probe.serverPort());
    probe.close();
    return dead.toString();
}

inline bool wordedAnotherTill(const QString &text) {
    return text.contains(u"another till"_s, Qt::CaseInsensitive);
}

// Until `done` holds, looking again every few milliseconds; false when it never did within `ms`.
inline QCoro::Task<bool> waitUntil(std::function<bool()> done, int ms) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(patient(ms));
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    co_return true;
}

// What the cashier met while tapping.
struct Taps {
    bool done = false;
    int refusals = 0;
    // Of them, those worded as a change made on another till.
    int anotherTill = 0;
    // Pay presses, and whether the payment went to the service there and then or is held here.
    int presses = 0;
    bool online = false;
    QString last{};

    void refused(const QString &text) {
        ++refusals;
        if (wordedAnotherTill(text)) ++anotherTill;
        last = text;
    }
};

using Reach = std::function<void(int tap)>;

// Open orders read (again while it could not be), the card of order `orderId` tapped: the order is
// in the cart, with a round of it still waiting here.
inline QCoro::Task<bool> recallTable(Registry &registry, std::int64_t orderId) {
    CartController &cart = registry.read(cartProvider);
    cart.clear();
    for (int tap = 0; tap < order_run::tries; ++tap) {
        TablesScreenController board(registry, {});
        bool closed = false;
        QObject::connect(&board, &TablesScreenController::closeRequested, [&closed] { closed = true; });
        board.load();
        auto reading = waitUntil([&] { return !board.loading(); }, 20'000);
        if (!co_await reading) co_return false;
        for (const OpenOrderEntry &entry : board.orders())
            if (!entry.order.isLocal() && entry.order.orderId() == orderId) {
                board.take(entry.key);
                auto taking = waitUntil([&] { return closed; }, 20'000);
                co_return co_await taking &&cart.cart().orderId == orderId;
            }
    }
    co_return false;
}

// The cart's main action on a recalled table with a round rung, tapped again while what it says is
// not that the round went (or was kept to go).
inline QCoro::Task<Taps> sendRoundFromCart(Registry &registry, Reach reach,
                                           std::function<void()> backOnline) {
    NoticeMessenger &notices = registry.read(noticeMessengerProvider);
    CartController &cart = registry.read(cartProvider);
    TillOrders orders(registry);
    Taps taps;
    for (int tap = 0; tap < order_run::tries && !taps.done; ++tap) {
        const int serial = notices.serial();
        reach(tap);
        if (!orders.sendRound({}, {})) co_return taps;
        auto sending = waitUntil([&] { return !orders.busy(); }, 30'000);
        const bool ended = co_await sending;
        backOnline();
        if (!ended) co_return taps;
        if (notices.serial() == serial) continue;
        if (cart.cart().isEmpty()) {
            if (wordedAnotherTill(notices.message())) ++taps.anotherTill;
            taps.done = true;
        } else {
            taps.refused(notices.message());
        }
    }
    co_return taps;
}

// The pay sheet opened on the recalled table and charged by `method` ("cash", "card", or "split":
// half on card, the rest in cash); opened and charged again while it says the sale was not made.
inline QCoro::Task<Taps> chargeOnPaySheet(Registry &registry, QString method, Reach reach,
                                          std::function<void()> backOnline) {
    Taps taps;
    for (int tap = 0; tap < order_run::tries && !taps.done; ++tap) {
        reach(tap);
        PaySheetController sheet(registry, {.cashierName = u"Cara"_s, .holdOffline = holdOnTill(registry)});
        auto quoting = waitUntil([&] { return !sheet.quoting(); }, 20'000);
        if (!co_await quoting) co_return taps;
        if (!sheet.hasQuote()) {
            taps.last = sheet.error();
            backOnline();
            continue;
        }
        if (method == u"split") {
            sheet.methods()->pick(u"cash"_s);
            sheet.methods()->setSplit(true);
            sheet.methods()->setSplitCard(QString::number(std::floor(sheet.total() / 2)));
        } else {
            sheet.methods()->pick(method);
        }
        auto enabling = waitUntil([&] { return sheet.chargeEnabled(); }, 20'000);
        if (!co_await enabling) {
            taps.last = u"Charge stayed off: "_s + sheet.error();
            backOnline();
            continue;
        }
        ++taps.presses;
        sheet.charge();
        auto saving = waitUntil([&] { return !sheet.saving(); }, 30'000);
        const bool ended = co_await saving;
        backOnline();
        if (!ended) co_return taps;
        if (sheet.paid()) {
            taps.done = true;
            taps.online = sheet.localRef().isEmpty();
        } else {
            taps.refused(sheet.error());
        }
    }
    co_return taps;
}

} // namespace queued_round_run
