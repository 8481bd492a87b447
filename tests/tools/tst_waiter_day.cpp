// A shop's day on the local service with a waiter and two tills at the counter, each a whole till
// of its own (its database, secure store, printers and drawer) on the till's own code: the waiter
// sends its tables from the waiter screen, the counter prints their kitchen slips from the
// open-orders board on its kitchen printer, and the two counter tills pay them. Each counter till
// then prints every receipt it took again, lists every sale it took on the sales screen, and its
// drawer's figures count as many sales as that list has cards.

#include "core/secure_store.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/session.h"
#include "features/pay_sheet/parked_payment.h"
#include "features/printing/local_printers.h"
#include "features/sales/kitchen_ticket_list.h"
#include "features/sales/sales_board.h"
#include "features/sales/sales_screen_controller.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/shift_service.h"
#include "features/waiter/waiter_screen_controller.h"
#include "local_service/local_service.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/fake_service_till.h"
#include "support/order_run.h"
#include "support/patience.h"
#include "tools/fault_run_till.h"

#include <QTest>

#include <map>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// One device of the shop, paired with the local service as its own terminal, signed in, its menu
// loaded, with a receipt and a kitchen printer of its own; a counter till has its drawer open.
struct ShopDevice : FakeServiceTill {
    fake_printer::FakePrinter receipts;
    fake_printer::FakePrinter kitchen;

    ShopDevice(const QUrl &service, const QString &serial, bool counter) {
        Registry::setCurrent(&registry.registry());
        TavriloApi &api = registry->read(apiProvider);
        if (!api.setBaseUrl(service.toString())) qFatal("the till refused the service's address");
        pair(awaitTask(order_run::pairAndSignIn(api, registry->read(secureStoreProvider), serial)));
        fault_run::loadMenu(registry.registry());
        if (!receipts.listen() || !kitchen.listen()) qFatal("a fake printer could not listen");
        for (const auto &[id, role, printer] : {std::tuple{u"r1"_s, PrinterRole::receipt, &receipts},
                                                std::tuple{u"k1"_s, PrinterRole::kitchen, &kitchen}})
            awaitTask(registry->read(localPrintersProvider)
                          .save({.id = id,
                                 .name = id,
                                 .role = role,
                                 .host = u"127.0.0.1"_s,
                                 .port = printer->port()}));
        if (!counter) return;
        ShiftService shifts(api, store(), *clock);
        registry->read(currentShiftProvider)
            .replace(awaitTask(shifts.open(branch(), u"Cara"_s, terminalId(), u"Front till"_s, 1000)));
    }

    std::int64_t branch() { return registry->read(terminalProvider).terminal()->branchId; }
    std::int64_t terminalId() { return registry->read(terminalProvider).terminal()->id; }
    std::shared_ptr<const Menu> menu() { return registry->read(menuProvider).value(); }

    void ring(std::int64_t productId) { fault_run::ringProduct(registry.registry(), productId); }
};

} // namespace

class TestWaiterDay : public QObject {
    Q_OBJECT

private slots:
    void aDayWithAWaiterAndTwoTills() {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        local_service::LocalService service(std::move(options));
        QVERIFY(service.listenOnLoopback(0) != 0);
        ShopDevice counter(service.baseUrl(), u"counter-1"_s, true);
        ShopDevice second(service.baseUrl(), u"counter-2"_s, true);
        ShopDevice waiter(service.baseUrl(), u"waiter-phone"_s, false);
        QVERIFY(counter.terminalId() != second.terminalId() && counter.terminalId() != waiter.terminalId());

        // The waiter sends four tables, a dish and a drink each.
        Registry::setCurrent(&waiter.registry.registry());
        Session session;
        session.userName = u"Walt"_s;
        session.role = u"waiter"_s;
        session.branchId = waiter.branch();
        waiter.registry->set(sessionProvider, std::optional<Session>(session));
        WaiterScreenController screen;
        std::map<QString, std::int64_t> tables;
        for (const QString &table : {u"11"_s, u"12"_s, u"13"_s, u"14"_s}) {
            screen.clear();
            screen.setTable(table);
            waiter.ring(order_run::zinger);
            waiter.ring(order_run::water);
            awaitTask(screen.place());
            QVERIFY2(screen.message().isEmpty() && screen.bound(), qPrintable(screen.message()));
            tables[table] = screen.state().open->id;
        }

        // The counter prints each table's kitchen slips from the open-orders board.
        Registry::setCurrent(&counter.registry.registry());
        for (const auto &[table, id] : tables) {
            KitchenTicketList slips(counter.registry.registry(), id, KitchenTicketList::sheetEmptyText);
            QTRY_VERIFY_WITH_TIMEOUT(!slips.loading(), patient(20'000));
            QVERIFY2(slips.error().isEmpty(), qPrintable(slips.error()));
            QVERIFY(!slips.empty());
            const QVariantList rows = slips.rows();
            for (const QVariant &row : rows) {
                const QString ticket = row.toMap().value(u"id"_s).toString();
                slips.reprint(ticket);
                QTRY_VERIFY_WITH_TIMEOUT(slips.resultOf(ticket.toLongLong()).has_value(), patient(20'000));
                QVERIFY2(slips.resultOf(ticket.toLongLong())->printed,
                         qPrintable(slips.resultOf(ticket.toLongLong())->sentence));
            }
        }
        const QByteArray cooked = counter.kitchen.received();
        for (const auto &[table, id] : tables)
            QVERIFY2(cooked.contains("Table " + table.toLatin1() + '\n'), cooked.constData());

        // Tables 11 and 12 are paid at the counter, 13 and 14 at the second till.
        const auto pay = [](ShopDevice &till, std::int64_t id) {
            Registry::setCurrent(&till.registry.registry());
            const Json order =
                awaitTask(till.registry->read(apiProvider).get(u"orders/%1"_s.arg(id)))["data"];
            CartController &cart = till.registry->read(cartProvider);
            cart.loadHeld(order, till.menu());
            Json sale = cart.cart().toPayload(till.branch());
            sale["payments"] = Json::array({{{"method", "cash"}, {"amount", order.value("total", 0.0)}}});
            awaitTask(payRecalledOrder(till.registry.registry(), cart.cart(), sale));
            cart.clear();
        };
        pay(counter, tables[u"11"_s]);
        pay(counter, tables[u"12"_s]);
        pay(second, tables[u"13"_s]);
        pay(second, tables[u"14"_s]);

        // Each counter till lists the sales it took, prints each receipt again, and its drawer's
        // figures count as many sales as its list has cards.
        for (auto [till, mine] : {std::pair{&counter, std::vector{tables[u"11"_s], tables[u"12"_s]}},
                                  std::pair{&second, std::vector{tables[u"13"_s], tables[u"14"_s]}}}) {
            Registry::setCurrent(&till->registry.registry());
            SalesScreenController sales(till->registry.registry());
            sales.start();
            // The drawer's own list is read after the day's.
            QTRY_VERIFY_WITH_TIMEOUT(!sales.reading() && sales.picture().shiftSales.has_value(),
                                     patient(20'000));
            std::map<std::int64_t, std::string> cards;
            for (const Json &card : salesShownOf(sales.picture()).sales)
                cards[card.value("id", std::int64_t(0))] = card.value("order_no", std::string());
            std::vector<std::int64_t> listed;
            for (const auto &[id, number] : cards)
                listed.push_back(id);
            QCOMPARE(listed, mine);

            for (const auto &[id, number] : cards) {
                const qsizetype before = till->receipts.connections().size();
                sales.reprint(QString::number(id));
                QTRY_VERIFY_WITH_TIMEOUT(!sales.printSentence().isEmpty(), patient(20'000));
                QTRY_VERIFY_WITH_TIMEOUT(till->receipts.connections().size() > before, patient(20'000));
                QTRY_VERIFY_WITH_TIMEOUT(
                    till->receipts.connections().last().contains(QByteArray::fromStdString(number)),
                    patient(20'000));
            }

            const ShiftService::LiveDeclaration figures =
                awaitTask(till->registry->read(shiftServiceProvider)
                              .liveDeclaration(*till->registry->read(currentShiftProvider).state()));
            QVERIFY(!figures.tillsOwn);
            QCOMPARE(figures.figures.value("orders_count", std::int64_t(-1)), std::int64_t(cards.size()));
        }
        // Every till closes its database and lets go of its services before the first registry
        // goes, which waits for every database of the process.
        for (ShopDevice *device : {&counter, &second, &waiter}) {
            awaitTask(device->database->close());
            device->database = nullptr;
            device->registry->teardown();
        }
        Registry::setCurrent(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestWaiterDay)
#include "tst_waiter_day.moc"
