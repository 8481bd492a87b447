#include "features/kitchen_alerts/incoming_banner_controller.h"

#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "domain/terminal_notifier.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcIncomingBanner, "tavrilo.callcentre.banner")

bool liveRegistry(const QPointer<Registry> &registry) { return registry && !registry->isTornDown(); }

// The objects of a list under `key`; none when it is missing or no list.
Json objectsAt(const Json &answer, const char *key) {
    Json objects = Json::array();
    if (!answer.is_object()) return objects;
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_array()) return objects;
    for (const Json &entry : *found)
        if (entry.is_object()) objects.push_back(entry);
    return objects;
}

// The kitchen jobs of an accept's answer: its "kitchen" objects.
Json kitchenJobs(const Json &answer) { return objectsAt(answer, "kitchen"); }

QString textAt(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                       : QString();
}

// An accept that got no answer, or a service error or a stray page instead of one, may have been
// taken.
bool answerLost(const ApiFailure &failure) {
    return failure.kind == ApiFailureKind::offline || failure.kind == ApiFailureKind::server;
}

// What an accept whose answer was lost left on the service: the order's reference and the kitchen
// jobs of its tickets, rendered again as a reprint renders them; none while the order is not
// accepted. Throws the service's ApiFailure.
struct AcceptedOrder {
    QString reference;
    Json jobs = Json::array();
    // Another till's accept: its tickets printed there.
    bool elsewhere = false;
};

// The order names the till that accepted it, and that till is not this one. An order that names
// none is taken as this till's: a kitchen that gets a ticket twice is better off than one that
// never gets it.
bool acceptedElsewhere(const Json &order, const QPointer<Registry> &registry) {
    const QString acceptedBy = textAt(order, "terminal");
    if (acceptedBy.isEmpty() || !liveRegistry(registry)) return false;
    const std::optional<TerminalInfo> &here = registry->read(terminalProvider).terminal();
    return !here || acceptedBy != here->name;
}

// What the cashier knows a call-centre order by: its order number, or the call's reference before
// it has one.
QString orderReference(const Json &order) {
    const QString number = textAt(order, "order_no");
    return number.isEmpty() ? textAt(order, "call_ref") : number;
}

QCoro::Task<std::optional<AcceptedOrder>> readBackAccepted(QPointer<Registry> registry, qint64 orderId) {
    const QString path = u"orders/"_s + QString::number(orderId);
    // Reads that are no object say nothing of the order: the accept stays unknown.
    auto reading = registry->read(apiProvider).getObject(path);
    const Json answer = co_await reading;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) co_return std::nullopt;
    const auto accepted = data->find("accepted_at");
    if (accepted == data->end() || !accepted->is_string()) co_return std::nullopt;
    AcceptedOrder order;
    order.reference = orderReference(*data);
    order.elsewhere = acceptedElsewhere(*data, registry);
    if (order.elsewhere || !liveRegistry(registry)) co_return order;
    auto listing = registry->read(apiProvider).getObject(path + u"/kitchen-tickets"_s);
    const Json tickets = objectsAt(co_await listing, "data");
    for (const Json &ticket : tickets) {
        const auto id = ticket.find("id");
        if (id == ticket.end() || !id->is_number_integer() || !liveRegistry(registry)) continue;
        auto rendering =
            registry->read(apiProvider)
                .post(u"kitchen-tickets/"_s + QString::number(id->get<std::int64_t>()) + u"/reprint"_s,
                      std::nullopt);
        const Json job = co_await rendering;
        if (const auto found = job.find("data"); found != job.end() && found->is_object())
            order.jobs.push_back(*found);
    }
    co_return order;
}

// What a reject whose answer was lost left on the service.
struct RejectReadBack {
    enum class State { waiting, rejected, accepted, unknown };
    State state = State::unknown;
    QString reference{};
    bool elsewhere = false;
};

QCoro::Task<RejectReadBack> readBackRejected(QPointer<Registry> registry, qint64 orderId) {
    RejectReadBack back;
    if (!liveRegistry(registry)) co_return back;
    Json answer;
    try {
        auto reading = registry->read(apiProvider).getObject(u"orders/"_s + QString::number(orderId));
        answer = co_await reading;
    } catch (const ApiFailure &) {
        co_return back;
    }
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) co_return back;
    back.reference = orderReference(*data);
    const Json &status = json_values::at(*data, "status");
    if (json_values::at(*data, "rejected_at").is_string() || status == "rejected") {
        back.state = RejectReadBack::State::rejected;
    } else if (json_values::at(*data, "accepted_at").is_string()) {
        back.state = RejectReadBack::State::accepted;
        back.elsewhere = acceptedElsewhere(*data, registry);
    } else if (status == "pending") {
        back.state = RejectReadBack::State::waiting;
    }
    co_return back;
}

IncomingRow rowOf(const KeptAccept &kept) {
    return IncomingRow{.key = QString::number(kept.orderId),
                       .orderId = kept.orderId,
                       .reference = kept.reference,
                       .title = kept.title,
                       .detail = kept.detail,
                       .total = kept.total};
}

// Known at last: nothing is left to ask after. Should the database fail, the next start asks again
// and the service tells it the order is no longer waiting.
QCoro::Task<> forgetKept(QPointer<Registry> registry, qint64 orderId) {
    if (!liveRegistry(registry)) co_return;
    KeptAccepts &kept = registry->read(keptAcceptsProvider);
    kept.release(orderId);
    try {
        auto forgetting = kept.forget(orderId);
        co_await forgetting;
    } catch (const std::exception &error) {
        qCWarning(lcIncomingBanner) << "a settled accept could not be forgotten:" << error.what();
    }
}

// Still not known: asked after again later, by this banner or the next start.
void releaseKept(const QPointer<Registry> &registry, qint64 orderId) {
    if (liveRegistry(registry)) registry->read(keptAcceptsProvider).release(orderId);
}

} // namespace

QString IncomingBannerController::acceptedText(const QString &reference) {
    return reference.isEmpty() ? u"The order was accepted."_s : u"Order "_s + reference + u" was accepted."_s;
}

QString IncomingBannerController::acceptedElsewhereText(const QString &reference) {
    return reference.isEmpty() ? u"The order was accepted on another till."_s
                               : u"Order "_s + reference + u" was accepted on another till."_s;
}

QString IncomingBannerController::interruptedPrintText(const QStringList &references) {
    QStringList named = references;
    named.removeAll(QString());
    const QString which = named.isEmpty()     ? u"an accepted order"_s
                          : named.size() == 1 ? u"order "_s + named.first()
                                              : u"orders "_s + named.join(u", "_s);
    return u"The till stopped while the kitchen ticket of "_s + which +
           u" was printing, so it may not have come out. Check the kitchen printer, and tap Try again if "
           u"it is not there."_s;
}

QString IncomingBannerController::rejectedText(const QString &reference) {
    return reference.isEmpty() ? u"The order was rejected."_s : u"Order "_s + reference + u" was rejected."_s;
}

QString IncomingBannerController::acceptedNotRejectedText(const QString &reference, bool elsewhere) {
    const QString order = reference.isEmpty() ? u"The order"_s : u"Order "_s + reference;
    return order + (elsewhere ? u" was accepted on another till, so it was not rejected."_s
                              : u" was accepted, so it was not rejected."_s);
}

QVariant IncomingRowsModel::data(const QModelIndex &index, int role) const {
    const IncomingRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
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

IncomingBannerController::IncomingBannerController(QObject *parent) : QObject(parent) {
    m_registry = Registry::currentOrNull();
    if (!liveRegistry(m_registry)) return;
    m_notifier = &m_registry->read(incomingOrdersProvider);
    m_notifier->hold();
    connect(m_notifier, &IncomingNotifier::stateChanged, this, &IncomingBannerController::polled);
    connect(&m_registry->read(terminalProvider), &TerminalNotifier::terminalChanged, this,
            &IncomingBannerController::tune);
    // Tuned once the banner has been laid out, so a banner built and dropped at once polls nothing.
    QTimer::singleShot(0, this, &IncomingBannerController::tune);
    rebuild();
    restoreKept(this, m_registry);
}

IncomingBannerController::~IncomingBannerController() {
    if (!m_notifier) return;
    m_notifier->letGo();
    // After the current work: a banner that takes this one's place keeps the poller running.
    QTimer::singleShot(0, m_notifier.data(), [notifier = m_notifier] {
        if (notifier && notifier->holders() == 0) notifier->configure(false, std::nullopt);
    });
}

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

void IncomingBannerController::polled() {
    rebuild();
    // Every poll asks again after the accepts whose outcome is not known yet.
    for (const qint64 orderId : m_unknownAccepts.keys())
        askAfter(orderId);
    // A reject of unknown outcome whose order no longer waits may have gone: asked after, to say so.
    if (!m_notifier || !liveRegistry(m_registry)) return;
    QSet<qint64> waiting;
    for (const IncomingOrder &order : m_notifier->state().waiting())
        waiting.insert(order.id);
    for (auto at = m_unknownRejects.cbegin(); at != m_unknownRejects.cend(); ++at)
        if (!waiting.contains(at.key()) && !m_busy.contains(at.key())) {
            m_busy.insert(at.key());
            rejectOrder(this, m_notifier, m_registry, at.key(), at.value(), true);
        }
}

void IncomingBannerController::askAfter(qint64 orderId) {
    if (m_busy.contains(orderId) || !m_notifier || !liveRegistry(m_registry)) return;
    if (!m_registry->read(keptAcceptsProvider).claim(orderId)) return;
    m_busy.insert(orderId);
    settleAccept(this, m_notifier, m_registry, orderId, {.askedAgain = true});
}

QCoro::Task<> IncomingBannerController::restoreKept(QPointer<IncomingBannerController> self,
                                                    QPointer<Registry> registry) {
    if (!liveRegistry(registry)) co_return;
    QList<KeptAccept> kept;
    try {
        auto reading = registry->read(keptAcceptsProvider).all();
        kept = co_await reading;
    } catch (const std::exception &error) {
        qCWarning(lcIncomingBanner) << "the kept accepts could not be read:" << error.what();
    }
    if (!self || kept.isEmpty()) co_return;
    // Tickets handed to the printer before the till stopped are not printed again unasked: a
    // kitchen that gets an order twice makes it twice. The cashier is told to look, with
    // "Try again" for any that did not come out.
    QStringList interrupted;
    Json jobs = Json::array();
    for (const KeptAccept &accept : kept) {
        // Printing in this very process, for a banner this one took the place of.
        if (!accept.printing || !registry->read(keptAcceptsProvider).claim(accept.orderId)) continue;
        interrupted.append(accept.reference);
        for (const Json &job : accept.jobs)
            jobs.push_back(job);
        auto forgetting = forgetKept(registry, accept.orderId);
        co_await forgetting;
        if (!self || !liveRegistry(registry)) co_return;
    }
    if (!interrupted.isEmpty()) {
        self->m_lastJobs = jobs;
        self->m_printNote = interruptedPrintText(interrupted);
    }
    for (const KeptAccept &accept : kept)
        if (!accept.printing && !self->m_unknownAccepts.contains(accept.orderId))
            self->m_unknownAccepts.insert(accept.orderId, rowOf(accept));
    self->rebuild();
    for (const KeptAccept &accept : kept)
        if (!accept.printing) self->askAfter(accept.orderId);
}

void IncomingBannerController::rebuild() {
    std::vector<IncomingRow> rows;
    if (m_notifier) {
        for (const IncomingOrder &order : m_notifier->state().waiting()) {
            QStringList title{order.reference, order.customerName.value_or(u"No name"_s)};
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
    // An order whose accept may have been taken stays until the service says what became of it,
    // also once the service no longer lists it as waiting.
    for (IncomingRow row : m_unknownAccepts) {
        row.busy = m_busy.contains(row.orderId);
        rows.push_back(std::move(row));
    }
    // The service lists an order once; a second entry of the same id would only repeat it.
    std::vector<IncomingRow> unique;
    QSet<QString> seen;
    for (IncomingRow &row : rows)
        if (!seen.contains(row.key)) {
            seen.insert(row.key);
            unique.push_back(std::move(row));
        }
    m_rows.replace(std::move(unique));
    emit stateChanged();
}

void IncomingBannerController::accept(const QString &orderText) {
    const std::optional<qint64> id = json_values::wholeId(orderText);
    if (!id) return;
    const qint64 orderId = *id;
    if (m_busy.contains(orderId) || !m_notifier || !liveRegistry(m_registry)) return;
    // Asked after by a banner that was here before: its answer is awaited, not sent twice.
    if (!m_registry->read(keptAcceptsProvider).claim(orderId)) return;
    KeptAccept kept{.orderId = orderId};
    for (const IncomingRow &row : m_rows.rows())
        if (row.orderId == orderId)
            kept = {.orderId = orderId,
                    .reference = row.reference,
                    .title = row.title,
                    .detail = row.detail,
                    .total = row.total};
    m_busy.insert(orderId);
    m_error.reset();
    m_printNote.reset();
    m_acceptedNote.reset();
    rebuild();
    acceptOrder(this, m_notifier, m_registry, std::move(kept));
}

void IncomingBannerController::reject(const QString &orderText, const QString &reason) {
    const std::optional<qint64> id = json_values::wholeId(orderText);
    const QString trimmed = reason.trimmed();
    if (!id) return;
    const qint64 orderId = *id;
    if (trimmed.isEmpty() || m_busy.contains(orderId) || !m_notifier || !liveRegistry(m_registry)) return;
    m_busy.insert(orderId);
    m_error.reset();
    rebuild();
    rejectOrder(this, m_notifier, m_registry, orderId, trimmed);
}

void IncomingBannerController::retryPrint() {
    if (m_lastJobs.empty()) return;
    printJobs(this, m_registry, m_lastJobs);
}

void IncomingBannerController::dismissNote() {
    m_printNote.reset();
    rebuild();
}

void IncomingBannerController::dismissAccepted() {
    m_acceptedNote.reset();
    rebuild();
}

QCoro::Task<> IncomingBannerController::acceptOrder(QPointer<IncomingBannerController> self,
                                                    QPointer<IncomingNotifier> notifier,
                                                    QPointer<Registry> registry, KeptAccept kept) {
    const qint64 orderId = kept.orderId;
    AcceptOutcome outcome;
    try {
        // Kept before it goes: a till stopped before the answer came asks after it when started.
        auto keeping = registry->read(keptAcceptsProvider).keep(std::move(kept));
        co_await keeping;
    } catch (const std::exception &error) {
        qCWarning(lcIncomingBanner) << "an accept could not be kept, so it was not sent:" << error.what();
        releaseKept(registry, orderId);
        if (!self) co_return;
        self->m_busy.remove(orderId);
        self->m_error = failureSentence(std::current_exception(), unexpectedFailureSentence,
                                        {.doing = "keeping an accept on the till"});
        self->rebuild();
        co_return;
    }
    if (!liveRegistry(registry)) co_return;
    try {
        // A stray page is no answer and throws; an object without "kitchen" has no tickets.
        auto posting =
            registry->read(apiProvider).post(u"orders/"_s + QString::number(orderId) + u"/accept"_s);
        outcome.jobs = kitchenJobs(co_await posting);
    } catch (const ApiFailure &failure) {
        outcome.error = failureSentence(failure, unexpectedFailureSentence,
                                        {.doing = "accepting an order", .unknownOutcome = notAcceptedText});
        // After a lost answer a second accept is refused, as the order no longer waits.
        outcome.unknown = answerLost(failure) || (self && self->m_unknownAccepts.contains(orderId));
    }
    if (outcome.unknown && self && !self->m_unknownAccepts.contains(orderId))
        for (const IncomingRow &row : self->m_rows.rows())
            if (row.orderId == orderId) self->m_unknownAccepts.insert(orderId, row);
    auto settling = settleAccept(self, notifier, registry, orderId, std::move(outcome));
    co_await settling;
}

QCoro::Task<> IncomingBannerController::settleAccept(QPointer<IncomingBannerController> self,
                                                     QPointer<IncomingNotifier> notifier,
                                                     QPointer<Registry> registry, qint64 orderId,
                                                     AcceptOutcome outcome) {
    std::optional<QString> error = outcome.error;
    std::optional<QString> accepted;
    Json jobs = std::move(outcome.jobs);
    // Whether the order is still to be asked after: the service could not say yet.
    bool stillUnknown = false;
    // Asked again and found not accepted: nothing to say, the list shows where it is.
    bool letGo = false;
    if ((outcome.unknown || outcome.askedAgain) && liveRegistry(registry)) {
        try {
            auto reading = readBackAccepted(registry, orderId);
            if (const std::optional<AcceptedOrder> order = co_await reading) {
                accepted = order->elsewhere ? acceptedElsewhereText(order->reference)
                                            : acceptedText(order->reference);
                jobs = order->jobs;
                error.reset();
            } else if (outcome.askedAgain) {
                // Not accepted: it waits on the list again, or it went another way.
                error.reset();
                letGo = true;
            }
        } catch (const ApiFailure &) {
            stillUnknown = true;
            error = acceptUnknownText;
        }
    }
    if (self && !stillUnknown) self->m_unknownAccepts.remove(orderId);
    if (stillUnknown) releaseKept(registry, orderId);
    if (letGo) {
        auto forgetting = forgetKept(registry, orderId);
        co_await forgetting;
        if (self) {
            self->m_busy.remove(orderId);
            if (self->m_error == acceptUnknownText) self->m_error.reset();
            self->rebuild();
        }
        co_return;
    }
    if (!error) {
        try {
            if (notifier) {
                auto answering = notifier->answered(orderId);
                co_await answering;
            }
        } catch (const ApiFailure &failure) {
            error = failureSentence(failure, unexpectedFailureSentence,
                                    {.doing = "reading the incoming orders again"});
        }
    }
    if (error) {
        if (!stillUnknown) {
            auto forgetting = forgetKept(registry, orderId);
            co_await forgetting;
        }
        // Asked again after a poll and still not known: the sentence on screen already says so.
        if (!self) co_return;
        self->m_busy.remove(orderId);
        if (!outcome.askedAgain || !stillUnknown) self->m_error = error;
        self->rebuild();
        co_return;
    }
    if (self) {
        self->m_busy.remove(orderId);
        if (self->m_error == acceptUnknownText) self->m_error.reset();
        self->m_acceptedNote = accepted;
        self->rebuild();
    }
    if (!liveRegistry(registry)) co_return;
    // Forgotten once printed: a till stopped before the tickets went prints them when started
    // again, one stopped after does not print them twice.
    auto printing = printJobs(self, registry, std::move(jobs), orderId);
    co_await printing;
    auto forgetting = forgetKept(registry, orderId);
    co_await forgetting;
}

QCoro::Task<> IncomingBannerController::rejectOrder(QPointer<IncomingBannerController> self,
                                                    QPointer<IncomingNotifier> notifier,
                                                    QPointer<Registry> registry, qint64 orderId,
                                                    QString reason, bool askOnly) {
    using State = RejectReadBack::State;
    std::optional<QString> error;
    std::optional<QString> note;
    // Its outcome is known: the order no longer waits here, and the list is read again.
    bool answered = false;
    // Said for what the read-back found; false when it found the order still waiting.
    const auto settleBy = [&](const RejectReadBack &back) {
        switch (back.state) {
        case State::rejected:
            note = rejectedText(back.reference);
            answered = true;
            return true;
        case State::accepted:
            error = acceptedNotRejectedText(back.reference, back.elsewhere);
            answered = true;
            return true;
        case State::unknown:
            error = rejectUnknownText;
            return true;
        case State::waiting:
            return false;
        }
        return true;
    };
    // One order is one reject: while its outcome is not known, the order is read back before the
    // same reject goes again.
    bool send = !askOnly;
    if (self && self->m_unknownRejects.contains(orderId)) {
        reason = self->m_unknownRejects.value(orderId);
        auto reading = readBackRejected(registry, orderId);
        const RejectReadBack back = co_await reading;
        const bool settled = settleBy(back);
        if (!settled && askOnly) error = notRejectedText;
        send = !settled && !askOnly;
    }
    bool lost = false;
    if (send && liveRegistry(registry)) {
        try {
            auto posting = registry->read(apiProvider)
                               .post(u"orders/"_s + QString::number(orderId) + u"/reject"_s,
                                     Json{{"reason", reason.toStdString()}});
            co_await posting;
            answered = true;
        } catch (const ApiFailure &failure) {
            lost = answerLost(failure);
            if (!lost)
                error = failureSentence(failure, unexpectedFailureSentence, {.doing = "rejecting an order"});
        }
    }
    if (lost) {
        if (self) self->m_unknownRejects.insert(orderId, reason);
        auto reading = readBackRejected(registry, orderId);
        if (!settleBy(co_await reading)) error = notRejectedText;
    }
    if (self && error != rejectUnknownText) self->m_unknownRejects.remove(orderId);
    if (answered && notifier) {
        try {
            auto answering = notifier->answered(orderId);
            co_await answering;
        } catch (const ApiFailure &failure) {
            if (!error)
                error = failureSentence(failure, unexpectedFailureSentence,
                                        {.doing = "reading the incoming orders again"});
        }
    }
    if (!self) co_return;
    self->m_busy.remove(orderId);
    if (error) self->m_error = error;
    if (!error && self->m_error == rejectUnknownText) self->m_error.reset();
    if (note) self->m_acceptedNote = note;
    self->rebuild();
}

QCoro::Task<> IncomingBannerController::printJobs(QPointer<IncomingBannerController> self,
                                                  QPointer<Registry> registry, Json jobs,
                                                  std::optional<qint64> acceptOf) {
    if (jobs.empty() || !liveRegistry(registry)) co_return;
    if (self) self->m_lastJobs = jobs;
    std::optional<QString> note;
    try {
        // A printer set up since the list was last read is used.
        auto loading = registry->read(localPrintersProvider).load();
        co_await loading;
        if (!liveRegistry(registry)) co_return;
        // Marked as late as can be before the first ticket goes, so that a till stopped in between
        // (whose tickets then did not come out) is as rare as it can be. Should the mark not be
        // written, they print all the same: a kitchen that never gets the order is worse off.
        if (acceptOf) {
            try {
                auto marking = registry->read(keptAcceptsProvider).printing(*acceptOf, jobs);
                co_await marking;
            } catch (const std::exception &error) {
                qCWarning(lcIncomingBanner) << "an accept's print could not be marked:" << error.what();
            }
            if (!liveRegistry(registry)) co_return;
        }
        const std::shared_ptr<PrintService> service = registry->read(printServiceProvider).service();
        auto printing = service->printKitchenJobs(std::move(jobs));
        const QList<PrintOutcome> outcomes = co_await printing;
        QStringList sentences;
        for (const PrintOutcome &outcome : outcomes)
            if (!outcome.ok && !sentences.contains(outcome.sentence())) sentences.append(outcome.sentence());
        if (!sentences.isEmpty()) note = sentences.join(u' ');
    } catch (const std::exception &error) {
        qCWarning(lcIncomingBanner) << "an accepted order's kitchen tickets did not print:" << error.what();
        note = printFailedText;
    }
    if (!self) co_return;
    self->m_printNote = note;
    self->rebuild();
}
