// A till reduced to its outbox, for the test that kills it: it opens the database in a data folder,
// puts back what a killed pass left half-sent (as the till does at boot), and then either takes
// sales while passes start every few sales, or runs passes until nothing is left to send.
//
//     outbox_sale_driver <service base URL> <data folder> take <count>
//     outbox_sale_driver <service base URL> <data folder> drain
//
// It prints "taken <client UUID> <local reference> <total>" once `take` has returned for a sale,
// "pass" when it starts a pass and "drained" when nothing is left; each line is flushed at once.
// Exit status 0 when done, 1 on an error, 2 on a wrong command line.

#include "core/device_clock.h"
#include "core/file_secret_backend.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "data/db/tavrilo_database.h"
#include "features/outbox/offline_sale.h"
#include "features/outbox/sync_service.h"
#include "support/driver_failure.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kPassEvery = 5;

void say(const QString &line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

struct Till {
    FileSecretBackend secrets;
    SecureStore secure{secrets};
    TavriloDatabase db;
    SystemDeviceClock clock;
    OfflineStore store{db, clock};
    TavriloApi api;
    SyncService sync{api, store, clock};

    Till(const QString &baseUrl, const QString &folder)
        : secrets(folder + u"/secure/secrets.json"_s), db(secure, folder), api(secure, baseUrl) {
        api.setTimeouts({.connect = 2'000ms, .receive = 500ms});
    }
};

QCoro::Task<> takeSales(Till &till, int count) {
    OfflineSale sale(till.store);
    std::vector<QCoro::Task<SyncReport>> passes;
    for (int i = 0; i < count; ++i) {
        const QString uuid = OfflineSale::newUuid();
        const double total = 50 + i % 97 + 0.5 * (i % 2);
        SaleToTake taking{.branchId = 3,
                          .clientUuid = uuid,
                          .payments = {{u"cash"_s, total}},
                          .quoted = {.itemsTotal = total, .total = total},
                          .rungAt = {till.clock.now(), 0},
                          .terminalName = u"Till 1"_s};
        auto taken = sale.take(std::move(taking));
        const HeldSale held = co_await taken;
        say(u"taken %1 %2 %3"_s.arg(uuid, held.localRef).arg(total));
        if (i % kPassEvery == 0) {
            say(u"pass"_s);
            passes.push_back(till.sync.run());
        }
    }
    for (auto &pass : passes)
        co_await pass;
}

QCoro::Task<> drain(Till &till) {
    for (int pass = 0; pass < 50; ++pass) {
        auto counting = till.store.pendingCount();
        if (co_await counting == 0) {
            say(u"drained"_s);
            co_return;
        }
        say(u"pass"_s);
        auto passing = till.sync.run();
        co_await passing;
    }
    throw std::runtime_error("the outbox did not empty in 50 passes");
}

QCoro::Task<> drive(QStringList args, int &status) {
    Till till(args.at(1), args.at(2));
    std::exception_ptr error;
    try {
        auto recovering = till.store.recoverInterrupted();
        co_await recovering;
        if (args.at(3) == u"take") {
            auto taking = takeSales(till, args.value(4).toInt());
            co_await taking;
        } else {
            auto draining = drain(till);
            co_await draining;
        }
    } catch (...) {
        error = std::current_exception();
    }
    auto closing = till.db.close();
    co_await closing;
    if (error) {
        reportDriverFailure("sale driver", error);
        status = 1;
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || (args.at(3) != u"take" && args.at(3) != u"drain") ||
        (args.at(3) == u"take" && args.size() < 5)) {
        std::fputs("usage: outbox_sale_driver <base URL> <data folder> take <count> | drain\n", stderr);
        return 2;
    }
    int status = 0;
    QTimer::singleShot(0, &app, [&] {
        [](QStringList args, int &status) -> QCoro::Task<> {
            auto driving = drive(std::move(args), status);
            co_await driving;
            QCoreApplication::exit(status);
        }(args, status);
    });
    return app.exec();
}
