// The driver's "accepts" path: call-centre orders placed for the branch as the service's operator
// places them (callers `first` on; a placing whose answer was lost is placed again, so the service
// may hold one more), then every order that waits answered from the till's incoming banner as a
// cashier answers them: accepted, but every `order_driver::rejectEvery`-th id rejected with a
// reason, one at a time, and tapped again while the banner still shows it. The kitchen tickets of
// an accepted order print on the kitchen printer at 127.0.0.1 and the port in
// TAVRILO_KITCHEN_PRINTER_PORT. It prints "placed <id>" for each order placed, "accepting <id>" or
// "rejecting <id>" before each tap and "accepted <id>" or "rejected <id>" once the till knows (an
// accept once its tickets are printed and it is no longer kept on the till); after a restart the
// banner first asks after the accepts an earlier start left unknown, and those print "accepted"
// when they turn out taken, and it prints "unsure <id>" for an accept an earlier start was killed
// while printing (the banner does not print those again, and says so). It ends only once the service lists
// nothing waiting and the banner shows nothing, so nothing is kept on the till then.

#include "order_driver.h"

#include "core/json_values.h"
#include "domain/terminal_notifier.h"
#include "features/kitchen_alerts/incoming_banner_controller.h"
#include "features/printing/local_printers.h"
#include "support/json_of.h"
#include "support/patience.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace order_driver {

namespace {

// What the driver last asked of an order.
enum class Answer { accept, reject };

std::set<qint64> keptIds(const QList<KeptAccept> &kept) {
    std::set<qint64> ids;
    for (const KeptAccept &accept : kept)
        ids.insert(accept.orderId);
    return ids;
}

std::set<qint64> shownIds(IncomingBannerController &banner) {
    std::set<qint64> ids;
    for (const IncomingRow &row : banner.rows()->rows())
        ids.insert(row.orderId);
    return ids;
}

bool anyBusy(IncomingBannerController &banner) {
    return std::ranges::any_of(banner.rows()->rows(), [](const IncomingRow &row) { return row.busy; });
}

// Until the banner has answered what it was asked and printed what it took: no row busy, and every
// accept still kept is one the banner shows as not known yet (one kept but not shown is printing).
QCoro::Task<std::set<qint64>> settled(Registry &registry, IncomingBannerController &banner) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(patient(60'000));
    for (;;) {
        auto reading = registry.read(keptAcceptsProvider).all();
        const std::set<qint64> kept = keptIds(co_await reading);
        const std::set<qint64> shown = shownIds(banner);
        if (!anyBusy(banner) && std::ranges::includes(shown, kept)) co_return kept;
        if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("the banner did not settle");
        co_await QCoro::sleepFor(20ms);
    }
}

// Whether the service lists an order waiting for the branch, read as the poller reads it.
QCoro::Task<bool> anyWaiting(Registry &registry) {
    const std::optional<TerminalInfo> terminal = registry.read(terminalProvider).terminal();
    if (!terminal) throw std::runtime_error("the till has no terminal");
    TavriloApi &api = registry.read(apiProvider);
    auto listing = tapping([&] {
        return api.getObject(u"orders/incoming"_s, {{u"branch_id"_s, QString::number(terminal->branchId)}});
    });
    const Json listed = co_await listing;
    const Json &rows = json_values::at(listed, "data");
    if (!rows.is_array()) co_return false;
    co_return std::ranges::any_of(rows, [](const Json &order) {
        return order.is_object() && !json_values::at(order, "accepted_at").is_string();
    });
}

// Places a call-centre order for the caller, again until the operator's answer names it.
QCoro::Task<> place(QNetworkAccessManager &network, QUrl service, int caller) {
    for (int tap = 1;; ++tap) {
        QNetworkRequest request(service.resolved(QUrl(u"/operator/incoming"_s)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        request.setTransferTimeout(patient(5'000));
        const Json body{{"customer", "Caller " + std::to_string(caller)}};
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
        auto finishing = qCoro(reply.get()).waitForFinished();
        co_await finishing;
        Json answer;
        try {
            answer = jsonOf(reply->readAll());
        } catch (const std::exception &) {
            // A page that is not the operator's answer: placed again.
        }
        const Json &id = json_values::at(json_values::at(answer, "data"), "id");
        if (reply->error() == QNetworkReply::NoError && id.is_number_integer()) {
            say(u"placed %1"_s.arg(id.get<std::int64_t>()));
            co_return;
        }
        if (tap >= order_run::tries) throw std::runtime_error("the operator could not place an order");
    }
}

} // namespace

QCoro::Task<> answerCallCentre(Registry &registry, QUrl service, int first, int count) {
    QNetworkAccessManager network;
    for (int caller = first; caller < first + count; ++caller) {
        auto placing = place(network, service, caller);
        co_await placing;
    }
    bool known = false;
    const quint16 kitchenPort = qEnvironmentVariable("TAVRILO_KITCHEN_PRINTER_PORT").toUShort(&known);
    if (!known) throw std::runtime_error("TAVRILO_KITCHEN_PRINTER_PORT names no port");
    // The demo shop's kitchen printer, as the till is set up for it.
    auto saving = registry.read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"kitchen"_s,
                                         .name = u"Kitchen"_s,
                                         .role = PrinterRole::kitchen,
                                         .host = u"127.0.0.1"_s,
                                         .port = kitchenPort,
                                         .serverPrinterId = 2});
    co_await saving;
    auto reading = registry.read(keptAcceptsProvider).all();
    const QList<KeptAccept> keptAtStart = co_await reading;
    std::map<qint64, Answer> asked;
    for (const KeptAccept &accept : keptAtStart) {
        asked[accept.orderId] = Answer::accept;
        // An earlier start stopped while its tickets printed: they may have come out or not.
        if (accept.printing) say(u"unsure %1"_s.arg(accept.orderId));
    }

    IncomingBannerController banner;
    IncomingNotifier &notifier = registry.read(incomingOrdersProvider);
    // The banner starts its poller once it is laid out.
    auto polling = until([&] { return notifier.state().polling; }, "the banner did not poll");
    co_await polling;
    const QString reason = u"Out of dough tonight"_s;
    for (int round = 0;; ++round) {
        if (round > 50 * order_run::tries) throw std::runtime_error("the orders were not all answered");
        // The banner's poll, as its timer runs it.
        auto refreshing = notifier.refresh();
        co_await refreshing;
        auto settling = settled(registry, banner);
        const std::set<qint64> kept = co_await settling;
        const std::set<qint64> shown = shownIds(banner);
        for (auto at = asked.begin(); at != asked.end();) {
            if (shown.contains(at->first) || kept.contains(at->first)) {
                ++at;
                continue;
            }
            say(u"%1 %2"_s.arg(at->second == Answer::accept ? u"accepted"_s : u"rejected"_s).arg(at->first));
            at = asked.erase(at);
        }
        if (shown.empty()) {
            auto asking = anyWaiting(registry);
            if (!co_await asking) break;
            continue;
        }
        // One order at a time, as one cashier answers them.
        const qint64 id = *shown.begin();
        const Answer answer = id % rejectEvery == 0 ? Answer::reject : Answer::accept;
        asked[id] = answer;
        if (answer == Answer::accept) {
            say(u"accepting %1"_s.arg(id));
            banner.accept(QString::number(id));
        } else {
            say(u"rejecting %1"_s.arg(id));
            banner.reject(QString::number(id), reason);
        }
        auto answering = settled(registry, banner);
        co_await answering;
    }
}

} // namespace order_driver
