/*
 * Shows the call-centre orders waiting to be accepted and carries out the cashier's accept or
 * reject. The notifier's state is the source of the rows: each change of it, and each change of
 * the busy set, error or print note here, goes through rebuild, which remakes the rows and signals
 * the view. An accept or reject marks its order busy, posts to the service, has the notifier told
 * and then frees the order; an accept goes on to print its kitchen tickets. The coroutines hold
 * guarded pointers, so they can finish after the banner has gone.
 */
#include "features/kitchen_alerts/incoming_banner.h"

#include "core/json_values.h"
#include "domain/terminal_notifier.h"
#include "features/printing/local_printers.h"
#include "features/printing/print_service_provider.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcIncomingBanner, "tavrilo.callcentre.banner")

bool liveRegistry(const QPointer<Registry> &registry) { return registry && !registry->isTornDown(); }

// The kitchen jobs of an accept's answer: its "kitchen" objects.
Json kitchenJobs(const Json &answer) {
    // Starts as an array rather than null, so an answer without a usable "kitchen" list gives an
    // empty list, which printJobs takes as nothing to print. Entries that are no objects are
    // dropped: a list of one object and one number gives one job.
    Json jobs = Json::array();
    const auto found = answer.find("kitchen");
    if (found == answer.end() || !found->is_array()) return jobs;
    for (const Json &job : *found)
        if (job.is_object()) jobs.push_back(job);
    return jobs;
}
} // namespace

QVariant IncomingRowsModel::data(const QModelIndex &index, int role) const {
    const IncomingRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    // Given out as text, the form that accept and reject take back and parse.
    case OrderIdRole:
        return json_values::idText(row->orderId);
    case ReferenceRole:
        return row->reference;
    case Qt::DisplayRole:
    case TitleRole:
        return row->title;
    case DetailRole:
        return row->detail;
    case TotalRole:
        return row->total;
    case BusyRole:
        return row->busy;
    default:
        return {};
    }
}

QHash<int, QByteArray> IncomingRowsModel::roleNames() const {
    return {{OrderIdRole, "orderId"}, {ReferenceRole, "reference"}, {TitleRole, "title"},
            {DetailRole, "detail"},   {TotalRole, "total"},         {BusyRole, "busy"}};
}

// Without a live registry the notifier stays null: the banner then shows no rows, and accept,
// reject and tune return at once.
IncomingBannerController::IncomingBannerController(QObject *parent) : QObject(parent) {
    m_registry = Registry::currentOrNull();
    if (!liveRegistry(m_registry)) return;
    m_notifier = &m_registry->read(incomingOrdersProvider);
    m_notifier->hold();
    connect(m_notifier, &IncomingNotifier::stateChanged, this, &IncomingBannerController::rebuild);
    connect(&m_registry->read(terminalProvider), &TerminalNotifier::terminalChanged, this,
            &IncomingBannerController::tune);
    // Tuned once the banner has been laid out, so a banner built and dropped at once polls nothing.
    QTimer::singleShot(0, this, &IncomingBannerController::tune);
    // Shows what the notifier already knows, without waiting for its next change.
    rebuild();
}

// The hold taken in the constructor is given back here, and only when one was taken.
IncomingBannerController::~IncomingBannerController() {
    if (!m_notifier) return;
    m_notifier->letGo();
    // After the current work: a banner that takes this one's place keeps the poller running.
    QTimer::singleShot(0, m_notifier.data(), [notifier = m_notifier] {
        // Holders are counted when the timer fires, not when it is set: if this banner brings the
        // count from 1 to 0 and its successor back to 1, polling goes on. The notifier is also the
        // timer's context, so nothing runs once it is destroyed.
        if (notifier && notifier->holders() == 0) notifier->configure(false, std::nullopt);
    });
}

// Runs again whenever the terminal changes, so polling follows the till to another branch. While
// no terminal is known the notifier is switched on without a branch.
void IncomingBannerController::tune() {
    if (!m_notifier || !liveRegistry(m_registry)) return;
    const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
    m_notifier->configure(true, terminal ? std::optional(terminal->branchId) : std::nullopt);
}

QString IncomingBannerController::title() const {
    const int count = waitingCount();
    return count == 1 ? u"1 order waiting to be accepted"_s
                      : QString::number(count) + u" orders waiting to be accepted"_s;
}

void IncomingBannerController::rebuild() {
    std::vector<IncomingRow> rows;
    if (m_notifier) {
        for (const IncomingOrder &order : m_notifier->state().waiting()) {
            QStringList title{order.reference, order.customerName.value_or(u"No name"_s)};
            // An empty reference or name is taken out before joining, so no separator is left
            // dangling: an order without a reference and without a name reads just "No name".
            title.removeAll(QString());
            rows.push_back(IncomingRow{.key = QString::number(order.id),
                                       .orderId = order.id,
                                       .reference = order.reference,
                                       .title = title.join(u" · "_s),
                                       .detail = order.detail(),
                                       .total = order.total,
                                       .busy = m_busy.contains(order.id)});
        }
    }
    // The service lists an order once; a second entry of the same id would only repeat it.
    std::vector<IncomingRow> unique;
    // The first entry of an id wins and the order of the list is kept.
    QSet<QString> seen;
    for (IncomingRow &row : rows)
        if (!seen.contains(row.key)) {
            seen.insert(row.key);
            unique.push_back(std::move(row));
        }
    m_rows.replace(std::move(unique));
    // Sent even when the rows are the same, as the error and the print note reach the view by this
    // signal too.
    emit stateChanged();
}

// Text that is no whole number is ignored, and so is a second tap while the order is busy, so one
// order has one request under way. The order is marked busy before the coroutine starts, as that
// runs straight away up to its first wait.
void IncomingBannerController::accept(const QString &orderText) {
    const std::optional<qint64> id = json_values::wholeId(orderText);
    if (!id) return;
    const qint64 orderId = *id;
    if (m_busy.contains(orderId) || !m_notifier || !liveRegistry(m_registry)) return;
    m_busy.insert(orderId);
    m_error.reset();
    m_printNote.reset();
    rebuild();
    acceptOrder(this, m_notifier, m_registry, orderId);
}

void IncomingBannerController::reject(const QString &orderText, const QString &reason) {
    const std::optional<qint64> id = json_values::wholeId(orderText);
    const QString trimmed = reason.trimmed();
    if (!id) return;
    const qint64 orderId = *id;
    // A reason of spaces alone trims to nothing and sends nothing; no error is shown for it.
    if (trimmed.isEmpty() || m_busy.contains(orderId) || !m_notifier || !liveRegistry(m_registry)) return;
    m_busy.insert(orderId);
    m_error.reset();
    rebuild();
    rejectOrder(this, m_notifier, m_registry, orderId, trimmed);
}

// Sends the whole last set of jobs again, not just those that failed.
void IncomingBannerController::retryPrint() {
    if (m_lastJobs.empty()) return;
    printJobs(this, m_registry, m_lastJobs);
}

// The jobs themselves are kept, so retryPrint still has them after the note is gone.
void IncomingBannerController::dismissNote() {
    m_printNote.reset();
    rebuild();
}

// Everything needed after a wait comes in as a parameter, since the banner may be destroyed during
// any of them. Without it the tickets still print; just the busy mark, error and note are skipped.
QCoro::Task<> IncomingBannerController::acceptOrder(QPointer<IncomingBannerController> self,
                                                    QPointer<IncomingNotifier> notifier,
                                                    QPointer<Registry> registry, qint64 orderId) {
    Json jobs;
    try {
        auto posting =
            registry->read(apiProvider).post(u"orders/"_s + QString::number(orderId) + u"/accept"_s);
        const Json answer = co_await posting;
        jobs = kitchenJobs(answer);
        if (notifier) {
            auto answering = notifier->answered(orderId);
            co_await answering;
        }
    } catch (const ApiFailure &failure) {
        if (!self) co_return;
        // Freed on failure too, or the row would stay busy and could not be tried again.
        self->m_busy.remove(orderId);
        self->m_error = failure.message;
        self->rebuild();
        co_return;
    }
    if (self) {
        self->m_busy.remove(orderId);
        self->rebuild();
    }
    // Checked again because the registry may have been torn down during the waits above.
    if (!liveRegistry(registry)) co_return;
    auto printing = printJobs(self, registry, std::move(jobs));
    co_await printing;
}

QCoro::Task<> IncomingBannerController::rejectOrder(QPointer<IncomingBannerController> self,
                                                    QPointer<IncomingNotifier> notifier,
                                                    QPointer<Registry> registry, qint64 orderId,
                                                    QString reason) {
    // Carried out of the catch so that success and failure share the ending that frees the order.
    std::optional<QString> error;
    try {
        auto posting = registry->read(apiProvider)
                           .post(u"orders/"_s + QString::number(orderId) + u"/reject"_s,
                                 Json{{"reason", reason.toStdString()}});
        co_await posting;
        if (notifier) {
            auto answering = notifier->answered(orderId);
            co_await answering;
        }
    } catch (const ApiFailure &failure) {
        error = failure.message;
    }
    if (!self) co_return;
    self->m_busy.remove(orderId);
    // Set only on failure, so a reject that succeeds does not wipe an error another order put up
    // meanwhile.
    if (error) self->m_error = error;
    self->rebuild();
}

QCoro::Task<> IncomingBannerController::printJobs(QPointer<IncomingBannerController> self,
                                                  QPointer<Registry> registry, Json jobs) {
    // Returns before the stored jobs are touched, so an order without tickets leaves the previous
    // set in place for a retry.
    if (jobs.empty() || !liveRegistry(registry)) co_return;
    // Stored before printing starts, so a retry has them whichever step fails.
    if (self) self->m_lastJobs = jobs;
    std::optional<QString> note;
    try {
        // A printer set up since the list was last read is used.
        auto loading = registry->read(localPrintersProvider).load();
        co_await loading;
        if (!liveRegistry(registry)) co_return;
        // Held as a shared pointer across the wait, so the service outlives the printing.
        const std::shared_ptr<PrintService> service = registry->read(printServiceProvider).service();
        auto printing = service->printKitchenJobs(std::move(jobs));
        const QList<PrintOutcome> outcomes = co_await printing;
        QStringList sentences;
        // Each failure sentence is said once: two tickets failing with the same sentence and a
        // third with another give two sentences.
        for (const PrintOutcome &outcome : outcomes)
            if (!outcome.ok && !sentences.contains(outcome.sentence())) sentences.append(outcome.sentence());
        if (!sentences.isEmpty()) note = sentences.join(u' ');
    } catch (const std::exception &error) {
        qCWarning(lcIncomingBanner) << "an accepted order's kitchen tickets did not print:" << error.what();
        note = printFailedText;
    }
    if (!self) co_return;
    // Assigned also when empty, so a retry that prints everything clears the earlier note.
    self->m_printNote = note;
    self->rebuild();
}
