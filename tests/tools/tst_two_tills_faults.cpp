// Two tills and a waiter's device on the same tables, each with its own store and outbox and its own
// proxy that spoils a third of its requests (a request or an answer lost, 503, 401, 429, an answer
// cut short, a portal's page). They take turns at random: a till rings lines, takes a line off or
// changes a line's modifiers and sends the round; the waiter rings and sends from the waiter
// screen; a till's timer runs a pass now and then. Each works from the list of the tables it read
// at a random moment, so its copy may be old. A table is paid on one till's pay sheet at the end.
//
// Every unit rung is its own line (a zinger with a seat's note) or a drink that only ever adds up,
// so what each table must hold is known whatever the interleaving: every line rung, less those
// taken off, with the modifiers last put on. In the end each order holds exactly that, is paid its
// total, nothing is left on a till, and each time a till said "another till" another device had
// changed the order since that till last saw it. The draws come from a seed, printed;
// TAVRILO_FAULT_SEED replays a run, TAVRILO_FAULT_TABLES sizes it.

#include "domain/order_readback.h"
#include "features/auth/session.h"
#include "features/holds/changed_elsewhere.h"
#include "features/outbox/offline_sale.h"
#include "features/outbox/order_ledger.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "features/sales/tables_reads.h"
#include "features/waiter/waiter_screen_controller.h"
#include "tools/fault_run_till.h"

#include <QElapsedTimer>

#include <array>
#include <set>

using namespace Qt::StringLiterals;

namespace {

using namespace fault_run;
using order_readback::Counts;

constexpr int kTurnsPerTable = 10;
constexpr std::int64_t cola = 30;
// The zinger's add-ons: each till puts on its own when it changes a line.
constexpr std::array<std::int64_t, 2> addOns = {5001, 5002};

enum Who { tillA, tillB, waiter };

// What one device did and met, for the figures.
struct Tally {
    int rounds = 0;
    int removals = 0;
    int modifierChanges = 0;
    int waiterSends = 0;
    int payments = 0;
    int refusedAsChanged = 0;
    int merges = 0;
    int saidAnother = 0;
    int saidAnotherWrongly = 0;
};

struct Device {
    QString name;
    std::unique_ptr<FaultRunTill> till;
    // The order as this device last read the list.
    Json listed;
    // A till's cart holds the table, rung and not sent yet: the cashier left it open a while.
    bool open = false;
    Tally tally;
};

// One table of the run: what it must hold, and which device made each lines version.
struct Table {
    QString number;
    std::int64_t orderId = 0;
    Counts meant;
    std::set<std::string> takenOff;
    std::map<long long, Who> madeBy;
    long long lastVersion = 1;
    int seats = 0;
    // What each device did, to tell when a check fails.
    QStringList log;
    // The version the paying till's cart had when its payment was held on the till; none if it went.
    std::optional<long long> heldAt;
    bool forManager = false;
};

long long versionNumber(const Json &order) {
    const std::optional<std::string> version = order_readback::versionOf(order);
    return version ? std::stoll(*version) : 0;
}

long long versionNumber(const std::optional<QString> &version) { return version ? version->toLongLong() : 0; }

// The identity of a unit as the till sends it.
std::string identityOf(std::int64_t variant, std::optional<std::int64_t> addOn, const QString &note) {
    Json item = {{"variant_id", variant}, {"quantity", 1}};
    if (addOn) item["modifier_ids"] = Json::array({*addOn});
    if (!note.isEmpty()) item["notes"] = note.toStdString();
    return order_readback::identityOf(item);
}

std::string identityOf(const CartLine &line) {
    std::optional<std::int64_t> addOn;
    if (!line.modifiers().empty()) addOn = line.modifiers().front().id;
    return identityOf(line.variant().id, addOn, line.notes().value_or(QString()));
}

void take(Counts &meant, const std::string &identity) {
    if (auto found = meant.find(identity); found != meant.end() && found->second > 0) --found->second;
}

std::shared_ptr<const Product> productOf(const std::shared_ptr<const Menu> &menu, std::int64_t id) {
    for (const Product &product : menu->products)
        if (product.id == id) return std::shared_ptr<const Product>(menu, &product);
    qFatal("no such product on the menu");
}

std::optional<Modifier> addOnOf(const Product &product, std::int64_t id) {
    for (const ModifierGroup &group : product.modifierGroups)
        for (const Modifier &modifier : group.modifiers)
            if (modifier.id == id) return modifier;
    return std::nullopt;
}

} // namespace

class TestTwoTillsFaults : public QObject {
    Q_OBJECT

private slots:
    void everyLineOnceAndEveryPaymentItsTotalThroughFaultsOnBothTills() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QElapsedTimer clock;
        clock.start();
        m_draw.seed(seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::vector<Table> tables;
        int mismatched = 0;
        {
            auto first = std::make_unique<FaultRunTill>(seed, stateFile);
            const QUrl service = first->central->baseUrl();
            m_devices[tillA] = {
                .name = u"till A"_s, .till = std::move(first), .listed = {}, .open = false, .tally = {}};
            m_devices[tillB] = {.name = u"till B"_s,
                                .till =
                                    std::make_unique<FaultRunTill>(seed + 1, service, u"win-two-tills-b"_s),
                                .listed = {},
                                .open = false,
                                .tally = {}};
            m_devices[waiter] = {.name = u"waiter"_s,
                                 .till =
                                     std::make_unique<FaultRunTill>(seed + 2, service, u"win-two-tills-w"_s),
                                 .listed = {},
                                 .open = false,
                                 .tally = {}};
            FaultRunTill &walt = *m_devices[waiter].till;
            Session session;
            session.userName = u"Walt"_s;
            session.role = u"waiter"_s;
            session.branchId = walt.branch();
            walt.registry->set(sessionProvider, std::optional<Session>(session));
            Registry::setCurrent(&walt.registry.registry());
            WaiterScreenController screen;

            for (int t = 0; t < tablesOfThisRun(); ++t) {
                Table table = openTable(t);
                QVERIFY(table.orderId > 0);
                for (Device &device : m_devices)
                    device.listed = serviceOrder(table);
                for (int turn = 0; turn < kTurnsPerTable; ++turn) {
                    const Who who = Who(m_draw() % 3);
                    // A till's timer runs a pass now and then.
                    if (who != waiter && m_draw() % 4 == 0) {
                        table.log.append(m_devices[who].name + u" passes"_s);
                        awaitTask(m_devices[who].till->registry->read(syncServiceProvider).run());
                        madeBy(table, who);
                        continue;
                    }
                    if (who == waiter)
                        waiterTurn(screen, table);
                    else
                        tillTurn(who, table);
                    if (QTest::currentTestFailed()) return;
                }
                // What a cashier left open is sent. Whatever the other till keeps goes up before
                // the table is paid, now and then while the paying cashier already has it open;
                // the paying till's own waits, as a cashier pays while the connection is out.
                for (const Who who : {tillA, tillB})
                    if (m_devices[who].open) sendTheCart(who, table);
                if (QTest::currentTestFailed()) return;
                const Who paying = Who(m_draw() % 2);
                const Who other = paying == tillA ? tillB : tillA;
                const bool openFirst = m_draw() % 2;
                if (openFirst) openTheTable(paying, table);
                QVERIFY(awaitTask(m_devices[other].till->passUntilEmpty()));
                madeBy(table, other);
                if (!openFirst) openTheTable(paying, table);
                payOnTheSheet(paying, table);
                if (QTest::currentTestFailed()) return;
                for (const Who who : {paying, other})
                    QVERIFY(awaitTask(m_devices[who].till->passUntilEmpty()));
                tables.push_back(std::move(table));
            }

            // Nothing is left on a till but a payment held for a manager because another device
            // changed its order after the paying till last saw it, saying so on the Held screen.
            for (Device &device : m_devices) {
                OfflineStore &store = device.till->store();
                for (const OutboxOrder &row : awaitTask(store.allHeld())) {
                    if (row.status == u"synced") continue;
                    qWarning("%s holds a sale %s: %s", qPrintable(device.name), qPrintable(row.status),
                             qPrintable(row.lastError.value_or(u"(no reason)"_s)));
                    Table *table = nullptr;
                    for (Table &one : tables)
                        if (row.settlesOrderId == one.orderId) table = &one;
                    QVERIFY2(table && row.status == u"rejected" &&
                                 row.lastError.value_or(QString()).endsWith(u"A manager checks it."_s),
                             "a sale waits on a till");
                    QVERIFY2(table->heldAt, "a payment that went up is held for a manager");
                    bool another = false;
                    for (const auto &[version, maker] : table->madeBy)
                        if (version > *table->heldAt && &m_devices[maker] != &device) another = true;
                    if (!another)
                        qWarning("%s holds the payment of table %s for a manager, which only it changed:\n%s",
                                 qPrintable(device.name), qPrintable(table->number),
                                 qPrintable(table->log.join(u'\n')));
                    QVERIFY(another);
                    table->forManager = true;
                    ++m_forManager;
                }
                for (const PendingRound &round : awaitTask(store.pendingRounds()))
                    qWarning("%s holds a round of order %lld: %s", qPrintable(device.name),
                             static_cast<long long>(round.orderId),
                             qPrintable(round.pushError.value_or(u"(no reason)"_s)));
                QVERIFY(awaitTask(store.pendingRounds()).empty());
                QVERIFY(awaitTask(store.localHolds()).empty());
            }
            for (Device &device : m_devices) {
                qInfo("%s: faults met:", qPrintable(device.name));
                tellFaults(*device.till->proxy);
            }
            // Till A's goes last: the service runs in it.
            for (auto device = m_devices.rbegin(); device != m_devices.rend(); ++device)
                device->till.reset();
        }

        const local_service::ServiceState state = stateIn(stateFile);
        QCOMPARE(state.orders.size(), tables.size());
        for (const Table &table : tables) {
            const auto found =
                std::ranges::find_if(state.orders, [&](const local_service::OrderRecord &order) {
                    return order.data.value("id", std::int64_t(0)) == table.orderId;
                });
            QVERIFY(found != state.orders.end());
            const Json &data = found->data;
            const Counts held = order_readback::countsOf(data.value("items", Json::array()));
            Counts meant;
            for (const auto &[identity, quantity] : table.meant)
                if (quantity > 0) meant[identity] = quantity;
            for (const std::string &identity : table.takenOff)
                if (held.contains(identity) && !meant.contains(identity))
                    qWarning("table %s: a line taken off is back: %s", qPrintable(table.number),
                             identity.c_str());
            if (held != meant)
                qWarning("table %s:\n%s", qPrintable(table.number), qPrintable(table.log.join(u'\n')));
            QVERIFY2(held == meant, qPrintable(u"table %1 holds %2, was rung %3"_s.arg(
                                        table.number, QString::fromStdString(Json(held).dump()),
                                        QString::fromStdString(Json(meant).dump()))));
            // A manager settles a payment held for them; the order waits open till then.
            if (table.forManager) {
                QCOMPARE(data.value("status", std::string()), std::string("held"));
                continue;
            }
            QCOMPARE(data.value("status", std::string()), std::string("completed"));
            double payments = -data.value("change_amount", 0.0);
            for (const Json &payment : data.value("payments", Json::array()))
                payments += payment.value("amount", 0.0);
            if (std::abs(payments - data.value("total", 0.0)) > 0.005) ++mismatched;
            QCOMPARE(payments, data.value("total", 0.0));
        }
        for (const Device &device : m_devices) {
            const Tally &tally = device.tally;
            qInfo(
                "%s: %d rounds, %d removals, %d modifier changes, %d waiter sends, %d payments; %d refusals "
                "as changed, %d merges; %d presses said \"another till\", %d of them when no other device "
                "had changed the order",
                qPrintable(device.name), tally.rounds, tally.removals, tally.modifierChanges,
                tally.waiterSends, tally.payments, tally.refusedAsChanged, tally.merges, tally.saidAnother,
                tally.saidAnotherWrongly);
        }
        qInfo("%d tables, %d turns each; %d payments did not match their order; %d held for a manager after "
              "another device's change; %lld ms",
              int(tables.size()), kTurnsPerTable, mismatched, m_forManager,
              static_cast<long long>(clock.elapsed()));
        for (const Device &device : m_devices)
            QCOMPARE(device.tally.saidAnotherWrongly, 0);
    }

private:
    // Held on till A with its proxy quiet: the table is on the service from the start.
    Table openTable(int t) {
        FaultRunTill &till = *m_devices[tillA].till;
        Table table{.number = u"T%1"_s.arg(t + 1)};
        Cart cart;
        cart.orderType = u"dine_in"_s;
        cart.tableNumber = table.number;
        cart.lines = {till.line(water, 1)};
        cart.saleUuid = OfflineSale::newUuid();
        till.proxy->setFaulting(false);
        awaitTask(till.holds.holdOrder(cart));
        till.proxy->setFaulting(true);
        table.meant[identityOf(waterVariant, std::nullopt, {})] += 1;
        const Json answer = awaitTask(
            till.direct.get(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}, {u"per_page"_s, u"200"_s}}));
        for (const Json &order : answer.value("data", Json::array()))
            if (order.value("client_uuid", std::string()) == cart.saleUuid->toStdString())
                table.orderId = order.value("id", std::int64_t(0));
        return table;
    }

    Json serviceOrder(const Table &table) {
        const Json answer = awaitTask(m_devices[tillA].till->direct.get(u"orders/%1"_s.arg(table.orderId)));
        return answer.value("data", Json());
    }

    // The lines versions made since the last look are `who`'s: one device acts at a time.
    void madeBy(Table &table, Who who) {
        const long long now = versionNumber(serviceOrder(table));
        for (long long v = table.lastVersion + 1; v <= now; ++v) {
            table.madeBy[v] = who;
            table.log.append(u"v%1 by %2"_s.arg(v).arg(m_devices[who].name));
        }
        table.lastVersion = std::max(table.lastVersion, now);
    }

    // A press that said "another till": another device made a version after `saw`?
    void saidAnother(Table &table, Who who, long long saw) {
        Tally &tally = m_devices[who].tally;
        ++tally.saidAnother;
        bool another = false;
        for (const auto &[version, maker] : table.madeBy)
            if (version > saw && maker != who) another = true;
        if (!another) {
            ++tally.saidAnotherWrongly;
            qWarning(
                "%s was told another till changed table %s, which only it changed since version %lld:\n%s",
                qPrintable(m_devices[who].name), qPrintable(table.number), saw,
                qPrintable(table.log.join(u'\n')));
        }
    }

    // The version a till's cart and its waiting round were made on: the oldest it may go by.
    long long sawVersion(Who who, const Table &table) {
        FaultRunTill &till = *m_devices[who].till;
        long long saw = versionNumber(till.registry->read(cartProvider).cart().linesVersion);
        if (const std::optional<PendingRound> round = awaitTask(till.store().pendingRound(table.orderId)))
            if (round->expectedLinesVersion) saw = std::min(saw, versionNumber(round->expectedLinesVersion));
        return saw;
    }

    // The table recalled from the list as the till last read it, as the open orders recall it.
    void recall(Who who, const Table &table) {
        FaultRunTill &till = *m_devices[who].till;
        CartController &cart = till.registry->read(cartProvider);
        cart.clear();
        const Json &listed = m_devices[who].listed;
        if (const std::optional<PendingRound> round = awaitTask(till.store().pendingRound(table.orderId)))
            cart.loadHeldWithRound(listed, Json::parse(round->payload.toStdString()),
                                   round->expectedLinesVersion.value_or(QString()), till.menu());
        else
            cart.loadHeld(listed, till.menu());
    }

    // A drink, or a zinger for a seat of its own.
    void ring(Registry &registry, Table &table) {
        CartController &cart = registry.read(cartProvider);
        const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
        if (m_draw() % 2) {
            const std::shared_ptr<const Product> drink = productOf(menu, m_draw() % 2 ? water : cola);
            cart.add(drink, drink->variants.at(0));
            table.meant[identityOf(drink->variants.at(0).id, std::nullopt, {})] += 1;
            return;
        }
        const std::shared_ptr<const Product> burger = productOf(menu, zinger);
        const QString note = u"seat %1"_s.arg(++table.seats);
        cart.add(burger, burger->variants.at(0));
        for (const CartLine &line : cart.cart().lines)
            if (line.product().id == zinger && line.modifiers().empty() && !line.notes()) {
                cart.setNote(line.key(), note, true);
                break;
            }
        table.meant[identityOf(zingerVariant, std::nullopt, note)] += 1;
    }

    // A line of a seat's, drawn from the cart.
    std::optional<CartLine> seatLine(CartController &cart, std::function<bool(const CartLine &)> fits) {
        std::vector<CartLine> lines;
        for (const CartLine &line : cart.cart().lines)
            if (line.notes() && fits(line)) lines.push_back(line);
        if (lines.empty()) return std::nullopt;
        return lines[m_draw() % lines.size()];
    }

    // The cashier opens the tables board, as the till reads it (the service's list, or what the till
    // remembers when it cannot be read), and recalls the table into the cart.
    void openTheTable(Who who, Table &table) {
        Device &device = m_devices[who];
        FaultRunTill &till = *device.till;
        for (int tap = 0; tap < tries; ++tap) {
            const TablesRead read = awaitTask(readOpenOrders(till.registry.registry(), till.branch()));
            if (read.error) continue;
            for (const OpenOrder &order : read.orders)
                if (order.orderId() == table.orderId) device.listed = order.order();
            if (read.notice) table.log.append(device.name + u" reads the board: "_s + *read.notice);
            break;
        }
        recall(who, table);
    }

    // A till's turn: with no table open, the cashier opens it and rings, takes a line off or changes
    // a line's add-on, and sends it now or leaves it open while others go on; an open one is sent.
    void tillTurn(Who who, Table &table) {
        Device &device = m_devices[who];
        if (device.open) {
            sendTheCart(who, table);
            return;
        }
        FaultRunTill &till = *device.till;
        CartController &cart = till.registry->read(cartProvider);
        openTheTable(who, table);
        const int kind = int(m_draw() % 4);
        bool changed = false;
        if (kind == 1)
            if (const std::optional<CartLine> line = seatLine(cart, [](const CartLine &) { return true; })) {
                cart.remove(line->key());
                take(table.meant, identityOf(*line));
                table.takenOff.insert(identityOf(*line));
                ++device.tally.removals;
                changed = true;
            }
        if (kind == 2) {
            const std::int64_t addOn = addOns[who];
            if (const std::optional<CartLine> line = seatLine(cart, [&](const CartLine &line) {
                    return line.product().id == zinger &&
                           (line.modifiers().size() != 1 || line.modifiers().front().id != addOn);
                })) {
                const std::shared_ptr<const Product> burger = productOf(till.menu(), zinger);
                cart.remove(line->key());
                take(table.meant, identityOf(*line));
                table.takenOff.insert(identityOf(*line));
                cart.add(burger, burger->variants.at(0), {.modifiers = {*addOnOf(*burger, addOn)}});
                for (const CartLine &made : cart.cart().lines)
                    if (!made.notes() && made.modifiers().size() == 1 &&
                        made.modifiers().front().id == addOn) {
                        cart.setNote(made.key(), line->notes(), true);
                        break;
                    }
                table.meant[identityOf(zingerVariant, addOn, *line->notes())] += 1;
                ++device.tally.modifierChanges;
                changed = true;
            }
        }
        if (!changed) ring(till.registry.registry(), table);
        const QString what = kind == 1 && changed   ? u"takes a line off"_s
                             : kind == 2 && changed ? u"changes a line's add-on"_s
                                                    : u"rings"_s;
        table.log.append(u"%1 %2 from v%3, %4 lines"_s.arg(device.name, what)
                             .arg(versionNumber(cart.cart().linesVersion))
                             .arg(cart.cart().lines.size()));
        device.open = true;
        if (m_draw() % 2) sendTheCart(who, table);
    }

    // The cashier sends the round, again while the till says it did not go, and after checking
    // what another till changed.
    void sendTheCart(Who who, Table &table) {
        Device &device = m_devices[who];
        FaultRunTill &till = *device.till;
        CartController &cart = till.registry->read(cartProvider);
        table.log.append(
            u"%1 sends %2"_s.arg(device.name, QString::fromStdString(sentItemsOf(cart.cart()).dump())));
        bool gone = false;
        for (int tap = 0; tap < tries && !gone; ++tap) {
            const long long saw = sawVersion(who, table);
            try {
                const HeldOrder held = awaitTask(till.holds.sendRound(cart.cart()));
                gone = true;
                table.log.append(u"  sent: %1"_s.arg(held.printerNote.value_or(u"taken"_s)));
            } catch (const ChangedElsewhere &elsewhere) {
                madeBy(table, who);
                table.log.append(u"  turned away as changed: added %1, taken %2, order %3"_s.arg(
                    QString::fromStdString(elsewhere.back.theirsAdded.dump()),
                    QString::fromStdString(elsewhere.back.theirsTaken.dump()),
                    QString::fromStdString(elsewhere.order.value("items", Json()).dump())));
                ++device.tally.refusedAsChanged;
                ++device.tally.merges;
                saidAnother(table, who, saw);
                takeInTheChange(cart, elsewhere, till.menu());
            } catch (const ApiFailure &failure) {
                table.log.append(u"  failed: "_s + failure.message);
            }
        }
        QVERIFY2(gone, qPrintable(device.name + u" could not send a round on "_s + table.number));
        ++device.tally.rounds;
        madeBy(table, who);
        cart.clear();
        device.open = false;
    }

    void waiterTurn(WaiterScreenController &screen, Table &table) {
        Device &device = m_devices[waiter];
        Registry &registry = device.till->registry.registry();
        bool opened = false;
        for (int tap = 0; tap < tries && !opened; ++tap) {
            screen.clear();
            awaitTask(screen.loadTables());
            if (!screen.message().isEmpty()) continue;
            const std::vector<WaiterOpenOrder> &listed = screen.listedTables();
            for (std::size_t row = 0; row < listed.size(); ++row)
                if (listed[row].id == table.orderId) {
                    const QModelIndex index = screen.tablesModel()->index(int(row));
                    screen.recall(screen.tablesModel()->data(index, WaiterTablesModel::keyRole).toString());
                    opened = screen.bound();
                }
        }
        QVERIFY2(opened, qPrintable(u"the waiter could not open "_s + table.number));
        ring(registry, table);
        bool sent = false;
        for (int tap = 0; tap < tries && !sent; ++tap) {
            const long long saw = versionNumber(registry.read(cartProvider).cart().linesVersion);
            awaitTask(screen.place());
            sent = screen.message().isEmpty() && screen.bound();
            table.log.append(
                u"waiter sends from v%1: %2"_s.arg(saw).arg(sent ? u"sent"_s : screen.message()));
            if (screen.message().contains(u"another till"_s)) {
                madeBy(table, waiter);
                ++device.tally.refusedAsChanged;
                saidAnother(table, waiter, saw);
            }
        }
        QVERIFY2(sent,
                 qPrintable(u"the waiter could not send on "_s + table.number + u": "_s + screen.message()));
        ++device.tally.waiterSends;
        madeBy(table, waiter);
    }

    // The cashier recalls the table from the list as it last read it and charges it, opening the
    // sheet again while it says the sale was not made.
    void payOnTheSheet(Who who, Table &table) {
        Device &device = m_devices[who];
        FaultRunTill &till = *device.till;
        CartController &cart = till.registry->read(cartProvider);
        bool paid = false;
        QString last;
        for (int tap = 0; tap < tries && !paid; ++tap) {
            const long long saw = sawVersion(who, table);
            PaySheetController sheet(till.registry.registry(),
                                     {.holdOffline = holdOnTill(till.registry.registry())});
            QVERIFY(QTest::qWaitFor([&] { return !sheet.quoting(); }, patient(20'000)));
            if (!sheet.hasQuote()) continue;
            sheet.charge();
            QVERIFY(QTest::qWaitFor([&] { return !sheet.saving(); }, patient(20'000)));
            paid = sheet.paid();
            last = sheet.error();
            table.log.append(
                u"%1 charges from v%2: %3"_s.arg(device.name)
                    .arg(saw)
                    .arg(paid ? (sheet.localRef().isEmpty() ? u"paid"_s : u"held on the till"_s) : last));
            if (paid && !sheet.localRef().isEmpty()) table.heldAt = saw;
            if (last.contains(u"another till"_s)) {
                madeBy(table, who);
                ++device.tally.merges;
                saidAnother(table, who, saw);
            }
            if (!paid && cart.cart().lines.empty()) openTheTable(who, table);
        }
        QVERIFY2(paid, qPrintable(table.number + u" was not paid: "_s + last));
        ++device.tally.payments;
    }

    std::mt19937 m_draw;
    int m_forManager = 0;
    std::array<Device, 3> m_devices;
};

QTEST_GUILESS_MAIN(TestTwoTillsFaults)
#include "tst_two_tills_faults.moc"
