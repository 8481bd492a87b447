#pragma once

// Keeps this till's record: loads it from the secure store at start, refreshes it from the service
// and remembers, in a sentence, why the last refresh failed. A failed refresh never forgets a
// record; only a service that answers without one does.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/terminal_place.h"
#include "domain/terminal_info.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class TerminalNotifier : public QObject {
    Q_OBJECT
public:
    struct State {
        std::optional<TerminalInfo> terminal;
        // Why the last refresh failed; cleared by a successful one. Starts in lower case, so it
        // reads on after a dash.
        std::optional<QString> reason;
    };

    static inline const QString noTerminalReason =
        QStringLiteral("the server does not see this device as a till. Pair it from Admin > Terminals.");
    static inline const QString offlineReason =
        QStringLiteral("the server could not be reached. Connect it to the internet.");
    static inline const QString unauthenticatedReason =
        QStringLiteral("the server refused the session. Sign in again.");
    static inline const QString unpairedReason =
        QStringLiteral("the server no longer recognises this device. Pair it again from Admin > Terminals.");
    // A 2xx page that is not a JSON object: a captive portal or a proxy answered instead.
    static inline const QString unreadableAnswerReason =
        QStringLiteral("the server's answer could not be read. Check the network, then try again.");

    TerminalNotifier(TavriloApi &api, SecureStore &store, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    const std::optional<TerminalInfo> &terminal() const { return m_state.terminal; }
    const std::optional<QString> &reason() const { return m_state.reason; }

    // The record kept in the secure store becomes the state; none when nothing usable is kept.
    QCoro::Task<> loadCached();
    // Asks the service for this till's record. Only the latest refresh started may change the
    // state or the stored copy; an earlier one whose answer comes late is dropped.
    QCoro::Task<> refresh();
    // loadCached, then refresh.
    QCoro::Task<> load();
    // A read of the service named this business date (year-month-day). When a record is kept and
    // its date is another, the day has moved on (past midnight): a refresh is started, once for
    // each date named, so a service that still answers the old date is not asked again and again.
    void noteBusinessDate(const QString &date);

signals:
    // Any change of the state, the reason included.
    void stateChanged();
    // A record was published or forgotten. Every successful refresh publishes, even an unchanged
    // record, so whatever depends on the terminal runs again; the registry's terminal place follows
    // it (`tellTerminalPlace`), and the offline store re-scopes from there.
    void terminalChanged();

private:
    void publish(State next, bool terminalReplaced);

    TavriloApi &m_api;
    SecureStore &m_store;
    State m_state;
    // Refreshes started, so a late answer knows it has been overtaken.
    LatestAnswer m_refreshes;
    // Moves on as a record is published, so a slow read of the stored copy does not undo a newer one.
    LatestAnswer m_publishes;
    // The last business date that started a refresh.
    std::optional<QString> m_movedTo;
};

// The sentence for a till that does not know its branch.
QString unknownBranchMessage(const TerminalNotifier &notifier);

// Sets the registry's terminal place on every record the notifier publishes.
void tellTerminalPlace(Registry &registry, TerminalNotifier &notifier);

inline const Provider<TerminalNotifier> terminalProvider{
    "terminal", [](Registry &r) {
        auto notifier = std::make_unique<TerminalNotifier>(r.read(apiProvider), r.read(secureStoreProvider));
        tellTerminalPlace(r, *notifier);
        return notifier;
    }};
