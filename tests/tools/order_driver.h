#pragma once

// What the driver's runs share: its printed lines, a cashier's taps again after a refusal, the
// till's passes, reading the service's orders through the till's own client, and each run over an
// order path.

#include "core/api_failure.h"
#include "core/registry.h"
#include "core/tavrilo_api.h"
#include "domain/cart_line.h"
#include "support/order_run.h"

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace order_driver {

// A line of the driver's work, flushed at once so that a kill right after it still shows it.
void say(const QString &line);

// Runs `attempt` until it ends without a refusal of the service.
template <typename Attempt> auto tapping(Attempt attempt) -> decltype(attempt()) {
    for (int tap = 1;; ++tap) {
        try {
            auto trying = attempt();
            co_return co_await trying;
        } catch (const ApiFailure &) {
            if (tap >= order_run::tries) throw;
        }
    }
}

// Until `done` holds, looking again every few milliseconds; throws `what` when it never does.
QCoro::Task<> until(std::function<bool()> done, const char *what);

// The till's passes until nothing waits to go up; says "pass" first.
QCoro::Task<> pass(Registry &registry);

// The service's open orders (held and confirmed), read as the open orders screen reads them.
QCoro::Task<std::vector<nlohmann::ordered_json>> openOrders(TavriloApi &api);
// The id of the open order under `key`; 0 when there is none.
QCoro::Task<std::int64_t> orderIdOf(TavriloApi &api, QString key);

// Table `table` held on the service with `lines`, tapped again while refused; says "held <table>
// <client UUID>" once the hold returned, and gives the UUID.
QCoro::Task<QString> holdTable(Registry &registry, QString table, std::vector<CartLine> lines);

// The runs, each on a set-up till whose leftovers have gone up. Each first finishes what an
// earlier start of it left (a table not paid, lines not sent, a step not taken), then works
// `count` new ones from `first` on.
QCoro::Task<> holdTables(Registry &registry, int first, int count);
QCoro::Task<> payTables(Registry &registry, int first, int count);
QCoro::Task<> waiterTables(Registry &registry, int first, int count);
QCoro::Task<> dispatchOrders(Registry &registry, int first, int count);
QCoro::Task<> drawersTill(Registry &registry, int first, int count);
QCoro::Task<> queuedTables(Registry &registry, int first, int count);

// The call-centre orders whose id is a multiple of this are rejected, the others accepted.
inline constexpr int rejectEvery = 4;
// Places `count` call-centre orders at the service's operator, callers `first` on, then answers
// every order waiting for the branch from the incoming banner, first asking after the accepts an
// earlier start kept; kitchen tickets print at the port in TAVRILO_KITCHEN_PRINTER_PORT.
QCoro::Task<> answerCallCentre(Registry &registry, QUrl service, int first, int count);

} // namespace order_driver
