/*
 * Reads the kitchen tickets of one order from the service, turns them into rows for a sheet, and
 * reprints a single ticket or the whole set. Loading fills the ticket list, reprinting fills the
 * busy set and the result map; rows() combines the three, and stateChanged tells the view to read
 * them again. A reprint posts to the service, passes the job it answers with to the print service,
 * and keeps the outcome as a sentence. The work runs in coroutines that can outlast the list, so
 * they check that it still exists before touching its members after a wait.
 */
#include "features/sales/kitchen_ticket_list.h"

#include "core/api_failure.h"
#include "core/app_state.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/money.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "features/sales/order_fields.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include <cmath>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcKitchenReprint, "tavrilo.sales.kitchenreprint")

using Json = nlohmann::ordered_json;
namespace of = order_fields;

QString trimmedText(const Json &map, const char *key) { return of::text(of::at(map, key)).trimmed(); }

} // namespace

bool hasKitchenPrinter(const QList<LocalPrinter> &printers) {
    return std::ranges::any_of(printers, [](const LocalPrinter &printer) {
        // The role alone is not enough: a kitchen printer whose setup is incomplete does not
        // count.
        return printer.role == PrinterRole::kitchen && printer.isComplete();
    });
}

std::unique_ptr<DerivedValue<bool>> buildTillHasKitchenPrinter(Registry &registry) {
    LocalPrinters &printers = registry.read(localPrintersProvider);
    auto value =
        std::make_unique<DerivedValue<bool>>([&printers] { return hasKitchenPrinter(printers.printers()); });
    // Without this the value would keep its first answer when a printer is added or removed. The
    // lambda holds a reference, so the printer list must outlive the value.
    value->follow(&printers, &LocalPrinters::printersChanged);
    return value;
}

QString kitchenQuantityText(const Json &value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        number = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        // Text that is not wholly a number, such as "2 pcs" or "", gives no quantity rather than
        // 0.
        if (!ok) return {};
    } else {
        return {};
    }
    if (!std::isfinite(number)) return {};
    return Money::trim(number);
}

QString kitchenTicketHeading(const Json &ticket) {
    QString heading = trimmedText(ticket, "department");
    if (heading.isEmpty()) heading = QStringLiteral("Whole order");
    if (const QString kind = trimmedText(ticket, "kind_label"); !kind.isEmpty())
        heading += QStringLiteral(" · ") + kind;
    return heading;
}

QString kitchenTicketLines(const Json &ticket) {
    QStringList lines;
    for (const Json &line : of::maps(of::at(ticket, "lines"))) {
        // Trimming comes after the parts are joined: with no quantity the text is " × Fries", and
        // the leading blank has to go.
        const QString text = (kitchenQuantityText(of::at(line, "quantity")) + QStringLiteral(" × ") +
                              of::text(of::at(line, "name")))
                                 .trimmed();
        lines.append(text);
    }
    const QString joined = lines.join(QStringLiteral(", "));
    return joined.trimmed().isEmpty() ? QString() : joined;
}

// ---- the list ---------------------------------------------------------------------------------------

KitchenTicketList::KitchenTicketList(Registry &registry, std::int64_t orderId, QString emptyText,
                                     QObject *parent)
    : QObject(parent), m_registry(&registry), m_orderId(orderId), m_emptyText(std::move(emptyText)) {
    // The task is not kept: a QCoro task starts running at once and goes on after its handle is
    // dropped. The constructor therefore returns while loading() is usually still true.
    load();
}

// Both checks are needed: the pointer clears itself once the registry is destroyed, while a
// registry being torn down still exists but must no longer be read.
bool KitchenTicketList::live() const { return m_registry && !m_registry->isTornDown(); }

QCoro::Task<> KitchenTicketList::load() {
    // The list may be deleted while the request is under way. This pointer then turns null,
    // whereas `this` would dangle, so it is tested after the wait and before any member is used.
    QPointer self(this);
    if (!live()) co_return;
    try {
        auto reading = m_registry->read(apiProvider)
                           .get(QStringLiteral("orders/") + QString::number(m_orderId) +
                                QStringLiteral("/kitchen-tickets"));
        const Json answer = co_await reading;
        if (!self || !live()) co_return;
        m_tickets = of::maps(of::at(answer, "data"));
    } catch (const ApiFailure &failure) {
        if (!self || !live()) co_return;
        // A failure also stores a list, though an empty one, because loading() is true for as long
        // as m_tickets has no value.
        m_tickets.emplace();
        // A till not allowed to see them shows the empty list, without a word.
        if (failure.kind != ApiFailureKind::notAllowed)
            m_error = failureSentence(std::current_exception(), unexpectedText,
                                      {.doing = "reading the kitchen tickets", .offline = needsInternet});
    } catch (...) {
        if (!self) co_return;
        qCWarning(lcKitchenReprint) << "the kitchen tickets of order" << m_orderId << "could not be read";
        m_tickets.emplace();
        m_error = failureSentence(std::current_exception(), unexpectedText,
                                  {.doing = "reading the kitchen tickets"});
    }
    emit stateChanged();
}

QVariantList KitchenTicketList::rows() const {
    QVariantList out;
    // Loading and failure both give no rows; the view tells them apart by `loading` and `error`.
    if (!m_tickets || m_error) return out;
    for (const Json &ticket : *m_tickets) {
        const std::int64_t id = of::id(of::at(ticket, "id"));
        // A ticket not yet tried and one whose reprint failed both have `printed` false; only
        // `hasResult` separates them.
        const auto result = m_results.find(id);
        out.append(QVariantMap{
            {QStringLiteral("id"), json_values::idText(id)},
            {QStringLiteral("heading"), kitchenTicketHeading(ticket)},
            {QStringLiteral("lines"), kitchenTicketLines(ticket)},
            {QStringLiteral("printer"), trimmedText(ticket, "printer")},
            {QStringLiteral("busy"), m_busy.contains(id)},
            {QStringLiteral("hasResult"), result != m_results.end()},
            {QStringLiteral("printed"), result != m_results.end() && result->second.printed},
            {QStringLiteral("sentence"), result != m_results.end() ? result->second.sentence : QString()}});
    }
    return out;
}

std::optional<KitchenReprintResult> KitchenTicketList::resultOf(std::int64_t ticketId) const {
    const auto found = m_results.find(ticketId);
    if (found == m_results.end()) return std::nullopt;
    return found->second;
}

void KitchenTicketList::reprint(const QString &ticketText) {
    const std::optional<std::int64_t> ticketId = json_values::wholeId(ticketText);
    // runReprint does not check the busy set itself, so the check here is what keeps a second tap
    // from posting the same ticket twice.
    if (!ticketId || !live() || m_busy.contains(*ticketId)) return;
    runReprint(*ticketId);
}

void KitchenTicketList::reprintAll() {
    if (!live() || !reprintAllEnabled()) return;
    runReprintAll();
}

QCoro::Task<> KitchenTicketList::runReprintAll() {
    QPointer self(this);
    // The ids are copied out first, so the loop holds no reference into m_tickets while it waits.
    std::vector<std::int64_t> ids;
    for (const Json &ticket : m_tickets.value_or(std::vector<Json>{}))
        ids.push_back(of::id(of::at(ticket, "id")));
    for (const std::int64_t id : ids) {
        if (!self || !live()) co_return;
        // reprint() refuses only a ticket that is itself busy, so one further down can be started
        // by hand during this run. With tickets 7, 8 and 9, a tap on 9 while 7 prints makes the
        // loop pass over 9 if it is still busy at its turn.
        if (m_busy.contains(id)) continue;
        auto reprinting = runReprint(id);
        // Waiting here keeps the slips in ticket order. A failed reprint ends as a stored result
        // and not as an exception, so the next ticket still gets its turn.
        co_await reprinting;
    }
}

QCoro::Task<> KitchenTicketList::runReprint(std::int64_t ticketId) {
    QPointer self(this);
    // Marked before the first wait, so that a call arriving while the request runs already finds
    // the ticket busy.
    m_busy.insert(ticketId);
    // The old sentence goes at once, so the cashier sees that this is a new try.
    m_results.erase(ticketId);
    emit stateChanged();
    KitchenReprintResult result;
    try {
        auto asking = m_registry->read(apiProvider)
                          .post(QStringLiteral("kitchen-tickets/") + QString::number(ticketId) +
                                    QStringLiteral("/reprint"),
                                std::nullopt);
        const Json answer = co_await asking;
        if (!self || !live()) co_return;
        const Json &job = of::at(answer, "data");
        // Without a job object there is nothing to print, so the local printers are not consulted
        // at all.
        if (!job.is_object()) {
            result = {.printed = false, .sentence = noKitchenJob};
        } else {
            auto printing = printJob(job);
            // Awaited inside the try, so an exception while printing ends in the same handler as a
            // failed request and becomes a sentence too.
            result = co_await printing;
        }
    } catch (...) {
        qCWarning(lcKitchenReprint) << "kitchen ticket" << ticketId << "could not be reprinted";
        result = {.printed = false,
                  .sentence =
                      failureSentence(std::current_exception(), unexpectedText,
                                      {.doing = "reprinting a kitchen ticket", .offline = needsInternet})};
    }
    if (!self) co_return;
    // Both members change before the signal, so a view that calls rows() in its handler sees the
    // ticket idle and its result together.
    m_busy.erase(ticketId);
    m_results[ticketId] = std::move(result);
    emit stateChanged();
}

QCoro::Task<KitchenReprintResult> KitchenTicketList::printJob(Json job) {
    QPointer self(this);
    // A printer set up since the list was last read is used: the service is rebuilt from the list.
    auto loading = m_registry->read(localPrintersProvider).load();
    co_await loading;
    if (!self || !live()) co_return KitchenReprintResult{};
    // The shared pointer keeps this service alive through the wait below, even if the provider
    // replaces its own meanwhile.
    const std::shared_ptr<PrintService> service = m_registry->read(printServiceProvider).service();
    auto printing = service->printKitchenJobs(Json::array({std::move(job)}));
    const QList<PrintOutcome> outcomes = co_await printing;
    // One job was sent, so the first outcome is its outcome. An empty list means no printer took
    // it, and is reported as the missing kitchen printer.
    const PrintOutcome outcome = outcomes.isEmpty() ? PrintService::noKitchenPrinter() : outcomes.first();
    co_return KitchenReprintResult{.printed = outcome.ok, .sentence = outcome.sentence()};
}

// ---- the sheet --------------------------------------------------------------------------------------

QCoro::Task<> openKitchenReprint(QQuickItem *context, std::int64_t orderId, QString title) {
    Registry *registry = Registry::currentOrNull();
    // The sheet opens over the item's window, so an item not placed in one ends the call without
    // showing anything.
    if (!registry || registry->isTornDown() || !context || !context->window()) co_return;
    QObject *sheet = nullptr;
    try {
        sheet = showQmlDialog(
            context, QStringLiteral("features/sales/KitchenReprintSheet.qml"),
            std::make_unique<KitchenTicketList>(*registry, orderId, KitchenTicketList::sheetEmptyText),
            "the kitchen slips sheet");
    } catch (const std::exception &error) {
        // The failure is logged and goes no further: the caller sees a normal completion, as if
        // the sheet had been closed.
        qCWarning(lcKitchenReprint) << "the kitchen slips sheet could not be opened:" << error.what();
        co_return;
    }
    sheet->setProperty("subtitle", title);
    SheetEnd end(sheet);
    // If the sheet has already ended, its signal may have fired before anyone listened, and
    // waiting for it would never finish.
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
}
