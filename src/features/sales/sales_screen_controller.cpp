/*
 * Holds what the sales screen has picked and read in m_picture, and turns it into lanes through
 * refresh(), which changes to the till, drawer, order types, menu or cashier also run. A load
 * reads the day's list and the drawer's list side by side, then the outbox's waiting sales and the
 * drawer's figures. Since the cashier can pick again while reads run, each takes a ticket from
 * m_dayReads or m_shiftPicks, and a late answer is dropped. After a suspension the coroutines
 * check that the controller, and where they need it the registry, still exist before touching
 * members.
 */
#include "features/sales/sales_screen_controller.h"

#include "core/app_state.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "domain/order_settings.h"
#include "domain/terminal_notifier.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "features/sales/order_route.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/shift_service.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcSalesScreen, "tavrilo.sales.screen")

namespace {

QString clockOf(UtcTime time) { return salesClockText(LocalTime::fromUtc(time).toQDateTime()); }

} // namespace

// Without a usable registry m_registry stays unset and nothing is followed. live() then answers
// false, and the getters fall back to empty values.
SalesScreenController::SalesScreenController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    follow();
}

SalesScreenController::SalesScreenController(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(&registry) {
    follow();
}

// Needs m_registry set. The providers are read into members first, because the signals and the
// cashier listener below lead to refresh(), which uses them.
void SalesScreenController::follow() {
    Registry &registry = *m_registry;
    m_store = &registry.read(offlineStoreProvider);
    m_terminal = &registry.read(terminalProvider);
    m_shift = &registry.read(currentShiftProvider);
    m_menu = &registry.read(menuProvider);
    // The board follows the drawer, the till's record, the shop's order types and the menu.
    m_drawer = m_shift->state();
    connect(m_shift, &CurrentShift::stateChanged, this, &SalesScreenController::drawerChanged);
    connect(m_terminal, &TerminalNotifier::stateChanged, this, &SalesScreenController::refresh);
    connect(m_menu, &MenuHolder::changed, this, &SalesScreenController::menuChanged);
    connect(&registry.read(orderTypesProvider), &DerivedValueBase::changed, this,
            &SalesScreenController::refresh);
    registry.listen(
        cashierNameProvider, this,
        [this](const std::optional<QString> &name) {
            m_cashier = name;
            refresh();
        },
        ListenNow::Yes);
}

// Guards use of the cached provider pointers, which belong to the registry; check it again after
// every co_await.
bool SalesScreenController::live() const { return m_registry && !m_registry->isTornDown(); }

std::optional<std::int64_t> SalesScreenController::terminalId() const {
    if (!live() || !m_terminal->terminal()) return std::nullopt;
    return m_terminal->terminal()->id;
}

std::optional<QString> SalesScreenController::businessDate() const {
    if (!live() || !m_terminal->terminal()) return std::nullopt;
    return m_terminal->terminal()->businessDate;
}

// Empty when no drawer is open, and also while the open drawer has no service id yet.
std::optional<std::int64_t> SalesScreenController::currentShiftId() const {
    if (!live() || !m_shift->state()) return std::nullopt;
    return m_shift->state()->serverId;
}

// ---- what the screen shows ------------------------------------------------------------------------

void SalesScreenController::refresh() {
    // Builds the lanes only when every waiting card they would show has been made. Otherwise the
    // missing cards are read first and the lanes already on screen stay as they are; the read ends
    // in another refresh(), which looks again.
    if (live()) {
        std::shared_ptr<const Menu> menu = m_menu->value();
        const SalesPlace place{.businessDate = businessDate(),
                               .currentShiftId = currentShiftId(),
                               .enabledTypes = m_registry->read(orderTypesProvider).value().enabled,
                               .menu = menu.get()};
        if (std::vector<std::int64_t> missing = salesWaitingCardsMissing(m_picture, place);
            !missing.empty()) {
            // One card read runs at a time. Ids missing while it runs are found again by the
            // refresh() that follows it.
            if (!m_readingCards) readWaitingCards(std::move(missing));
        } else {
            const std::vector<SalesLane> lanes = salesLanesOf(m_picture, place);
            m_boardShown =
                std::ranges::any_of(lanes, [](const SalesLane &lane) { return !lane.cards.empty(); });
            m_lanes.show(lanes);
        }
    }
    // Sent even when the lanes were not rebuilt, since other properties may have changed.
    emit stateChanged();
}

// Waiting cards name their products from the menu, so they are thrown away and made anew. The
// higher generation makes a read already under way discard its rows too.
void SalesScreenController::menuChanged() {
    ++m_cardsGeneration;
    m_picture.waitingCards.clear();
    refresh();
}

// Reads the rows of the given waiting sales whole and makes their cards. It starts and ends within
// refresh(): called for the missing ids, it calls back once the cards are in.
QCoro::Task<> SalesScreenController::readWaitingCards(std::vector<std::int64_t> ids) {
    QPointer self(this);
    const int generation = m_cardsGeneration;
    m_readingCards = true;
    std::vector<OutboxOrder> rows;
    try {
        auto reading = m_store->heldSales(ids);
        rows = co_await reading;
    } catch (const std::exception &error) {
        qCWarning(lcSalesScreen) << "the waiting sales' cards could not be read:" << error.what();
    }
    if (!self || !live()) co_return;
    m_readingCards = false;
    // The cards were cleared while the rows were being read, so these rows may be out of date.
    // refresh() works out afresh what is missing and starts a new read if needed.
    if (generation != m_cardsGeneration) {
        refresh();
        co_return;
    }
    // Taken after the wait, so the cards use the menu as it is now.
    const std::shared_ptr<const Menu> menu = m_menu->value();
    std::set<std::int64_t> read;
    for (const OutboxOrder &row : rows) {
        m_picture.waitingCards[row.id] = salesWaitingCard(row, menu.get());
        // Ids noted here keep their rows; the asked ids not noted are dropped below. Without that,
        // refresh() would find them missing again and ask for them without end.
        read.insert(row.id);
    }
    // A sale that is no longer kept, or could not be read, leaves the board rather than wait.
    std::erase_if(m_picture.waiting, [&](const OutboxOrder &row) {
        return std::ranges::find(ids, row.id) != ids.end() && !read.contains(row.id);
    });
    refresh();
}

void SalesScreenController::drawerChanged() {
    const std::optional<LocalShift> &now = m_shift->state();
    // The open drawer's figures are worked out from its record: a float changed on the close sheet
    // changes "Cash in the drawer" at once.
    const bool refigure = now && m_drawer && now->clientUuid == m_drawer->clientUuid && *now != *m_drawer &&
                          now->serverId && m_picture.pickedShiftId == now->serverId;
    // Must come after the comparison above, which needs the drawer as it was before.
    m_drawer = now;
    refresh();
    if (refigure) reloadFigures();
}

// The day's sales are lent by pointer for the length of the call, and are null until a list has
// been read.
std::vector<SalesShift> SalesScreenController::shifts() const {
    return salesShiftsOf({.daySales = m_picture.daySales ? &*m_picture.daySales : nullptr,
                          .current = live() ? m_shift->state() : std::nullopt,
                          .pickedDay = m_picture.pickedDay,
                          .businessDate = businessDate()});
}

// The note is for the whole day only: a picked drawer or figures on screen silence it.
QString SalesScreenController::wholeDayNote() const {
    return m_figures || m_picture.pickedShiftId ? QString() : salesWholeDayNote(shifts());
}

QString SalesScreenController::shiftLabel() const {
    return salesShiftLabel(shifts(), m_picture.pickedShiftId);
}

QVariantList SalesScreenController::shiftChoices() const {
    QVariantList rows;
    for (const SalesShift &shift : shifts())
        rows.append(
            QVariantMap{{QStringLiteral("id"), json_values::idText(shift.serverId)},
                        {QStringLiteral("wholeDay"), false},
                        {QStringLiteral("title"), shift.title()},
                        {QStringLiteral("subtitle"), shift.openNow ? QStringLiteral("Open now") : QString()},
                        {QStringLiteral("openNow"), shift.openNow},
                        {QStringLiteral("selected"), m_picture.pickedShiftId == shift.serverId}});
    // The whole day has the id -1, which pickShift() turns back into no drawer picked.
    rows.append(QVariantMap{{QStringLiteral("id"), json_values::idText(-1)},
                            {QStringLiteral("wholeDay"), true},
                            {QStringLiteral("title"), QStringLiteral("Whole day — every shift")},
                            {QStringLiteral("subtitle"), QString()},
                            {QStringLiteral("openNow"), false},
                            {QStringLiteral("selected"), !m_picture.pickedShiftId}});
    return rows;
}

SalesDateBounds SalesScreenController::dateBounds() const {
    return salesDateBounds(businessDate(), m_picture.pickedDay, QDate::currentDate());
}

// Both ends of the range count as offered; text that is no date is refused.
bool SalesScreenController::offersDay(const QString &day) const {
    const QDate date = salesDateOf(day);
    const SalesDateBounds bounds = dateBounds();
    return date.isValid() && date >= bounds.earliest && date <= bounds.latest;
}

QString SalesScreenController::tillName() const {
    return live() && m_terminal->terminal() ? m_terminal->terminal()->name : QString();
}

// With drawer 7 picked, it counts as closed when drawer 9 is open and also when none is, because
// an empty optional differs from 7. With no drawer picked the answer is false.
bool SalesScreenController::pickedDrawerClosed() const {
    return live() && m_picture.pickedShiftId && m_picture.pickedShiftId != currentShiftId();
}

// Asks for more than an open drawer: while a closed one is picked this is false, so the screen
// describes the picked one.
bool SalesScreenController::drawerOpen() const {
    return live() && m_shift->state().has_value() && !pickedDrawerClosed();
}

QString SalesScreenController::drawerText() const {
    // A drawer picked other than the open one is closed: the line speaks of it, beside its figures.
    if (pickedDrawerClosed()) {
        // The closing time comes from the figures, so until they arrive the text is "Drawer
        // closed" without a time.
        const QString clock = m_figures ? salesClockOf(json_values::at(*m_figures, "closed_at")) : QString();
        return clock.isEmpty() ? QStringLiteral("Drawer closed")
                               : QStringLiteral("Drawer closed at ") + clock;
    }
    if (!drawerOpen()) return QStringLiteral("No drawer open");
    const StoredDateTime &openedAt = m_shift->state()->openedAt;
    // The local time stored with the opening is preferred; without one the instant is converted to
    // this machine's zone.
    const LocalTime local = openedAt.local().value_or(LocalTime::fromUtc(openedAt.instant()));
    return QStringLiteral("Drawer open since ") + salesClockText(local.toQDateTime());
}

// Follows the list actually shown: it is empty when that list came from the service.
QString SalesScreenController::copyNotice() const {
    const SalesShown shown = salesShownOf(m_picture);
    if (!shown.copiedAt) return {};
    return QStringLiteral("No connection — this is the list as this till last read it, at ") +
           clockOf(*shown.copiedAt) +
           QStringLiteral(". Sales rung since then are on the board marked \"Waiting to sync\".");
}

QVariantList SalesScreenController::figures() const {
    QVariantList cells;
    if (!m_figures) return cells;
    for (const SalesFigure &cell : salesFiguresOf(*m_figures, currencySymbol()))
        cells.append(QVariantMap{{QStringLiteral("label"), cell.label},
                                 {QStringLiteral("hasAmount"), cell.amount.has_value()},
                                 {QStringLiteral("amount"), cell.amount.value_or(0)},
                                 {QStringLiteral("tone"), cell.tone},
                                 {QStringLiteral("lines"), cell.lines}});
    return cells;
}

QString SalesScreenController::figuresCopyNote() const {
    if (!m_figures || !m_figuresCopiedAt) return {};
    return QStringLiteral("As the server last said, at ") + clockOf(*m_figuresCopiedAt) + u'.';
}

// Without a picked day the text cannot name one, so it explains the screen instead.
QString SalesScreenController::emptyText() const {
    if (!m_picture.pickedDay)
        return QStringLiteral(
            "Sales taken on this till show up here, so a lost receipt can be printed again.");
    return QStringLiteral("Nothing was sold on this till on ") + *m_picture.pickedDay +
           QStringLiteral(". Pick another day at the top.");
}

// "Rs" stands in until a menu is loaded.
QString SalesScreenController::currencySymbol() const {
    if (live())
        if (const std::shared_ptr<const Menu> menu = m_menu->value()) return menu->currencySymbol;
    return QStringLiteral("Rs");
}

// ---- reads ----------------------------------------------------------------------------------------

void SalesScreenController::start() {
    // Opens on the till's own business date and drawer. If the till's record is not there yet the
    // day stays empty, and the request goes without a date under the "latest" key.
    m_picture.pickedDay = businessDate();
    m_picture.pickedShiftId = currentShiftId();
    // Comes before load(), so that the reads it starts hold a current ticket and older ones do
    // not.
    m_shiftPicks.invalidate();
    load();
}

void SalesScreenController::load() {
    if (live()) runLoad();
}

// Runs one full load. A newer load makes this one stop after the lists, leaving the waiting sales
// and figures to the newer one.
QCoro::Task<> SalesScreenController::runLoad() {
    QPointer self(this);
    // Asking for this ticket makes any earlier day read out of date.
    const LatestAnswer::Ticket read = m_dayReads.ask();
    // A drawer picked while these run reads its own figures: read here too, they would go up twice.
    const LatestAnswer::Ticket pick = m_shiftPicks.current();
    m_reading = true;
    m_readProblem.reset();
    publish();
    // The drawer's list needs nothing of the day's list, so the two go side by side rather than
    // one hop after the other. A drawer picked meanwhile drops what this read for the one before.
    auto dayReading = loadDay(read);
    auto listing = readShiftList();
    // Both tasks are already running, so the order of these awaits does not put one request behind
    // the other.
    const bool latest = co_await dayReading;
    co_await listing;
    if (!self || !live() || !latest) co_return;
    // The figures go up beside the waiting sales: asked only after the board's rows, the service's
    // answer (or its failure) would wait for this thread to make the board's cards first.
    std::optional<QCoro::Task<>> figuring;
    // If the cashier picked another drawer during the reads, runShiftPick() is already fetching
    // its figures, and none are started here.
    if (m_shiftPicks.isLatest(pick)) figuring.emplace(reloadFigures());
    try {
        auto holding = loadWaiting();
        co_await holding;
    } catch (const std::exception &error) {
        qCWarning(lcSalesScreen) << "the outbox rows could not be read:" << error.what();
    }
    // Awaited last: the figures were started before the outbox read and have been running beside
    // it.
    if (figuring) co_await *figuring;
}

// Answers true when this was still the latest day read, also when the read failed and left a
// problem to show; false tells runLoad() to stop.
QCoro::Task<bool> SalesScreenController::loadDay(LatestAnswer::Ticket read) {
    QPointer self(this);
    try {
        auto reading = readSalesOrders(*m_registry, salesDayKey(terminalId(), m_picture.pickedDay),
                                       salesDayQuery(terminalId(), m_picture.pickedDay));
        SalesRead result = co_await reading;
        if (!self || !live() || !m_dayReads.isLatest(read)) co_return false;
        if (result.orders) {
            m_picture.daySales = std::move(result.orders);
            m_picture.dayCopiedAt = result.copyFrom;
        } else {
            // While the registry is live, a result without orders carries a failure, so it can be
            // dereferenced. One that may fall back to a copy gets here only when no copy could be
            // had, hence the no-connection sentence.
            m_readProblem = result.failure->mayFallBackOffline()
                                ? salesNoConnectionProblem
                                : failureSentence(*result.failure, salesUnreadableProblem,
                                                  {.doing = "reading the day's sales"});
        }
    } catch (...) {
        // A stale read must not put its error over the state of the newer one.
        if (!self || !live() || !m_dayReads.isLatest(read)) co_return false;
        m_readProblem = failureSentence(std::current_exception(), salesUnreadableProblem,
                                        {.doing = "reading the day's sales"});
    }
    // Cleared only by the latest read; an overtaken one returns earlier and leaves the busy mark
    // to its successor.
    m_reading = false;
    refresh();
    co_return true;
}

// Turns an error into a log line, so that a failed drawer list does not stop the day's load or the
// figures after it.
QCoro::Task<> SalesScreenController::readShiftList() {
    try {
        auto listing = loadShiftList();
        co_await listing;
    } catch (const std::exception &error) {
        qCWarning(lcSalesScreen) << "the drawer's sales could not be read:" << error.what();
    }
}

// Replaces the waiting sales with a new read of the outbox. It needs the copy times of both lists,
// so it runs after they have settled.
QCoro::Task<> SalesScreenController::loadWaiting() {
    QPointer self(this);
    // A sale that went up shows as waiting only on a copy of the list made before it went up: those
    // since the older copy shown are read, not every sale the till has sent.
    std::optional<UtcTime> since;
    // The older of the two copy times wins. With the day's copy from 10:00 and the drawer's from
    // 09:30, `since` is 09:30; if both lists came from the service it stays empty.
    for (const std::optional<UtcTime> &copied : {m_picture.dayCopiedAt, m_picture.shiftCopiedAt})
        if (copied && (!since || *copied < *since)) since = copied;
    auto holding = m_store->heldForSales(since ? std::optional(StoredDateTime(*since)) : std::nullopt);
    std::vector<OutboxOrder> rows = co_await holding;
    if (!self) co_return;
    m_picture.waiting = std::move(rows);
    // A sale may have gone up or been refused since its card was made.
    ++m_cardsGeneration;
    m_picture.waitingCards.clear();
    // Remembered for runShiftPick(), which reads again when a drawer's copy reaches further back
    // than this.
    m_waitingSince = since;
    refresh();
}

QCoro::Task<> SalesScreenController::loadShiftList() {
    QPointer self(this);
    const LatestAnswer::Ticket pick = m_shiftPicks.current();
    const std::optional<std::int64_t> drawer = m_picture.pickedShiftId;
    // The whole day needs no list of its own.
    if (!drawer) {
        m_picture.shiftSales.reset();
        m_picture.shiftCopiedAt.reset();
        refresh();
        co_return;
    }
    auto reading =
        readSalesOrders(*m_registry, salesShiftKey(*drawer), salesShiftQuery(terminalId(), *drawer));
    SalesRead result = co_await reading;
    // The answer counts only if no pick was made since and the same drawer is still picked;
    // otherwise it would show one drawer's sales under another.
    if (!self || !live() || !m_shiftPicks.isLatest(pick) || m_picture.pickedShiftId != drawer) co_return;
    if (result.orders) {
        std::vector<SalesJson> mine;
        // Orders of another drawer, or with no readable "shift_id", are dropped even though the
        // query named the drawer.
        for (SalesJson &order : *result.orders)
            if (salesIdOf(order.value("shift_id", SalesJson())) == drawer) mine.push_back(std::move(order));
        m_picture.shiftSales = std::move(mine);
    } else {
        // The day's list, filtered by drawer, stands in.
        m_picture.shiftSales.reset();
    }
    // Empty after a fresh answer and after a failure, so the time of an earlier copy does not
    // linger.
    m_picture.shiftCopiedAt = result.copyFrom;
    refresh();
}

// Fills m_figures for the picked drawer from one of two sources: the shift service for the open
// drawer, the service's declaration or its copy for the others. Errors pass on to reloadFigures().
QCoro::Task<> SalesScreenController::loadFigures() {
    QPointer self(this);
    const LatestAnswer::Ticket pick = m_shiftPicks.current();
    const std::optional<std::int64_t> drawer = m_picture.pickedShiftId;
    if (!drawer) {
        m_figures.reset();
        m_figuresCopiedAt.reset();
        publish();
        co_return;
    }
    SalesFigures figures;
    // The state is copied, because the till's drawer may change while the answer is awaited.
    if (const std::optional<LocalShift> current = m_shift->state(); current && current->serverId == drawer) {
        // The till works the figures out itself when the service cannot give them: never a copy.
        auto declaring = m_registry->read(shiftServiceProvider).liveDeclarationFor(*current);
        figures.figures = co_await declaring;
    } else {
        auto reading = readSalesDeclaration(*m_registry, *drawer);
        figures = co_await reading;
    }
    if (!self || !live() || !m_shiftPicks.isLatest(pick) || m_picture.pickedShiftId != drawer) co_return;
    m_figures = std::move(figures.figures);
    // Empty for the open drawer, which keeps figuresCopyNote() silent.
    m_figuresCopiedAt = figures.copiedAt;
    publish();
}

// Never throws: a drawer whose figures cannot be read shows none.
QCoro::Task<> SalesScreenController::reloadFigures() {
    try {
        auto figuring = loadFigures();
        co_await figuring;
    } catch (const std::exception &error) {
        qCWarning(lcSalesScreen) << "the drawer's figures could not be read:" << error.what();
    }
}

// Takes an id as shiftChoices() gives it. Text that is no whole number is ignored, "12" picks
// drawer 12, and "-1" picks the whole day.
void SalesScreenController::pickShift(const QString &shiftId) {
    const std::optional<std::int64_t> given = json_values::wholeId(shiftId);
    if (!live() || !given) return;
    const std::int64_t id = *given;
    m_picture.pickedShiftId = id < 0 ? std::nullopt : std::optional<std::int64_t>(id);
    // Reads still running for the previous drawer fail their ticket check from here on. The new
    // reads start below and take the new ticket.
    m_shiftPicks.invalidate();
    m_picture.shiftSales.reset();
    m_picture.shiftCopiedAt.reset();
    // The figures shown belong to the drawer picked before; they go until the new ones come.
    m_figures.reset();
    m_figuresCopiedAt.reset();
    // Shows the day's list for the new pick at once, before the drawer's own list arrives.
    refresh();
    runShiftPick();
}

// Reads what depends on the drawer: its list, then the waiting sales if needed, then the figures.
// If the waiting sales were read back to 10:00, a drawer copy from 09:30 calls for another read,
// while one from 10:15 is already covered.
QCoro::Task<> SalesScreenController::runShiftPick() {
    QPointer self(this);
    auto listing = readShiftList();
    co_await listing;
    if (!self) co_return;
    // The drawer's list may be a copy older than the sales read as waiting cover.
    if (const std::optional<UtcTime> copied = m_picture.shiftCopiedAt;
        copied && (!m_waitingSince || *copied < *m_waitingSince)) {
        try {
            auto holding = loadWaiting();
            co_await holding;
        } catch (const std::exception &error) {
            qCWarning(lcSalesScreen) << "the outbox rows could not be read:" << error.what();
        }
        if (!self) co_return;
    }
    auto figuring = reloadFigures();
    co_await figuring;
}

// Days outside the offered range are ignored. What belonged to the old drawer is cleared before
// load(), so it does not stand beside the new day.
void SalesScreenController::pickDay(const QString &day) {
    if (!live() || !offersDay(day)) return;
    m_picture.pickedDay = day;
    // The till's current drawer belongs to the business date; another day starts as the whole day.
    m_picture.pickedShiftId = day == businessDate() ? currentShiftId() : std::nullopt;
    m_shiftPicks.invalidate();
    m_picture.shiftSales.reset();
    m_picture.shiftCopiedAt.reset();
    m_figures.reset();
    m_figuresCopiedAt.reset();
    load();
}

// ---- reprint ----------------------------------------------------------------------------------------

void SalesScreenController::reprint(const QString &orderText) {
    const std::optional<std::int64_t> orderId = json_values::wholeId(orderText);
    // A second tap on a sale still printing is ignored, so it does not print twice.
    if (!orderId || !live() || m_picture.printing.contains(*orderId)) return;
    runReprint(*orderId);
}

// Marks the sale as printing for as long as the job runs, and leaves the outcome in
// m_printSentence. Different sales can print at once, each with its own mark in the set.
QCoro::Task<> SalesScreenController::runReprint(std::int64_t orderId) {
    QPointer self(this);
    m_picture.printing.insert(orderId);
    m_printSentence.reset();
    refresh();
    // Stays empty when an exception ends the attempt; that case goes to the log only.
    std::optional<QString> sentence;
    try {
        // The print service is rebuilt from the printer list, so take it only once the list is fresh.
        auto loading = m_registry->read(localPrintersProvider).load();
        co_await loading;
        if (!self || !live()) co_return;
        // Held as a shared pointer, so the service outlives this print even if the provider
        // replaces it meanwhile.
        const std::shared_ptr<PrintService> service = m_registry->read(printServiceProvider).service();
        auto printing = service->printOrder(orderId, ReceiptCopy::again);
        const PrintOutcome outcome = co_await printing;
        sentence = outcome.sentence();
    } catch (const std::exception &error) {
        qCWarning(lcSalesScreen) << "the receipt of order" << orderId
                                 << "could not be printed again:" << error.what();
    }
    if (!self) co_return;
    // Only this sale's mark goes: another print still running keeps its spinner.
    m_picture.printing.erase(orderId);
    m_printSentence = sentence;
    refresh();
}

// The lane's key stays in the set when another day or drawer is picked, so the lane remains
// opened.
void SalesScreenController::openLane(const QString &key) {
    m_picture.openLanes.insert(key);
    refresh();
}

// Looks the card up among the rows on screen. An unknown lane, a card that has since gone, or a
// waiting or "more" card opens nothing.
void SalesScreenController::openSale(QQuickItem *context, const QString &laneKey, const QString &cardKey) {
    const SalesCardsModel *cards = m_lanes.cardsOf(laneKey);
    if (!cards || !live()) return;
    for (const SalesCard &card : cards->rows())
        if (card.key == cardKey && card.kind == SalesCard::Kind::sale) {
            // The order is copied into the coroutine, so the rows may change while its page is
            // open.
            auto showing = showSale(context, card.order);
            return;
        }
}

QCoro::Task<> SalesScreenController::showSale(QQuickItem *context, SalesJson order) {
    QPointer self(this);
    auto showing = openOrder(context, std::move(order), currencySymbol());
    // Completes when the order's page is done, which may be after this screen has gone; that is
    // why `self` is checked before loading again.
    const bool changed = co_await showing;
    // A return or a change of payment moves the day's figures and the drawer's cash.
    if (changed && self && live()) load();
}
