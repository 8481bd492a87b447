/*
 * Sends new orders and further rounds to the service, and keeps them on this till when no usable
 * answer comes back. A new order is posted by `placeNew` and ends in `tookIt` or `parkHere`; a
 * round goes through `sendRound` and ends in `tookIt` or `roundOffline`, with `afterAChange` in
 * between when the order has moved on. A round for a table parked here only rewrites the parked
 * record. On each path the order is recorded before the kitchen is told, so a print that fails
 * becomes a note in the result and leaves the order standing. The registry is asked for again
 * after a wait, because the till may be torn down meanwhile.
 */
#include "features/holds/hold_service.h"

#include "features/outbox/outbox_notifier.h"

#include "core/app_state.h"
#include "core/bounded_json.h"
#include "core/json_values.h"
#include "core/posted_record.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "domain/order_lines.h"
#include "domain/terminal_notifier.h"
#include "features/holds/changed_elsewhere.h"
#include "features/outbox/offline_kitchen_ticket.h"
#include "features/outbox/offline_sale.h"
#include "features/outbox/order_ledger.h"
#include "features/outbox/outbox_notifier.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using json_values::at;

namespace {

Q_LOGGING_CATEGORY(lcHoldService, "tavrilo.hold")

ApiFailure holdRefusal(const QString &message) { return ApiFailure(ApiFailureKind::refused, message); }

// None when no shift is open; `placeNew` then leaves the drawer's key out of the body.
std::optional<QString> holdOpenDrawer(Registry &registry) {
    const auto &shift = registry.read(currentShiftProvider).state();
    return shift ? std::optional(shift->clientUuid) : std::nullopt;
}

// A number is given as its JSON text, so 57 becomes "57". Null counts as missing, or the cashier
// would read the word "null" as an order number. `data` has to be an object, which `holdDataOf`
// sees to.
std::optional<QString> holdOrderNo(const Json &data) {
    const auto found = data.find("order_no");
    if (found == data.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// Gives an object whatever the answer looks like: a missing `data`, or one of another kind,
// becomes an empty object. The readers of single fields can therefore search it without checking
// its type first.
Json holdDataOf(const Json &answer) {
    const auto found = answer.is_object() ? answer.find("data") : answer.end();
    return found != answer.end() && found->is_object() ? *found : Json::object();
}

// The service's id of the order it answered with, when that is a whole number.
std::optional<std::int64_t> holdOrderId(const Json &data) {
    const auto found = data.find("id");
    return found == data.end() ? std::nullopt : json_values::wholeId(*found);
}

// Why no ticket is built here: nothing when the shop prints no kitchen tickets (there is nothing
// to say), the missing menu when it does, so the cashier knows the kitchen has not heard.
std::optional<std::optional<QString>> kitchenCannotPrint(const CachedMenuBundle *bundle, const Menu *menu) {
    // The outer optional says whether printing is ruled out, the inner one what to tell the
    // cashier. This test comes first, so a shop without kitchen tickets gets no note even when its
    // menu is missing too.
    if (bundle && !OfflineKitchenTicket(bundle->data, {}).isEnabled()) return std::optional<QString>();
    if (!bundle || !menu) return std::optional(HoldService::noMenuNote);
    return std::nullopt;
}

QString holdCashier(Registry &registry) { return registry.read(cashierNameProvider).value_or(QString()); }

QString roundPath(std::int64_t orderId) { return u"orders/"_s + QString::number(orderId) + u"/lines"_s; }

// What the kitchen's tickets of a round printed here name the order by.
QString roundLabel(const Cart &cart) {
    // The first name that exists wins: a cart without an order number on table 4 is labelled
    // "Table 4", and one with an empty table number falls through to "Held".
    if (cart.orderNo) return *cart.orderNo;
    if (cart.tableNumber && !cart.tableNumber->isEmpty()) return u"Table "_s + *cart.tableNumber;
    return u"Held"_s;
}

} // namespace

QString HoldService::tableTakenMessage(const QString &table) {
    return u"Table "_s + table + u" is already held — choose another table."_s;
}

Registry &HoldService::registry() const {
    // A `QPointer` turns null once the registry is destroyed, and `isTornDown` covers the time
    // before that. Going through here at each use, instead of keeping a reference across a
    // `co_await`, is what turns a restart into `HoldInterrupted`.
    if (!m_registry || m_registry->isTornDown()) throw HoldInterrupted();
    return *m_registry;
}

std::int64_t HoldService::branchId() {
    const auto &terminal = registry().read(terminalProvider).terminal();
    // Zero stands for a till without a terminal. Callers refuse a branch below 1 before anything
    // is sent or stored.
    return terminal ? terminal->branchId : 0;
}

std::optional<QString> HoldService::noteOf(const QList<PrintOutcome> &outcomes) {
    QStringList sentences;
    for (const PrintOutcome &outcome : outcomes)
        if (!outcome.ok && !sentences.contains(outcome.sentence())) sentences.append(outcome.sentence());
    // With no failed print, or no print at all, there is no note, which is different from an empty
    // one.
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join(u' ');
}

QCoro::Task<HeldOrder> HoldService::holdOrder(Cart cart) {
    auto placing = placeNew(std::move(cart), false);
    co_return co_await placing;
}

QCoro::Task<HeldOrder> HoldService::placeDelivery(Cart cart) {
    auto placing = placeNew(std::move(cart), true);
    co_return co_await placing;
}

// Posts the order once. An object in answer goes to `tookIt`; a failure that allows working
// offline, or no object, goes to `parkHere`; any other failure leaves through the rethrow with
// nothing stored.
QCoro::Task<HeldOrder> HoldService::placeNew(Cart cart, bool confirmed) {
    const std::int64_t branch = branchId();
    if (branch < 1) throw holdRefusal(unknownBranchMessage(registry().read(terminalProvider)));

    // Chosen once, before the post, and handed on to `parkHere`, so the posted and the parked copy
    // carry the same key. A second key made there would turn an order whose answer was lost into
    // two orders.
    const QString clientUuid = cart.saleUuid.value_or(OfflineSale::newUuid());
    Json body = cart.toPayload(branch);
    if (confirmed)
        body["status"] = "confirmed";
    else
        body["hold"] = true;
    body["client_uuid"] = clientUuid.toStdString();
    if (const auto drawer = holdOpenDrawer(registry())) body["shift_client_uuid"] = drawer->toStdString();

    std::optional<Json> answer;
    try {
        // A bodyless or stray answer is no answer: the order is parked here under its key.
        auto posting = registry().read(apiProvider).postObject(u"orders"_s, std::move(body));
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        // A `co_await` is not allowed inside a catch handler, so the handler only leaves `answer`
        // empty and the parking happens below.
        if (!failure.mayFallBackOffline()) throw;
    }
    if (!answer) {
        auto parking = parkHere(std::move(cart), branch, confirmed, clientUuid);
        co_return co_await parking;
    }
    auto taking = tookIt(std::move(*answer), branch);
    co_return co_await taking;
}

// The task handed in may already have run up to its first wait. An exception it met is kept inside
// it and comes out at the `co_await`, so awaiting within the try is enough to catch it. The
// `registry()` call in the caller's argument is evaluated before this method starts, so a torn
// down registry still ends the whole call.
QCoro::Task<std::optional<QString>> HoldService::noteHere(QCoro::Task<> writing, const char *what) {
    try {
        co_await writing;
    } catch (const std::exception &error) {
        qCWarning(lcHoldService) << what << "failed after the service took the order:" << error.what();
        co_return unnotedNote;
    }
    co_return std::nullopt;
}

QCoro::Task<HeldOrder> HoldService::tookIt(Json answer, std::int64_t branchId, std::optional<QString> unnoted,
                                           std::optional<Cart> kitchenFromHere) {
    // A copy of its own, because `answer` may be moved into the printing below while the order
    // number is still read from here afterwards.
    const Json data = holdDataOf(answer);
    // An answer without a whole-number id is not remembered on this till, yet its order number and
    // kitchen jobs are still used.
    if (holdOrderId(data)) {
        auto remembering = noteHere(registry().read(offlineStoreProvider).rememberServerHold(branchId, data),
                                    "keeping the held order");
        // Only a failure replaces the note, so one that `sendRound` passed in outlives a write
        // that succeeds here.
        if (auto failed = co_await remembering) unnoted = failed;
    }
    // The tickets come from one source only. When they are built from the cart, the jobs in the
    // answer are left alone, as printing both would give the kitchen the same items twice.
    auto printing = kitchenFromHere
                        ? tellTheKitchenWhatChanged(*kitchenFromHere, roundLabel(*kitchenFromHere))
                        : printServiceJobs(std::move(answer));
    std::optional<QString> note = co_await printing;
    co_return HeldOrder{
        .orderNo = holdOrderNo(data), .printerNote = std::move(note), .unnotedNote = std::move(unnoted)};
}

// The terminal's setting is tested before the bundle, so a till barred from offline work hears
// that first. A missing bundle is refused just like a stale one.
Json HoldService::mayWorkOffline(const QString &offlineOffMessage, const QString &staleMessage) {
    const auto &terminal = registry().read(terminalProvider).terminal();
    if (!terminal || !terminal->offlineSelling) throw holdRefusal(offlineOffMessage);
    const std::shared_ptr<const CachedMenuBundle> bundle = registry().read(bundleProvider).value();
    if (!bundle || bundle->isStale) throw holdRefusal(staleMessage);
    return bundle->data;
}

QCoro::Task<HeldOrder> HoldService::parkHere(Cart cart, std::int64_t branchId, bool confirmed,
                                             QString clientUuid) {
    // Called for its refusal. It stands before the serial is taken and before any write, so a
    // refused order uses up no number and leaves no record.
    mayWorkOffline(confirmed ? deliveryOfflineOffMessage : parkOfflineOffMessage, staleParkMessage);
    const QString table = cart.tableNumber.value_or(QString());
    // Only a dine-in order with a table can clash; a delivery or a cart without a table skips the
    // lookup. This too comes before the serial is taken.
    if (cart.orderType == u"dine_in" && !table.isEmpty()) {
        auto looking = registry().read(offlineStoreProvider).tableHeldLocally(branchId, table);
        if (co_await looking) throw holdRefusal(tableTakenMessage(table));
    }

    // One reading of the clock serves the serial, the local reference, the parked record and the
    // ticket, so they cannot disagree when the order is parked around midnight.
    const UtcTime now = registry().read(trustedClockProvider).now();
    const LocalTime localNow = LocalTime::fromUtc(now);
    auto numbering = OfflineSale(registry().read(offlineStoreProvider)).takeSerial(localNow);
    const std::int64_t serial = co_await numbering;
    const QString terminalName = registry().read(terminalProvider).terminal()->name;
    const QString localRef = OfflineSale::localRef(terminalName, localNow, serial);

    // Built afresh from the cart, as the posted body has been moved away. The key and the drawer
    // go to `parkTable` as arguments of their own; only a delivery's status is added to the
    // payload.
    Json payload = cart.toPayload(branchId);
    if (confirmed) payload["status"] = "confirmed";
    auto parking =
        registry()
            .read(offlineStoreProvider)
            .parkTable(branchId, registry().read(cashierNameProvider), clientUuid, now, localRef,
                       cart.orderType, std::move(payload), Json{{"items_total", cart.itemsTotal()}},
                       holdOpenDrawer(registry()), cart.tableNumber);
    // Awaited before the kitchen is told: if the store throws, no ticket goes out for an order
    // that was not kept.
    co_await parking;

    auto telling = tellTheKitchen(std::move(cart), localRef, now);
    std::optional<QString> note = co_await telling;
    co_return HeldOrder{.localRef = localRef, .printerNote = std::move(note)};
}

QCoro::Task<HeldOrder> HoldService::sendRound(Cart cart, std::optional<QString> removeApprovalToken) {
    const std::int64_t branch = branchId();
    if (!cart.takesRounds() || branch <= 0) throw holdRefusal(noRoundMessage);
    // Without an order id there is nothing on the service to post to, so the round is added to the
    // record parked on this till.
    if (!cart.orderId) {
        auto parked = roundOnParkedTable(std::move(cart), branch);
        co_return co_await parked;
    }
    const std::int64_t orderId = *cart.orderId;

    auto looking = registry().read(offlineStoreProvider).pendingRound(orderId);
    std::optional<PendingRound> waiting = co_await looking;
    // The version of a waiting round wins over the cart's. With "a1" on the waiting round and "b2"
    // on the cart, "a1" is sent; a waiting round without a version leaves the cart's "b2".
    std::optional<QString> expected =
        waiting && waiting->expectedLinesVersion ? waiting->expectedLinesVersion : cart.linesVersion;

    // Kept apart from `body`, which gains the version and the approval token. This plain copy is
    // what is queued and what `afterAChange` compares, so the token is not written to the queue.
    const Json payload = cart.toPayload(branch);
    Json body = payload;
    // The round carries every line of the order: made from an older copy, it would take back off
    // what another till added since. The service turns it away when the order moved on.
    if (expected) body["expected_lines_version"] = expected->toStdString();
    if (removeApprovalToken) body["remove_approval_token"] = removeApprovalToken->toStdString();

    std::optional<Json> answer;
    // Carries the refusal out of the handler, since reading the order back needs a `co_await`,
    // which a catch handler cannot hold.
    std::optional<ApiFailure> changed;
    try {
        // Only the service's object says the round was taken; anything else queues it, and keeps
        // the round already waiting, as a lost answer does.
        auto posting = registry().read(apiProvider).postObject(roundPath(orderId), body);
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        // A waiting round may have gone up already, its answer lost, and moved the version itself;
        // else another till changed the order.
        if (failure.kind == ApiFailureKind::orderChanged)
            changed.emplace(failure);
        else if (!failure.mayFallBackOffline())
            throw;
    }
    if (changed) {
        auto looking = afterAChange(*changed, cart, orderId, payload, std::move(body));
        RoundAgain again = co_await looking;
        answer = std::move(again.answer);
        // When the order was not read, `waiting` and `expected` stay as they were and the round is
        // queued against the version it was made on.
        if (again.read) {
            // What waited here is on the service or in this round: it is done with.
            waiting.reset();
            expected = again.version;
        }
    }
    // Also reached after a change, when the second post could not go up; `expected` is then the
    // version just read back.
    if (!answer) {
        auto queueing = roundOffline(std::move(cart), branch, orderId, payload, expected);
        co_return co_await queueing;
    }
    std::optional<QString> unnoted;
    // Already reset if the order was read back, because `afterAChange` has dropped the waiting
    // round itself.
    if (waiting) {
        auto dropping =
            noteHere(registry().read(offlineStoreProvider).dropRound(orderId), "dropping the sent round");
        unnoted = co_await dropping;
    }
    // Taken, every line of the order is the service's: nothing of this till's is of unknown outcome.
    auto settling = noteHere(OrderLedger(registry().read(offlineStoreProvider)).settled(orderId),
                             "letting the order's sends go");
    if (auto failed = co_await settling) unnoted = failed;
    // The kitchen had the waiting round from this till; the service, which had not, tells it again
    // with this round's lines: the till tells the kitchen only what it lacks.
    std::optional<Cart> kitchenFromHere;
    if (waiting) kitchenFromHere = std::move(cart);
    auto taking = tookIt(std::move(*answer), branch, std::move(unnoted), std::move(kitchenFromHere));
    co_return co_await taking;
}

// Reads the order back and compares it with what this till knew and what it wants to add. A result
// with an answer means the round is on the service; one with `read` true and no answer has to be
// queued against `version`.
QCoro::Task<HoldService::RoundAgain>
HoldService::afterAChange(ApiFailure changed, Cart cart, std::int64_t orderId, Json payload, Json body) {
    Json order;
    try {
        auto reading = readHeldOrder(registry().read(apiProvider), orderId);
        order = co_await reading;
    } catch (const ApiFailure &failure) {
        // Unread, the order may have moved by this till's own round waiting here as well as by
        // another till: nothing is known to tell the cashier, and the pass reads it back.
        if (!posted_record::refusesTheRecord(failure)) co_return RoundAgain{.read = false};
        // The failure of the read is left aside, and the cashier is told of the refusal the round
        // itself met.
        throw changed;
    }
    OrderLedger ledger(registry().read(offlineStoreProvider));
    auto knowing = ledger.known(orderId, seenByCart(cart));
    const order_readback::Known known = co_await knowing;
    // Three things are compared: the lines known before, the lines of this round, and the order as
    // it stands now. The result says who moved the order and whether this round is already in it.
    const order_readback::ReadBack back = order_readback::readBack(known, at(payload, "items"), order);
    RoundAgain again{.version =
                         back.version ? std::optional(QString::fromStdString(*back.version)) : std::nullopt};

    if (back.moved == order_readback::Moved::byAnother) {
        // The cart takes the merge in, and a round waiting here goes on as it.
        auto takingIn = ledger.tookIn(orderId, order, back);
        // Written before the throw, and before `order` is moved into the exception on the next
        // line.
        co_await takingIn;
        throw ChangedElsewhere(changed, std::move(order), back);
    }

    // Only this till's own sends moved the order: what waited here is on it, or in this round,
    // which goes against the version the order has now.
    auto dropping = registry().read(offlineStoreProvider).dropRound(orderId);
    co_await dropping;
    auto noting = ledger.seen(orderId, {.items = at(order, "items"), .version = back.version});
    co_await noting;
    // The round is already on the order, so it is not posted again. The order is wrapped under
    // `data` so that `tookIt` can read it like an answer to a post; it has no `kitchen` list, so
    // no service jobs are printed for it.
    if (back.holdsMine) {
        again.answer = Json{{"data", std::move(order)}};
        co_return again;
    }
    // `body` still names the version that was just refused. With no version read back the field is
    // taken out, as the old one would only be refused again.
    if (again.version)
        body["expected_lines_version"] = again.version->toStdString();
    else
        body.erase("expected_lines_version");
    try {
        auto posting = registry().read(apiProvider).postObject(roundPath(orderId), std::move(body));
        again.answer = co_await posting;
    } catch (const ApiFailure &failure) {
        // There is no third try: a refusal that does not allow offline work goes to the caller.
        // Otherwise `answer` stays empty and `sendRound` queues the round.
        if (!failure.mayFallBackOffline()) throw;
    }
    co_return again;
}

QCoro::Task<HeldOrder> HoldService::roundOffline(Cart cart, std::int64_t branchId, std::int64_t orderId,
                                                 Json payload, std::optional<QString> expectedVersion) {
    // Stands before the ledger and the queue are written, so a till that may not work offline
    // keeps nothing of the round.
    mayWorkOffline(roundOfflineOffMessage, staleRoundMessage);
    // Kept before the round waits: its lines are this till's own until the order shows them.
    order_readback::Known seen = seenByCart(cart);
    // The version the round is queued against replaces the cart's, so the ledger and the queue
    // name the same one.
    if (expectedVersion) seen.version = expectedVersion->toStdString();
    auto noting = OrderLedger(registry().read(offlineStoreProvider))
                      .sent(orderId, std::move(seen), at(payload, "items"));
    co_await noting;
    auto queueing = registry()
                        .read(offlineStoreProvider)
                        .queueRound(branchId, expectedVersion, orderId, std::move(payload), cart.tableNumber);
    co_await queueing;
    // The rail's badge and the status strip count the round as waiting from now on.
    registry().read(outboxProvider).startLoad();

    // Copied, like the label, before the cart is moved into the printing.
    const std::optional<QString> orderNo = cart.orderNo;
    const QString label = roundLabel(cart);
    auto telling = tellTheKitchenWhatChanged(std::move(cart), label);
    const std::optional<QString> note = co_await telling;
    // The result carries a note here even when the tickets printed well: a printing problem is
    // told first, and otherwise the cashier learns that the bill is still waiting.
    co_return HeldOrder{.orderNo = orderNo, .printerNote = note.value_or(roundQueuedNote)};
}

// Adds the round by rewriting the parked record, without calling the service. The record is looked
// for twice, on reading and on updating, since it may go up during the waits between.
QCoro::Task<HeldOrder> HoldService::roundOnParkedTable(Cart cart, std::int64_t branchId) {
    auto reading = registry().read(offlineStoreProvider).localHold(cart.parkedUuid.value_or(QString()));
    const std::optional<LocalHold> parked = co_await reading;
    if (!parked) throw holdRefusal(parkedGoneMessage);
    mayWorkOffline(roundOfflineOffMessage, staleRoundMessage);

    Json payload = bounded_json::parse(parked->payload.toUtf8());
    if (!payload.is_object()) payload = Json::object();
    // The cart's fields are laid over the parked ones, each replacing the whole old value. A
    // parked status of "confirmed" with items A, overlaid by a cart that has only items B, keeps
    // the status and holds B.
    const Json fromCart = cart.toPayload(branchId);
    for (const auto &[key, value] : fromCart.items())
        payload[key] = value;
    auto updating = registry()
                        .read(offlineStoreProvider)
                        .updateParkedTable(parked->clientUuid, std::move(payload),
                                           Json{{"items_total", cart.itemsTotal()}});
    // Gone up meanwhile, the round would be told sent and be nowhere.
    if (!co_await updating) throw holdRefusal(parkedGoneMessage);

    // Labelled with the reference given when the table was parked, so the kitchen can match this
    // round to its first ticket.
    auto telling = tellTheKitchenWhatChanged(std::move(cart), parked->localRef);
    std::optional<QString> note = co_await telling;
    co_return HeldOrder{.localRef = parked->localRef, .printerNote = std::move(note)};
}

QCoro::Task<std::optional<QString>> HoldService::printServiceJobs(Json answer) {
    Json jobs = Json::array();
    if (const auto kitchen = answer.find("kitchen"); kitchen != answer.end() && kitchen->is_array())
        for (const Json &job : *kitchen)
            if (job.is_object()) jobs.push_back(job);
    // Leaves before the printers are loaded when the service sent no usable job.
    if (jobs.empty()) co_return std::nullopt;

    auto loading = registry().read(localPrintersProvider).load();
    co_await loading;
    // Held as a shared pointer in the coroutine's frame, so the print service lives on until the
    // wait for the printers ends.
    const std::shared_ptr<PrintService> printer = registry().read(printServiceProvider).service();
    auto printing = printer->printKitchenJobs(std::move(jobs));
    co_return noteOf(co_await printing);
}

QCoro::Task<std::optional<QString>> HoldService::printSlips(QList<KitchenSlip> slips) {
    if (slips.isEmpty()) co_return std::nullopt;
    auto loading = registry().read(localPrintersProvider).load();
    co_await loading;
    const std::shared_ptr<PrintService> printer = registry().read(printServiceProvider).service();
    auto printing = printer->printKitchenTickets(std::move(slips));
    co_return noteOf(co_await printing);
}

QCoro::Task<std::optional<QString>> HoldService::tellTheKitchen(Cart cart, QString orderNo, UtcTime now) {
    const std::shared_ptr<const Menu> menu = registry().read(menuProvider).value();
    const std::shared_ptr<const CachedMenuBundle> bundle = registry().read(bundleProvider).value();
    // Past this line both the bundle and the menu are there, which the ticket builder below relies
    // on.
    if (const auto said = kitchenCannotPrint(bundle.get(), menu.get())) co_return *said;
    const OfflineKitchenTicket tickets(bundle->data, menu->categories);
    auto printing = printSlips(
        tickets.forSale(cart, {.cashierName = holdCashier(registry()),
                               .orderNo = orderNo,
                               .time = LocalTime::fromUtc(now),
                               .terminalName = registry().read(terminalProvider).terminal()->name}));
    co_return co_await printing;
}

QCoro::Task<std::optional<QString>> HoldService::tellTheKitchenWhatChanged(Cart cart, QString label) {
    const std::shared_ptr<const Menu> menu = registry().read(menuProvider).value();
    const std::shared_ptr<const CachedMenuBundle> bundle = registry().read(bundleProvider).value();
    if (const auto said = kitchenCannotPrint(bundle.get(), menu.get())) co_return *said;
    const OfflineKitchenTicket tickets(bundle->data, menu->categories);
    // Read once, so the slips of one round bear the same time.
    const LocalTime now = LocalTime::fromUtc(registry().read(trustedClockProvider).now());
    QList<KitchenSlip> slips;
    // Each change has its own cart and kind and may give several slips. They are gathered into one
    // list and printed together, so that equal failure sentences are told once; no changes means
    // an empty list and no printing.
    for (const KitchenChange &change : OfflineKitchenTicket::changesFor(cart))
        slips.append(
            tickets.forSale(change.cart, {.cashierName = holdCashier(registry()),
                                          .orderNo = label,
                                          .time = now,
                                          .terminalName = registry().read(terminalProvider).terminal()->name,
                                          .kind = change.kind}));
    auto printing = printSlips(std::move(slips));
    co_return co_await printing;
}
