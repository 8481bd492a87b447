// Two tills and a waiter on the same tables through the local service. Each works from its own copy
// of a table, read from a list at a random moment: it rings lines onto the copy and sends them as a
// round, or pays the table from it. A copy older than the order is turned away; it takes in the
// order as the service now holds it, with its own unsent lines on top, and goes again. In the end
// every line rung is on its order once, and every order is paid exactly for its lines. The draws
// come from a seed, printed; TAVRILO_FAULT_SEED replays a run, TAVRILO_FAULT_TABLES sizes it.

#include "features/holds/changed_elsewhere.h"
#include "features/outbox/offline_sale.h"
#include "features/pay_sheet/parked_payment.h"
#include "features/waiter/waiter_orders.h"
#include "tools/fault_run_till.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

using namespace fault_run;

constexpr int kStepsPerTable = 14;

// What the run counts, for its figures.
struct Figures {
    int rounds = 0;
    int waiterSends = 0;
    int turnedAway = 0;
    int paymentsTurnedAway = 0;
};

// One till's (or the waiter's) copy of the table: the list it last read, and the cart it rings on.
struct Copy {
    Json listed;
    std::unique_ptr<CartController> cart = std::make_unique<CartController>();
    // The waiter's cart goes on holding what it sent: the order as the waiter last had it.
    Json knew;

    bool hasUnsent() const {
        const Cart &now = cart->cart();
        if (now.lines.empty()) return false;
        std::map<std::int64_t, std::int64_t> sent;
        for (const CartLine &line : now.sentLines)
            sent[line.variant().id] += line.quantity();
        for (const CartLine &line : now.lines)
            if ((sent[line.variant().id] -= line.quantity()) < 0) return true;
        return false;
    }
};

} // namespace

class TestTwoTills : public QObject {
    Q_OBJECT

private slots:
    void everyLineOnceAndEveryPaymentItsLines() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        std::mt19937 draw(seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        // What was rung on each table, by variant.
        std::map<QString, std::map<std::int64_t, std::int64_t>> rung;
        Figures figures;
        {
            FaultRunTill till(seed, stateFile);
            till.proxy->setFaulting(false);
            for (int t = 0; t < tablesOfThisRun(); ++t) {
                const QString key = OfflineSale::newUuid();
                Cart first;
                first.orderType = u"dine_in"_s;
                first.tableNumber = u"T%1"_s.arg(t + 1);
                first.lines = {till.line(zinger, 1)};
                first.saleUuid = key;
                awaitTask(till.holds.holdOrder(first));
                rung[key][zingerVariant] += 1;
                const std::int64_t orderId = serviceOrder(till, key).value("id", std::int64_t(0));
                QVERIFY(orderId > 0);

                // Two tills and the waiter.
                std::array<Copy, 3> copies;
                for (Copy &copy : copies) {
                    copy.listed = serviceOrder(till, key);
                    copy.cart->loadHeld(copy.listed, till.menu());
                    copy.knew = copy.listed;
                }
                for (int step = 0; step < kStepsPerTable; ++step) {
                    const std::size_t who = draw() % copies.size();
                    Copy &copy = copies[who];
                    // Now and then a till reads the list again; one with lines still to send sends
                    // them first, as a cashier would.
                    if (draw() % 3 == 0 && !copy.hasUnsent()) {
                        copy.listed = serviceOrder(till, key);
                        copy.cart->loadHeld(copy.listed, till.menu());
                        copy.knew = copy.listed;
                        continue;
                    }
                    const std::int64_t product = draw() % 2 ? water : zinger;
                    ring(till, *copy.cart, product);
                    rung[key][product == water ? waterVariant : zingerVariant] += 1;
                    if (who == 2)
                        waiterSend(till, copy, orderId, figures);
                    else
                        tillRound(till, copy, figures);
                }
                // What is still unsent goes before the table is paid.
                for (std::size_t who = 0; who < copies.size(); ++who) {
                    for (int tap = 0; tap < tries && copies[who].hasUnsent(); ++tap) {
                        if (who == 2)
                            waiterSend(till, copies[who], orderId, figures);
                        else
                            tillRound(till, copies[who], figures);
                    }
                    QVERIFY(!copies[who].hasUnsent());
                }
                // One of the tills pays from the copy it has, however old.
                Copy &paying = copies[draw() % 2];
                if (paying.cart->cart().lines.empty()) {
                    paying.listed = serviceOrder(till, key);
                    paying.cart->loadHeld(paying.listed, till.menu());
                }
                bool paid = false;
                for (int tap = 0; tap < tries && !paid; ++tap) {
                    const Cart cart = paying.cart->cart();
                    Json sale = cart.toPayload(till.branch());
                    sale["payments"] =
                        Json::array({{{"method", "cash"}, {"amount", paying.listed.value("total", 0.0)}}});
                    try {
                        awaitTask(payRecalledOrder(till.registry.registry(), cart, sale));
                        paid = true;
                    } catch (const ChangedElsewhere &changed) {
                        ++figures.paymentsTurnedAway;
                        takeInTheChange(*paying.cart, changed, till.menu(), SendAgain::charge);
                        paying.listed = changed.order;
                    }
                }
                QVERIFY(paid);
            }
        }

        const local_service::ServiceState state = stateIn(stateFile);
        QCOMPARE(state.orders.size(), rung.size());
        int lines = 0;
        for (const local_service::OrderRecord &order : state.orders) {
            QVERIFY(order.clientUuid && rung.contains(*order.clientUuid));
            QCOMPARE(order_run::linesByVariant(order.data), rung[*order.clientUuid]);
            QCOMPARE(order.data.value("status", std::string()), std::string("completed"));
            double payments = 0;
            for (const Json &payment : order.data.value("payments", Json::array()))
                payments += payment.value("amount", 0.0);
            QCOMPARE(payments, order.data.value("total", 0.0));
            for (const auto &[variant, quantity] : rung[*order.clientUuid])
                lines += int(quantity);
        }
        qInfo("%d tables, %d units rung, %d rounds and %d waiter sends went up; %d turned away from an "
              "older copy and taken in; %d payments turned away and charged again",
              int(rung.size()), lines, figures.rounds, figures.waiterSends, figures.turnedAway,
              figures.paymentsTurnedAway);
    }

private:
    static void ring(FaultRunTill &till, CartController &cart, std::int64_t productId) {
        const std::shared_ptr<const Menu> shown = till.menu();
        for (const Product &product : shown->products)
            if (product.id == productId) {
                cart.add(std::shared_ptr<const Product>(shown, &product), product.variants.at(0));
                return;
            }
        qFatal("no such product on the menu");
    }

    // A till's round from its copy. Sent, the cart is done with, and the till takes the table up
    // again from the list it read before, which does not hold that round; turned away, the cart
    // takes in the change.
    static void tillRound(FaultRunTill &till, Copy &copy, Figures &figures) {
        try {
            awaitTask(till.holds.sendRound(copy.cart->cart()));
            ++figures.rounds;
            copy.cart->loadHeld(copy.listed, till.menu());
        } catch (const ChangedElsewhere &changed) {
            ++figures.turnedAway;
            takeInTheChange(*copy.cart, changed, till.menu());
            copy.listed = changed.order;
        }
    }

    // The waiter's send: its whole list against the version it last had.
    static void waiterSend(FaultRunTill &till, Copy &copy, std::int64_t orderId, Figures &figures) {
        TavriloApi &api = till.registry->read(apiProvider);
        Json body = waiter_orders::linesBody(copy.cart->cart(), till.branch());
        if (copy.knew.contains("lines_version")) body["expected_lines_version"] = copy.knew["lines_version"];
        try {
            WaiterSent sent;
            try {
                sent = awaitTask(waiter_orders::addLines(api, orderId, body));
            } catch (const ApiFailure &failure) {
                if (failure.kind != ApiFailureKind::orderChanged) throw;
                sent =
                    awaitTask(waiter_orders::afterAChange(api, orderId, body,
                                                          {.items = copy.knew.value("items", Json::array()),
                                                           .version = order_readback::versionOf(copy.knew)},
                                                          failure));
            }
            ++figures.waiterSends;
            copy.knew = sent.data;
            copy.cart->loadHeld(sent.data, till.menu());
        } catch (const ChangedElsewhere &changed) {
            ++figures.turnedAway;
            takeInTheChange(*copy.cart, changed, till.menu(), SendAgain::send);
            copy.knew = changed.order;
        }
        copy.listed = copy.knew;
    }

    static Json serviceOrder(FaultRunTill &till, const QString &key) {
        const Json answer = awaitTask(
            till.direct.get(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}, {u"per_page"_s, u"200"_s}}));
        for (const Json &order : answer.value("data", Json::array()))
            if (order.value("client_uuid", std::string()) == key.toStdString()) {
                const std::int64_t id = order.value("id", std::int64_t(0));
                return awaitTask(till.direct.get(u"orders/%1"_s.arg(id))).value("data", Json());
            }
        return Json();
    }
};

QTEST_GUILESS_MAIN(TestTwoTills)
#include "tst_two_tills.moc"
