/*
 * Holds the till's record and the reason for the last failed refresh, and signals changes to both.
 * load first publishes the stored copy and then asks the service, whose answer replaces both the
 * state and that copy. Because these steps suspend, tickets decide whose result still counts, and
 * a guarded pointer is tested before members are touched again. State changes go through publish.
 */
#include "domain/terminal_notifier.h"

#include "core/api_failure.h"
#include "core/bounded_json.h"

#include <QPointer>

using nlohmann::ordered_json;

namespace {
QString reasonFor(const ApiFailure &failure) {
    switch (failure.kind) {
    case ApiFailureKind::offline:
        return TerminalNotifier::offlineReason;
    case ApiFailureKind::unauthenticated:
        return TerminalNotifier::unauthenticatedReason;
    case ApiFailureKind::unpaired:
        return TerminalNotifier::unpairedReason;
    case ApiFailureKind::server:
        // A page that was not the service's answer: said in the words that read on after a dash.
        if (failure.message == TavriloApi::unreadableAnswerMessage)
            return TerminalNotifier::unreadableAnswerReason;
        return failure.message;
    default:
        return failure.message;
    }
}
} // namespace

TerminalNotifier::TerminalNotifier(TavriloApi &api, SecureStore &store, QObject *parent)
    : QObject(parent), m_api(api), m_store(store) {}

// The state is set before the signals, so listeners read the new one. Invalidating the ticket
// makes a stored read still under way drop its result; a failed refresh passes false and leaves
// that read valid.
void TerminalNotifier::publish(State next, bool terminalReplaced) {
    m_state = std::move(next);
    if (terminalReplaced) m_publishes.invalidate();
    emit stateChanged();
    if (terminalReplaced) emit terminalChanged();
}

QCoro::Task<> TerminalNotifier::loadCached() {
    QPointer self(this);
    const LatestAnswer::Ticket publishedBefore = m_publishes.current();
    auto reading = m_store.terminal();
    const OptionalText text = co_await reading;
    // A refresh that published while the store was read holds the newer record.
    if (!self || !m_publishes.isLatest(publishedBefore)) co_return;

    std::optional<TerminalInfo> terminal;
    if (text && !text->isEmpty()) {
        const QByteArray utf8 = text->toUtf8();
        const auto decoded = bounded_json::parse(utf8);
        if (decoded.is_object()) terminal = TerminalInfo::fromJson(decoded);
    }
    // Published even when nothing usable was stored, so listeners of terminalChanged run either
    // way. The reason is carried over because a refresh may have failed during the read.
    publish({std::move(terminal), m_state.reason}, true);
}

QCoro::Task<> TerminalNotifier::refresh() {
    QPointer self(this);
    const LatestAnswer::Ticket ticket = m_refreshes.ask();
    ordered_json answer;
    std::optional<ApiFailure> failure;
    try {
        auto asking = m_api.getObject(QStringLiteral("terminals/mine"));
        answer = co_await asking;
    } catch (const ApiFailure &caught) {
        failure.emplace(caught);
    }
    // Success and failure both pass this test, so an overtaken refresh cannot overwrite the reason
    // either.
    if (!self || !m_refreshes.isLatest(ticket)) co_return;

    if (failure) {
        publish({m_state.terminal, reasonFor(*failure)}, false);
        co_return;
    }

    const auto found = answer.find("terminal");
    if (found != answer.end() && found->is_object()) {
        const TerminalInfo terminal = TerminalInfo::fromJson(*found);
        const QString text = QString::fromStdString(terminal.toJson().dump());
        // Published before saving, so listeners do not wait for the store and a stored read still
        // running is overtaken first.
        publish({terminal, std::nullopt}, true);
        auto saving = m_store.setTerminal(text);
        co_await saving;
    } else {
        // A missing "terminal" key and a value that is not an object are treated alike: the record
        // is forgotten here and in the store.
        publish({std::nullopt, noTerminalReason}, true);
        auto forgetting = m_store.setTerminal(std::nullopt);
        co_await forgetting;
    }
}

QCoro::Task<> TerminalNotifier::load() {
    QPointer self(this);
    auto loading = loadCached();
    co_await loading;
    if (!self) co_return;
    auto refreshing = refresh();
    co_await refreshing;
}

void TerminalNotifier::noteBusinessDate(const QString &date) {
    if (date.isEmpty() || !m_state.terminal || m_state.terminal->businessDate == date || m_movedTo == date)
        return;
    // Remembered before the refresh starts, so the same date named again while it runs returns
    // above.
    m_movedTo = date;
    auto refreshing = refresh();
}

QString unknownBranchMessage(const TerminalNotifier &notifier) {
    if (const auto &reason = notifier.reason())
        return QStringLiteral("This till does not know which branch it belongs to yet — ") + *reason;
    return QStringLiteral("This till does not know which branch it belongs to yet. Connect it to the "
                          "internet, or pair it again from Admin > Terminals.");
}

// Nothing is set at the time of the call; the place follows from the next terminalChanged, so
// connect before the first load. The registry is captured by reference and must outlive the
// notifier's signals. The connection ends with the notifier.
void tellTerminalPlace(Registry &registry, TerminalNotifier &notifier) {
    QObject::connect(&notifier, &TerminalNotifier::terminalChanged, &notifier, [&registry, &notifier] {
        const std::optional<TerminalInfo> &terminal = notifier.terminal();
        registry.set(terminalPlaceProvider,
                     terminal ? std::optional(TerminalPlace{terminal->companyId, terminal->branchId})
                              : std::nullopt);
    });
}
