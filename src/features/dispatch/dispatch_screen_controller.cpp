/*
 * Runs the delivery dispatch board: it reads the board, takes each step of a delivery, collects
 * the money for delivered orders and counts riders' cash in. runLoad() fetches the service's rows
 * and lays this till's stored work over them, and tickets from m_loads decide which of several
 * overlapping reads may fill m_orders. act() sends a step or queues it, keeps the card in m_busy
 * meanwhile and reloads the board before it ends. Writes that change the stored work must be
 * followed by localWorkWritten(), or a later load lays stale work. publish() carries m_orders into
 * the lane models.
 */
#include "features/dispatch/dispatch_screen_controller.h"

#include "core/api_failure.h"
#include "core/app_state.h"
#include "core/bounded_json.h"
#include "core/client_uuid.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/money.h"
#include "core/posted_record.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "data/db/unknown_outcomes.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/outbox/outbox_notifier.h"
#include "features/pay_sheet/pay_sheet_opener.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <cmath>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcDispatch, "tavrilo.dispatch")

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

QString cardMoney(double amount) { return Money::format(amount, u"Rs"); }

// Missing text goes out as an empty string and not as an invalid variant, so a text binding in QML
// has a string to show.
QVariant optionalText(const std::optional<QString> &text) {
    return text ? QVariant(*text) : QVariant(QString());
}

// Works from the fields gathered in DeliveryCardFacts and the card's key. Anything more read here
// must be added there too, or publish() would keep showing an old map.
QVariantMap cardMap(const DeliveryOrder &order, bool busy) {
    QVariantMap card;
    card[u"key"_s] = order.key();
    card[u"orderNo"_s] = order.orderNo;
    card[u"total"_s] = cardMoney(order.total);
    card[u"customerName"_s] = optionalText(order.customerName);
    card[u"address"_s] = optionalText(order.address);
    card[u"areaLabel"_s] = optionalText(order.areaLabel);
    card[u"local"_s] = order.holdUuid.has_value();
    QString timing;
    QString tone = order.isLate ? u"danger"_s : u"muted"_s;
    // Being parked here outranks lateness: the service does not know this order yet, so it has
    // given no promise to measure against.
    if (order.holdUuid) {
        timing = u"On this till only — goes up when the internet is back"_s;
        tone = u"warning"_s;
    } else if (!order.lateMinutes) {
        timing = u"No promise given"_s;
    } else if (*order.lateMinutes > 0) {
        timing = QString::number(*order.lateMinutes) + u" min late"_s;
    } else {
        // Five minutes late reads "5 min late", while -12 and 0 read "12 min in hand" and "0 min
        // in hand". The value is widened before the sign is turned, because the clamp in
        // fromJson() allows the lowest int, whose negative does not fit an int.
        timing = QString::number(-static_cast<qint64>(*order.lateMinutes)) + u" min in hand"_s;
    }
    card[u"timing"_s] = timing;
    card[u"timingTone"_s] = tone;
    card[u"pushError"_s] = optionalText(order.pushError);
    card[u"queued"_s] = order.queued;
    card[u"rider"_s] = optionalText(order.rider);
    card[u"status"_s] = order.status;
    // A failed delivery whose reason is not known still gets a tag, the plain word "Failed".
    card[u"failedTag"_s] = order.isFailed() ? order.failureReason.value_or(u"Failed"_s) : QString();
    card[u"late"_s] = order.isLate;
    card[u"done"_s] = order.isDone();
    card[u"busy"_s] = busy;
    return card;
}

// Ids go to QML as text and come back through findRider(), because a JavaScript number loses whole
// values beyond 2^53.
QVariantList pickerList(const std::vector<Rider> &entries) {
    QVariantList list;
    for (const Rider &entry : entries)
        list.append(QVariantMap{{u"id"_s, json_values::idText(entry.id)}, {u"name"_s, entry.name}});
    return list;
}

// The pointer leads into the list it was given, which a fresh pick list replaces, so callers copy
// the entry before they wait for anything.
const Rider *findRider(const std::vector<Rider> &entries, std::int64_t id) {
    for (const Rider &entry : entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

const Rider *findRider(const std::vector<Rider> &entries, const QString &idText) {
    const std::optional<std::int64_t> id = json_values::wholeId(idText);
    if (!id) return nullptr;
    return findRider(entries, *id);
}

std::optional<QString> textOf(const Json &meta, const char *key) {
    if (!meta.is_object()) return std::nullopt;
    const auto found = meta.find(key);
    if (found == meta.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

int lateOf(const Json &meta) {
    if (!meta.is_object()) return 0;
    const auto found = meta.find("late");
    if (found == meta.end() || !found->is_number()) return 0;
    const double late = found->get<double>();
    // The bound is checked before the cast because casting a double beyond int is undefined. 3.9
    // counts as 3, and an absurd or missing figure as 0.
    return std::isfinite(late) && std::fabs(late) < 1e9 ? static_cast<int>(std::trunc(late)) : 0;
}

// The result points into `answer` or at a shared empty map, so the answer has to outlive it.
const Json &metaOf(const Json &answer) {
    static const Json none = Json::object();
    if (!answer.is_object()) return none;
    const auto found = answer.find("meta");
    return found != answer.end() && found->is_object() ? *found : none;
}

// The riders or the failure reasons as the service listed them; none when it would not.
QCoro::Task<std::optional<std::vector<Rider>>> pickList(QCoro::Task<Json> asking) {
    try {
        const Json answer = co_await asking;
        // The key is tested before it is used, because operator[] on a const JSON object requires
        // it to exist.
        co_return ridersOf(answer.is_object() && answer.contains("data") ? answer["data"] : Json());
    } catch (const ApiFailure &failure) {
        qCInfo(lcDispatch) << "a pick list was not read:" << apiFailureKindName(failure.kind);
    }
    co_return std::nullopt;
}

} // namespace

DispatchScreenController::DispatchScreenController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (registry && !registry->isTornDown()) m_registry = registry;
    follow();
}

DispatchScreenController::DispatchScreenController(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(&registry) {
    follow();
}

void DispatchScreenController::follow() {
    // The ticker is only set up here. It starts with start(), so a controller that was made but
    // not opened does not poll.
    m_ticker.setInterval(reloadEveryMs);
    connect(&m_ticker, &QTimer::timeout, this, &DispatchScreenController::reloadQuietly);
    // The board's line names the branch as the terminal record has it now.
    if (live())
        connect(&m_registry->read(terminalProvider), &TerminalNotifier::stateChanged, this,
                &DispatchScreenController::stateChanged);
}

bool DispatchScreenController::live() const { return m_registry && !m_registry->isTornDown(); }

// 0 stands for "no branch": no registry or no paired terminal. The loading code tests for <= 0
// before it asks the service for anything.
std::int64_t DispatchScreenController::branchId() const {
    if (!live()) return 0;
    const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
    return terminal ? terminal->branchId : 0;
}

// The pointer leads into m_orders, which a load replaces whole. Coroutines copy the card before
// their first wait.
const DeliveryOrder *DispatchScreenController::cardOf(const QString &key) const {
    for (const DeliveryOrder &order : m_orders)
        if (order.key() == key) return &order;
    return nullptr;
}

void DispatchScreenController::setDialogHost(QQuickItem *host) {
    if (m_dialogHost == host) return;
    m_dialogHost = host;
    publish();
}

void DispatchScreenController::say(const QString &text, int tone) {
    if (live()) m_registry->read(noticeMessengerProvider).showNotice(text, static_cast<NoticeTone>(tone));
}

// ---- what the screen shows ------------------------------------------------------------------------

QString DispatchScreenController::offlineNotice() const {
    if (!m_offline) return {};
    if (!m_snapshotAt)
        return u"No internet. Showing the deliveries on this till — every step taken now goes up when the "
               u"connection is back."_s;
    return u"No internet. Showing the board as it was at "_s + m_snapshotAt->toString(u"HH:mm"_s) +
           u", and what this till has done since — every step goes up when the connection is back."_s;
}

QString DispatchScreenController::metaLine() const {
    // Empty until a board or its kept copy has named the business day. A later read without one
    // keeps the day already shown.
    if (!m_businessDate) return {};
    QStringList parts;
    if (live())
        if (const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
            terminal && !terminal->branch.isEmpty())
            parts.append(terminal->branch);
    parts.append(*m_businessDate);
    if (m_lateCount > 0) parts.append(QString::number(m_lateCount) + u" late"_s);
    return parts.join(u" · "_s).toUpper();
}

// Gathers the card's values in a form that can be compared. publish() uses the result to tell
// whether a card's map must be built again.
DeliveryCardFacts DeliveryCardFacts::of(const DeliveryOrder &order, bool busy) {
    return {.orderNo = order.orderNo,
            .status = order.status,
            .total = order.total,
            .customerName = order.customerName,
            .address = order.address,
            .areaLabel = order.areaLabel,
            .rider = order.rider,
            .failureReason = order.failureReason,
            .pushError = order.pushError,
            .lateMinutes = order.lateMinutes,
            .queued = order.queued,
            .local = order.holdUuid.has_value(),
            .isLate = order.isLate,
            .busy = busy};
}

void DeliveryCardsModel::show(std::vector<DeliveryCardRow> rows) {
    const int before = rowCount();
    replace(std::move(rows));
    // The signal goes out after the rows are in place, and just when their number differs, so a
    // refresh of equal length does not disturb bindings on the count.
    if (rowCount() != before) emit countChanged();
}

QVariant DeliveryCardsModel::data(const QModelIndex &index, int role) const {
    const DeliveryCardRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case OrderRole:
        return row->order;
    case LaneRole:
        return row->lane;
    case HintRole:
        return row->hint;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeliveryCardsModel::roleNames() const {
    return {{OrderRole, "order"}, {LaneRole, "lane"}, {HintRole, "hint"}};
}

// Hands out pointers to the controller's own four models. publish() refills those same objects, so
// the list itself need not be read again when the cards change.
QVariantList DispatchScreenController::laneModels() {
    QVariantList lanes;
    const std::array<DispatchLane, 4> titled = dispatchLanes({});
    for (std::size_t at = 0; at < titled.size(); ++at)
        lanes.append(QVariantMap{{u"title"_s, titled[at].title},
                                 {u"hint"_s, titled[at].hint},
                                 {u"cards"_s, QVariant::fromValue<QObject *>(&m_laneCards[at])}});
    return lanes;
}

void DispatchScreenController::publish() {
    // The cards are sorted into their lanes where they stand: a board's orders carry their rows.
    std::array<std::vector<DeliveryCardRow>, 4> lanes;
    QHash<QString, KeptCard> cards;
    cards.reserve(qsizetype(m_orders.size()));
    // Orders whose status belongs to no lane are left out of the lane models and the combined
    // list, though they stay in m_orders.
    for (const DeliveryOrder &order : m_orders)
        if (const std::optional<std::size_t> lane = dispatchLaneOf(order)) {
            QString key = order.key();
            const bool busy = isBusy(key);
            DeliveryCardFacts facts = DeliveryCardFacts::of(order, busy);
            const auto kept = m_cards.constFind(key);
            // The map from the last publish is reused while the facts are equal, so a poll that
            // brings no news builds no new maps.
            QVariantMap card =
                kept != m_cards.cend() && kept->facts == facts ? kept->map : cardMap(order, busy);
            // The kept copy is made before key and card are moved into the row on the next line;
            // the other way round it would store empty values.
            cards.insert(key, {std::move(facts), card});
            lanes[*lane].push_back({std::move(key), std::move(card), int(*lane), {}});
        }
    // Replacing the whole table also forgets cards that have left the board. `kept` pointed into
    // the old one, so this has to wait until the loop is over.
    m_cards = std::move(cards);
    static const std::array<DispatchLane, 4> titled = dispatchLanes({});
    std::vector<DeliveryCardRow> board;
    // Room for each order plus one placeholder for each lane that may be empty.
    board.reserve(m_orders.size() + lanes.size());
    for (std::size_t at = 0; at < lanes.size(); ++at) {
        const int lane = int(at);
        // An empty lane gets a row of its own carrying its hint. Its key, such as "lane-2", cannot
        // meet a card's key, which starts with "o" or "h".
        if (lanes[at].empty())
            board.push_back({u"lane-"_s + QString::number(lane), {}, lane, titled[at].hint});
        // The combined list copies the rows first, because the next statement moves them into the
        // lane's own model.
        board.insert(board.end(), lanes[at].begin(), lanes[at].end());
        m_laneCards[at].show(std::move(lanes[at]));
    }
    m_boardCards.show(std::move(board));
    changed();
}

// Compares the cash rows before replacing them, so cashRowsChanged is not sent at every poll.
// stateChanged goes out in any case.
void DispatchScreenController::changed() {
    QVariantList rows = makeCashRows();
    if (rows != m_cashRows) {
        m_cashRows = std::move(rows);
        emit cashRowsChanged();
    }
    emit stateChanged();
}

// Builds its maps anew from m_orders at each call and does not use the ones kept by publish().
QVariantList DispatchScreenController::lanes() const {
    QVariantList lanes;
    for (const DispatchLane &lane : dispatchLanes(m_orders)) {
        QVariantList cards;
        for (const DeliveryOrder &order : lane.cards)
            cards.append(cardMap(order, isBusy(order.key())));
        lanes.append(QVariantMap{{u"title"_s, lane.title}, {u"hint"_s, lane.hint}, {u"cards"_s, cards}});
    }
    return lanes;
}

QVariantList DispatchScreenController::makeCashRows() const {
    QVariantList rows;
    for (const RiderRun &run : m_runs) {
        QVariantMap row;
        row[u"riderId"_s] = json_values::idText(run.riderId);
        row[u"name"_s] = run.name;
        row[u"delivered"_s] = run.delivered;
        row[u"failed"_s] = run.failed;
        row[u"failedText"_s] = run.failed == 0 ? u"—"_s : QString::number(run.failed);
        row[u"deliveredLine"_s] =
            (QString::number(run.delivered) + u" delivered"_s +
             (run.failed > 0 ? u" · "_s + QString::number(run.failed) + u" failed"_s : QString()))
                .toUpper();
        // Orders not paid for yet hide the sum: with 2 of them the row says "2 not rung in", is
        // marked as a warning and cannot be counted, since the cash figure would still change.
        row[u"cashDue"_s] =
            run.unpaid == 0 ? cardMoney(run.cash) : QString::number(run.unpaid) + u" not rung in"_s;
        row[u"cashDueWarning"_s] = run.unpaid != 0;
        row[u"cardText"_s] = run.card == 0 ? u"—"_s : cardMoney(run.card);
        row[u"declaredText"_s] = run.declared ? cardMoney(*run.declared) : u"—"_s;
        row[u"varianceText"_s] = run.variance ? cardMoney(*run.variance) : u"not settled"_s;
        row[u"varianceSettled"_s] = run.variance.has_value();
        // Short means a negative variance. A variance of 0 is settled and not short, and a missing
        // one is neither.
        row[u"varianceShort"_s] = run.variance && *run.variance < 0;
        row[u"countLabel"_s] = run.settled ? u"Recount"_s : u"Count it in"_s;
        row[u"countEnabled"_s] = run.unpaid == 0;
        row[u"settled"_s] = run.settled;
        // What the settle sheet is given.
        row[u"cash"_s] = run.cash;
        row[u"card"_s] = run.card;
        // A count that got no answer comes back as it was, so sent again it keeps its key.
        std::optional<double> declared = unansweredCount(run.riderId);
        if (!declared) declared = run.declared;
        // The invalid variant tells "nothing declared" from a declared 0.
        row[u"declared"_s] = declared ? QVariant(*declared) : QVariant();
        rows.append(row);
    }
    return rows;
}

QVariantList DispatchScreenController::riders() const { return pickerList(m_riders); }
QVariantList DispatchScreenController::reasons() const { return pickerList(m_reasons); }

// ---- loading --------------------------------------------------------------------------------------

void DispatchScreenController::start() {
    // m_started is set before anything is asked for, so a second call neither doubles the requests
    // nor restarts the ticker.
    if (m_started || !live()) return;
    m_started = true;
    m_ticker.start();
    // The pick lists are not needed for the board to show: all is asked for at once.
    runPickers();
    load();
}

void DispatchScreenController::startLoad(bool quiet) {
    if (!live()) return;
    // One read of the riders that failed does not leave the board without them until it is opened
    // again: the next poll asks for them again.
    if (m_ridersUnread) readRiders();
    runLoad(quiet);
}

QCoro::Task<> DispatchScreenController::runPickers() {
    const std::int64_t branch = branchId();
    if (branch <= 0) co_return;
    TavriloApi &api = m_registry->read(apiProvider);
    // Both are asked at once, and each fills in when its own answer comes.
    auto riders = readRiders();
    // The reasons list is named through a pointer to member, so fillPickList() resolves it on the
    // live controller after its wait instead of holding a reference into an object that may be
    // gone.
    auto reasons = fillPickList(api.get(u"delivery-failure-reasons"_s, {{u"active_only"_s, u"1"_s}}),
                                &DispatchScreenController::m_reasons, "delivery_failure_reasons");
    co_await riders;
    co_await reasons;
}

QCoro::Task<> DispatchScreenController::readRiders() {
    QPointer self(this);
    const std::int64_t branch = branchId();
    if (branch <= 0) co_return;
    // Not asked again by a poll while this read is on its way.
    m_ridersUnread = false;
    auto filling = fillPickList(
        m_registry->read(apiProvider).get(u"dispatch/riders"_s, {{u"branch_id"_s, QString::number(branch)}}),
        &DispatchScreenController::m_riders, "riders");
    const bool read = co_await filling;
    // Riders taken from the menu bundle count as unread as well, since fillPickList() answers
    // false for them. The picker works meanwhile, and the next load asks the service again.
    if (self) m_ridersUnread = !read;
}

// Fills one pick list from the service, or from the cached bundle when it failed, and answers
// whether the service supplied it. With neither source the list becomes empty.
QCoro::Task<bool> DispatchScreenController::fillPickList(QCoro::Task<Json> asking,
                                                         std::vector<Rider> DispatchScreenController::*list,
                                                         const char *bundleKey) {
    QPointer self(this);
    std::optional<std::vector<Rider>> read = co_await pickList(std::move(asking));
    if (!self || !live()) co_return false;
    const bool fromService = read.has_value();
    // A list the service would not give comes from the menu bundle.
    if (!read) {
        const std::shared_ptr<const CachedMenuBundle> bundle = m_registry->read(bundleProvider).value();
        read = ridersOf(bundle ? json_values::at(bundle->data, bundleKey) : Json());
    }
    this->*list = std::move(*read);
    changed();
    co_return fromService;
}

QCoro::Task<DispatchLocalWork> DispatchScreenController::localWork(std::int64_t branch) {
    OfflineStore &store = m_registry->read(offlineStoreProvider);
    // The three reads queue on the store's one connection together.
    auto remembering = store.rememberedHolds(branch);
    auto parking = store.localHolds({.branchId = branch, .includeClosed = true});
    auto queueing = store.dispatchEventsToPush(branch);
    DispatchLocalWork work;
    // All three reads are already under way at this point; awaiting them one after another only
    // gathers the results.
    work.remembered = co_await remembering;
    work.parked = co_await parking;
    work.queued = co_await queueing;
    co_return work;
}

// Does two things for loads. Dropping the cached work makes the next load wait for a fresh read.
// Raising the counter tells a load already under way that its own read began before the write and
// must not be cached.
void DispatchScreenController::localWorkWritten() {
    m_localWork.reset();
    ++m_localWrites;
}

QCoro::Task<> DispatchScreenController::runLoad(bool quiet) {
    QPointer self(this);
    // Tickets are drawn before the first wait, so they follow the order of asking. If a poll is
    // slow and a load asked for after it answers first, that later load is taken, and the poll
    // then finds itself too old and leaves the board alone.
    const LatestAnswer::Ticket ticket = m_loads.ask();
    const std::int64_t branch = branchId();
    // An unpaired terminal has no board to ask for; the cards already held stay and the error
    // explains why.
    if (branch <= 0) {
        m_loading = false;
        m_readError = notPairedError;
        publish();
        co_return;
    }
    // A quiet load leaves the loading flag alone, so the regular polls do not make the screen
    // flicker.
    if (!quiet) {
        m_loading = true;
        changed();
    }
    TavriloApi &api = m_registry->read(apiProvider);
    OfflineStore &store = m_registry->read(offlineStoreProvider);
    const ApiQuery byBranch{{u"branch_id"_s, QString::number(branch)}};

    // Everything the board is made of is asked for at once. The board goes up as soon as its
    // answer is in, laid over with this till's work as last read (read again now, and laid over
    // again should it have changed); the riders' cash fills in when its answer comes, and the
    // board is kept for a later read without the service after it is shown.
    auto reading = api.get(u"dispatch/board"_s, byBranch);
    auto settling = api.get(u"dispatch/settlements"_s, byBranch);
    // Noted just before localWork() starts reading. Comparing it with m_localWrites later shows
    // whether a write came after the read had begun.
    const std::uint64_t writesBefore = m_localWrites;
    auto overlaying = localWork(branch);

    std::vector<Json> rows;
    std::optional<QString> businessDate;
    int lateCount = 0;
    bool offline = false;
    std::optional<QDateTime> snapshotAt;
    std::optional<ApiFailure> boardFailure;
    try {
        Json answer = co_await reading;
        if (!self || !live()) co_return;
        businessDate = textOf(metaOf(answer), "business_date");
        // The board names the business day: past midnight it may be the next one.
        if (businessDate) m_registry->read(terminalProvider).noteBusinessDate(*businessDate);
        lateCount = lateOf(metaOf(answer));
        rows = dispatchRows(std::move(answer));
    } catch (const ApiFailure &failure) {
        // The failure is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the fallback below has to wait for the store.
        boardFailure.emplace(failure);
    }
    if (!self || !live()) co_return;

    // The service's refusal is not an outage, so no kept copy stands in for it. The cards already
    // on screen remain.
    if (boardFailure && !boardFailure->mayFallBackOffline()) {
        if (!m_loads.isNewerThanTaken(ticket)) co_return;
        m_loads.take(ticket);
        m_loading = false;
        // A failed poll stays silent while there are cards to look at; the error shows when the
        // user asked for the load or the board is empty.
        if (!quiet || m_orders.empty())
            m_readError = failureSentence(*boardFailure, unexpectedFailureSentence,
                                          {.doing = "reading the dispatch board"});
        publish();
        emit loaded();
        co_return;
    }
    if (boardFailure) {
        offline = true;
        auto looking = store.board(branch);
        const std::optional<BoardSnapshot> snapshot = co_await looking;
        if (!self || !live()) co_return;
        // Without a kept board `rows` stays empty and the board is made of this till's own work
        // alone. The missing time then also picks the other wording in offlineNotice().
        if (snapshot) {
            Json kept = bounded_json::parse(snapshot->payload.toUtf8());
            if (kept.is_array())
                for (Json &row : kept)
                    if (row.is_object()) rows.push_back(std::move(row));
            businessDate = snapshot->businessDate;
            snapshotAt = snapshot->fetchedAt.instant().toQDateTime().toLocalTime();
        }
    }

    // The work last read stands in unless this controller has written to it since.
    bool laidFresh = false;
    // With no cached work the board has to wait for the store: after a step, laying the old work
    // would put the card back where it was before the step.
    if (!m_localWork) {
        const DispatchLocalWork work = co_await overlaying;
        if (!self || !live()) co_return;
        // Cached only if nothing was written since the read began. Otherwise it serves this board
        // and the next load reads again.
        if (m_localWrites == writesBefore) m_localWork = work;
        laidFresh = true;
        // A later read has already put its board on screen.
        if (!m_loads.isNewerThanTaken(ticket)) co_return;
        m_orders = projectBoard(rows, work);
    } else {
        // A later read has already put its board on screen.
        if (!m_loads.isNewerThanTaken(ticket)) co_return;
        m_orders = projectBoard(rows, *m_localWork);
    }
    // No co_await stands between the age check above and this take, so no other load can slip in
    // while the state below is replaced.
    m_loads.take(ticket);
    m_offline = offline;
    m_snapshotAt = snapshotAt;
    if (businessDate) m_businessDate = businessDate;
    m_lateCount = lateCount;
    // A count has to reach the service, so counting is switched off while offline; the riders'
    // rows last read stay.
    if (offline) m_settleEnabled = false;
    m_loading = false;
    // Clears the reading error alone. m_error belongs to steps and counts, and a poll must not
    // wipe it before it has been read.
    m_readError.reset();
    publish();
    emit loaded();

    if (!offline) {
        try {
            // The request went out at the top with the others. It is awaited only now so that slow
            // settlements do not hold the board back.
            const Json settlements = co_await settling;
            if (!self || !live()) co_return;
            std::vector<RiderRun> runs;
            for (const Json &row : dispatchRows(settlements))
                runs.push_back(RiderRun::fromJson(row));
            auto reading = unansweredCounts(runs);
            std::map<std::int64_t, double> unanswered = co_await reading;
            if (!self || !live()) co_return;
            const Json &meta = metaOf(settlements);
            // Still the load on screen? If a later one has been taken meanwhile, that load fills
            // in its own cash. Runs and unanswered counts are replaced together, because
            // makeCashRows() reads them side by side.
            if (m_loads.isTaken(ticket)) {
                m_runs = std::move(runs);
                m_unanswered = std::move(unanswered);
                // Counting needs a literal true from the service; a missing or mistyped flag
                // switches it off.
                m_settleEnabled =
                    meta.contains("enabled") && meta["enabled"].is_boolean() && meta["enabled"].get<bool>();
                changed();
            }
        } catch (const ApiFailure &) {
            if (!self || !live()) co_return;
            if (m_loads.isTaken(ticket)) {
                // The cash rows already shown stay, but counting is off until a read of the
                // settlements succeeds.
                m_settleEnabled = false;
                changed();
            }
        }
        // Only the board on screen is kept: an older answer must not stand in for it later.
        if (m_loads.isTaken(ticket)) {
            Json kept = Json::array();
            // Copied and not moved, since the rows may be needed again at the end to lay fresher
            // work over them.
            for (const Json &row : rows)
                kept.push_back(row);
            auto remembering = store.rememberBoard(branch, businessDate, std::move(kept));
            co_await remembering;
            if (!self || !live()) co_return;
        }
    }

    // The board was already laid with the work read by this very load, so there is nothing to
    // compare.
    if (laidFresh) co_return;
    const DispatchLocalWork work = co_await overlaying;
    if (!self || !live()) co_return;
    // This read may lack what was written meanwhile, so it is neither cached nor laid.
    if (m_localWrites != writesBefore) co_return;
    // Work equal to what was laid needs no second projection, which spares the usual poll a
    // publish.
    const bool changed =
        !m_localWork || !(m_localWork->remembered == work.remembered && m_localWork->parked == work.parked &&
                          m_localWork->queued == work.queued);
    m_localWork = work;
    // Laid again only over the board on screen; a later read lays its own.
    if (!changed || !m_loads.isTaken(ticket)) co_return;
    m_orders = projectBoard(rows, work);
    publish();
}

// ---- steps ----------------------------------------------------------------------------------------

QCoro::Task<std::optional<Json>> DispatchScreenController::act(QString key, QString action,
                                                               std::optional<Rider> rider,
                                                               std::optional<Rider> reason) {
    QPointer self(this);
    const DeliveryOrder *found = cardOf(key);
    // nullopt tells the caller that the step was not taken. A filled map is the order as the
    // service answered. An empty map means the step was queued here or the answer carried no order
    // data.
    if (!live() || !found || m_busy.contains(key)) co_return std::nullopt;
    // Copied because the reload at the end replaces m_orders and would leave the pointer dangling.
    const DeliveryOrder card = *found;
    // A card that is not parked here needs a real order id, since the request path and the queued
    // event are both built on it.
    if (!isDispatchAction(action) || (!card.holdUuid && card.id <= 0)) {
        m_error = unknownStepError;
        publish();
        co_return std::nullopt;
    }
    // Marked before the first wait, so a second tap on the same card ends at the check above.
    m_busy.insert(key);
    m_error.reset();
    m_readError.reset();
    publish();

    // One key for the step from its first sending on: kept with it when its outcome is not known,
    // so that the service takes it once however often it goes.
    const QString stepKey = newUuid();
    // A card with queued steps has to queue the next one too. With an "assign" still waiting, an
    // "out" sent directly would reach the service ahead of it. A parked delivery has no order
    // there yet to act on.
    const bool goesLive = !m_offline && !card.holdUuid && card.queued == 0;
    if (goesLive) {
        Json body = Json::object();
        if (action == u"assign" && rider) body["rider_id"] = rider->id;
        if (action == u"failed" && reason) body["failed_reason_id"] = reason->id;
        body["client_uuid"] = stepKey.toStdString();
        std::optional<ApiFailure> failure;
        Json answer;
        try {
            auto posting =
                m_registry->read(apiProvider).post(*dispatchPath(card.id, action), std::move(body));
            answer = co_await posting;
        } catch (const ApiFailure &caught) {
            failure.emplace(caught);
        } catch (...) {
            // Without this the card would stay busy for good, as nothing after the throw would
            // clear the mark.
            if (self) {
                m_busy.erase(key);
                publish();
            }
            throw;
        }
        if (!self || !live()) co_return std::nullopt;
        if (!failure) {
            // The reload also clears the busy mark, once the board shows what the step did.
            auto reloading = reloadAfterStep(key);
            co_await reloading;
            const auto data = answer.is_object() ? answer.find("data") : answer.end();
            co_return data != answer.end() && data->is_object() ? *data : Json::object();
        }
        // A refusal is final and is shown. A failure that permits falling back goes on to the
        // queue below with the same stepKey, because the service may have taken the step without
        // its answer arriving.
        if (!failure->mayFallBackOffline()) {
            m_busy.erase(key);
            m_error =
                failureSentence(*failure, unexpectedFailureSentence, {.doing = "sending a dispatch step"});
            publish();
            co_return std::nullopt;
        }
    }

    try {
        const UtcTime now = m_registry->read(trustedClockProvider).now();
        // The event names either the hold's uuid or the order id, not both. Rider and reason names
        // go along so that laidOver() can show them while the step waits.
        auto queueing = m_registry->read(offlineStoreProvider)
                            .queueDispatchEvent(action, branchId(), card.holdUuid, now,
                                                card.holdUuid ? std::nullopt : std::optional(card.id),
                                                reason ? std::optional(reason->id) : std::nullopt,
                                                reason ? std::optional(reason->name) : std::nullopt,
                                                rider ? std::optional(rider->id) : std::nullopt,
                                                rider ? std::optional(rider->name) : std::nullopt, stepKey);
        co_await queueing;
    } catch (...) {
        if (self) {
            m_busy.erase(key);
            publish();
        }
        throw;
    }
    if (!self || !live()) co_return std::nullopt;
    // Has to come before the reload, which would otherwise lay the cached work without this step.
    localWorkWritten();
    m_registry->read(outboxProvider).startSync();
    auto reloading = reloadAfterStep(key);
    co_await reloading;
    co_return Json::object();
}

// The board as the step left it is read before the step ends, so what follows the step (a
// message of "Delivered", the till's copy dropped) comes after that read, not under it.
QCoro::Task<> DispatchScreenController::reloadAfterStep(QString key) {
    QPointer self(this);
    try {
        auto loading = runLoad(true);
        co_await loading;
    } catch (...) {
        if (self) {
            m_busy.erase(key);
            publish();
        }
        throw;
    }
    if (!self) co_return;
    // Cleared after the board has been read, so no step is offered on the card's old status.
    m_busy.erase(key);
    publish();
}

// The end of the line for exceptions from act(), since the buttons do not wait for a result.
// Refusals do not come this way: act() has already put them into m_error.
QCoro::Task<> DispatchScreenController::runStep(QString key, QString action, std::optional<Rider> rider,
                                                std::optional<Rider> reason) {
    try {
        auto stepping = act(std::move(key), std::move(action), std::move(rider), std::move(reason));
        co_await stepping;
    } catch (const std::exception &failure) {
        qCWarning(lcDispatch) << "a dispatch step could not be kept:" << failure.what();
    }
}

void DispatchScreenController::assign(const QString &key, const QString &riderId) {
    // An id that is not in the current list does nothing. The rider is copied into the coroutine,
    // so a new pick list arriving meanwhile does no harm.
    if (const Rider *rider = findRider(m_riders, riderId)) runStep(key, u"assign"_s, *rider, std::nullopt);
}

void DispatchScreenController::unassign(const QString &key) { runStep(key, u"unassign"_s, {}, {}); }

void DispatchScreenController::sendOut(const QString &key) { runStep(key, u"out"_s, {}, {}); }

void DispatchScreenController::fail(const QString &key, const QString &reasonId) {
    if (const std::optional<std::int64_t> id = json_values::wholeId(reasonId)) runFail(key, *id);
}

QCoro::Task<> DispatchScreenController::runFail(QString key, std::int64_t reasonId) {
    QPointer self(this);
    const Rider *reason = findRider(m_reasons, reasonId);
    const DeliveryOrder *found = cardOf(key);
    if (!reason || !found) co_return;
    // Taken before the step, because the reload inside act() may change the card or remove it from
    // the board.
    const DeliveryOrder card = *found;
    try {
        auto stepping = act(key, u"failed"_s, std::nullopt, *reason);
        const std::optional<Json> result = co_await stepping;
        // Goes on only when the result is an empty map; a filled one means the service answered
        // with the order, and a missing one that no step was taken.
        if (!self || !live() || !result || !result->empty()) co_return;
        // The order is voided: the till's own copy of it goes too.
        OfflineStore &store = m_registry->read(offlineStoreProvider);
        // A parked delivery is closed by its hold's uuid, a remembered service order is forgotten
        // by its id. Either changes what localWork() reads, hence the call after it.
        if (card.holdUuid) {
            auto closing = store.closeHold(*card.holdUuid);
            co_await closing;
        } else {
            auto forgetting = store.forgetServerHold(card.id);
            co_await forgetting;
        }
        if (self) localWorkWritten();
    } catch (const std::exception &failure) {
        qCWarning(lcDispatch) << "a failed delivery could not be kept:" << failure.what();
    }
}

void DispatchScreenController::deliver(const QString &key) { runDeliver(key); }

QCoro::Task<> DispatchScreenController::runDeliver(QString key) {
    QPointer self(this);
    const DeliveryOrder *found = cardOf(key);
    if (!found) co_return;
    const DeliveryOrder card = *found;
    std::optional<Json> result;
    try {
        auto stepping = act(key, u"delivered"_s);
        result = co_await stepping;
    } catch (const std::exception &failure) {
        qCWarning(lcDispatch) << "a delivered step could not be kept:" << failure.what();
        co_return;
    }
    // No result means the step was refused or the card was busy, so no money is asked for.
    if (!self || !live() || !result) co_return;
    const Cart &cart = m_registry->read(cartProvider).cart();
    // A cart with items that belongs to no stored order or parked hold would be lost when the
    // delivery is loaded, so the user is asked first. A cart recalled from either is replaced
    // without a question.
    if (!cart.isEmpty() && !cart.orderId && !cart.parkedUuid) {
        // Card and result wait here under the key until takeMoney() picks them up. By then the
        // delivery is already marked; just the payment is open.
        m_awaitingMoney[key] = {card, *result};
        emit deliverAsked(key, QString::number(cart.itemCount()) +
                                   u" item(s) in the cart have not been paid for. Taking the money for "_s +
                                   card.orderNo + u" replaces them."_s);
        co_return;
    }
    auto taking = takeMoneyFor(card, *result);
    co_await taking;
}

void DispatchScreenController::takeMoney(const QString &key) {
    const auto found = m_awaitingMoney.find(key);
    if (found == m_awaitingMoney.end() || !live()) return;
    // Moved out before the erase destroys the entry. As the entry is gone before the payment
    // begins, a second confirmation finds nothing and opens no second sheet.
    auto [card, result] = std::move(found->second);
    m_awaitingMoney.erase(found);
    takeMoneyFor(std::move(card), std::move(result));
}

QCoro::Task<> DispatchScreenController::takeMoneyFor(DeliveryOrder order, Json delivered) {
    QPointer self(this);
    CartController &cart = m_registry->read(cartProvider);
    const std::shared_ptr<const Menu> menu = m_registry->read(menuProvider).value();
    // A parked delivery is loaded from its own payload along with its uuid. A service order comes
    // from the answer to the step, or from the board's row when the step was queued and the result
    // is empty.
    const RecallCounts counts = order.holdUuid
                                    ? cart.loadParked(order.sourceMap, menu, *order.holdUuid)
                                    : cart.loadHeld(delivered.empty() ? order.sourceMap : delivered, menu);
    // The delivered step is not taken back when no item can be recalled; just the payment cannot
    // go on.
    if (counts.loaded == 0) {
        m_error = u"Nothing on "_s + order.orderNo +
                  u" is on this menu any more, so it cannot be settled here. It is still marked delivered."_s;
        publish();
        co_return;
    }
    if (counts.leftOut > 0)
        say(QString::number(counts.leftOut) +
                u" item(s) are no longer on the menu and could not be recalled. Check the bill before taking "
                u"payment."_s,
            static_cast<int>(NoticeTone::warning));
    const PaySheetOpener open = m_registry->read(paySheetOpenerProvider);
    // The opener is a callable that may be unset; the cart then stays loaded without a sheet.
    if (!open) co_return;
    auto paying = open(m_dialogHost, menu, m_registry->read(cashierNameProvider));
    co_await paying;
    // The sale may have closed the delivery parked here.
    if (self) localWorkWritten();
    if (self && live()) reloadQuietly();
}

void DispatchScreenController::sendAgain(const QString &key) {
    const DeliveryOrder *card = cardOf(key);
    // Needs a refused step on the card, which laidOver() marks by setting failedEventId. While
    // another step runs on the card the call is ignored.
    if (!live() || !card || !card->failedEventId || m_busy.contains(key)) return;
    runSendAgain(*card->failedEventId, false);
}

void DispatchScreenController::dropRefused(const QString &key) {
    const DeliveryOrder *card = cardOf(key);
    if (!live() || !card || !card->failedEventId || m_busy.contains(key)) return;
    runSendAgain(*card->failedEventId, true);
}

QCoro::Task<> DispatchScreenController::runSendAgain(std::int64_t eventId, bool dropping) {
    QPointer self(this);
    try {
        OfflineStore &store = m_registry->read(offlineStoreProvider);
        // Acts on the one event whose error the card shows; other steps queued for the card are
        // left as they are. When the store fails, nothing is synced or reloaded.
        auto settling = dropping ? store.dropDispatchEvent(eventId) : store.retryDispatchEvent(eventId);
        co_await settling;
        if (self) localWorkWritten();
    } catch (const std::exception &failure) {
        qCWarning(lcDispatch) << "a refused step could not be put back or dropped:" << failure.what();
        co_return;
    }
    if (!self || !live()) co_return;
    m_registry->read(outboxProvider).startSync();
    reloadQuietly();
}

// ---- riders' cash ---------------------------------------------------------------------------------

void DispatchScreenController::settle(const QString &riderId, double counted, const QString &notes) {
    const std::optional<std::int64_t> rider = json_values::wholeId(riderId);
    // A bad rider id or a figure that is negative or no amount is dropped without a message. Zero
    // is a valid count.
    if (rider && live() && Money::isAmount(counted) && counted >= 0) runSettle(*rider, counted, notes);
}

QCoro::Task<> DispatchScreenController::runSettle(std::int64_t riderId, double counted, QString notes) {
    QPointer self(this);
    // From here the work goes through the guard's registry and not through the controller. If the
    // screen closes while the count is on its way, its outcome is still settled in the store;
    // `self` is needed just for the controller's own members.
    const GenerationGuard generation(*m_registry);
    m_error.reset();
    m_readError.reset();
    publish();
    const QString trimmed = notes.trimmed();
    const Json body{{"branch_id", branchId()},
                    {"rider_id", riderId},
                    {"declared_cash", counted},
                    {"notes", trimmed.isEmpty() ? Json() : Json(trimmed.toStdString())}};
    // The same count sent again after an answer that never came goes as it went at first, under
    // the key of its first attempt, so the service records it once; another figure is a count of
    // its own. The count is kept on the till before it goes, and stays there, restarts included,
    // until its outcome is known.
    const QString what = countOutcomeKey(riderId);
    std::optional<UnknownOutcomes::Write> previous;
    UnknownOutcomes::Write write;
    // Sent again under the key of a count whose outcome is not known.
    bool resent = false;
    std::exception_ptr failed;
    try {
        auto finding = generation.registry().read(unknownOutcomesProvider).find(what);
        previous = co_await finding;
        if (!generation) co_return;
        // Branch and figure make a count the same; the notes are not compared. 1500 counted again
        // after a lost answer goes out with its first key and first notes, while 1450 gets a new
        // key.
        const bool sameCount = previous &&
                               json_values::at(previous->body, "branch_id") == body["branch_id"] &&
                               json_values::at(previous->body, "declared_cash") == body["declared_cash"];
        write = sameCount ? *previous : UnknownOutcomes::Write{.clientUuid = newUuid(), .body = body};
        resent = sameCount;
        // Kept before it is sent, so a crash or a lost answer in between leaves a trace. If
        // keeping fails, the exception lands in `failed` and nothing is sent.
        auto keeping = generation.registry().read(unknownOutcomesProvider).keep(what, write);
        co_await keeping;
    } catch (...) {
        failed = std::current_exception();
    }
    if (!generation) co_return;
    if (!failed) {
        // The key is added to a copy, so write.body stays as kept and can still be compared with
        // later counts.
        Json sent = write.body;
        sent["client_uuid"] = write.clientUuid.toStdString();
        try {
            auto posting = generation.registry()
                               .read(apiProvider)
                               .postRecord(u"dispatch/settlements"_s, std::move(sent));
            co_await posting;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!generation) co_return;
        // `left` is what should remain in the store. With an unknown outcome that is the count
        // just sent, which is already there.
        std::optional<UnknownOutcomes::Write> left = write;
        // The outcome is known here. A success forgets the entry. Say 1500 was unanswered and a
        // new count of 1450 is refused: 1500 is put back, since its own outcome is still open. A
        // refused resend of 1500 itself is forgotten.
        if (!posted_record::keyOutcomeUnknown(failed, resent)) {
            // A refused count of another figure leaves the count before it as it was.
            left = failed && previous && *previous != write ? previous : std::nullopt;
            try {
                UnknownOutcomes &outcomes = generation.registry().read(unknownOutcomesProvider);
                auto settling = left ? outcomes.keep(what, *left) : outcomes.forget(what);
                co_await settling;
            } catch (const std::exception &error) {
                qCWarning(lcDispatch)
                    << "a rider's count whose outcome is known is still kept:" << error.what();
            }
            if (!generation) co_return;
        }
        // Brings the figures on screen in line with the store, so the settle sheet opens with the
        // open count, or without one.
        if (self && left)
            m_unanswered[riderId] = json_values::money(json_values::at(left->body, "declared_cash"));
        else if (self)
            m_unanswered.erase(riderId);
    }
    if (!self || !live()) co_return;
    // After a failure the board is not reloaded; publish() rebuilds the cash rows so that the
    // unanswered figure shows next to the message.
    if (failed) {
        m_error =
            failureSentence(failed, unexpectedFailureSentence,
                            {.doing = "counting a rider's cash in", .unknownOutcome = unknownCountMessage});
        publish();
        co_return;
    }
    reloadQuietly();
}

// Looks up the kept count for each rider in the list. It takes the list by value because the
// coroutine waits between lookups while the caller's data may change.
QCoro::Task<std::map<std::int64_t, double>>
DispatchScreenController::unansweredCounts(std::vector<RiderRun> runs) {
    QPointer self(this);
    std::map<std::int64_t, double> unanswered;
    try {
        for (const RiderRun &run : runs) {
            auto finding = m_registry->read(unknownOutcomesProvider).find(countOutcomeKey(run.riderId));
            const std::optional<UnknownOutcomes::Write> pending = co_await finding;
            // The map may be incomplete when the controller or registry has gone; runLoad() tests
            // both again before it uses the result.
            if (!self || !live()) co_return unanswered;
            if (pending)
                if (const auto declared =
                        json_values::moneyGiven(json_values::at(pending->body, "declared_cash")))
                    unanswered[run.riderId] = *declared;
        }
    } catch (const std::exception &error) {
        // A failing store does not cost the riders their cash rows: the counts found so far are
        // used and the rest count as absent.
        qCWarning(lcDispatch) << "the riders' counts kept on this till could not be read:" << error.what();
    }
    co_return unanswered;
}

QString DispatchScreenController::countOutcomeKey(std::int64_t riderId) {
    return UnknownOutcomes::riderCount(riderId);
}

std::optional<double> DispatchScreenController::unansweredCount(std::int64_t riderId) const {
    const auto found = m_unanswered.find(riderId);
    // nullopt and not 0, because an unanswered count of 0 is a real count that must be offered
    // again.
    if (found == m_unanswered.end()) return std::nullopt;
    return found->second;
}
