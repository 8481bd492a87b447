#pragma once

// The snapshot of this till that goes to support: the app's build, the terminal, the menu bundle,
// the outbox and the printers. It is built field by field from those values alone, so nothing
// secret (no password, PIN, token, printer key) and nothing about customers or orders can reach it.

#include "core/registry.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_info.h"
#include "features/outbox/outbox_state.h"
#include "features/printing/printer_records.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

// One row of the support screen's panel, read from a snapshot.
struct SupportHeadline {
    QString label;
    QString value;
    bool flagged = false;
    bool operator==(const SupportHeadline &) const = default;
};

class Diagnostics {
public:
    static inline const QString sentMessage =
        QStringLiteral("Sent to Tavrilo support. We will get back to you.");
    static inline const QString notSentMessage = QStringLiteral(
        "That could not be sent — the till needs the internet to file a report. Read the details "
        "out instead, or try again when the connection is back.");

    // Reads the providers of `registry` when asked; it must outlive the object.
    explicit Diagnostics(Registry &registry) : m_registry(registry) {}

    // Keys in this order: "app_version", "app_build", "terminal", "bundle", "outbox", "printers".
    // No bundle (loading, failed) is {"loaded": false}; no terminal is null.
    static nlohmann::ordered_json snapshotOf(const CachedMenuBundle *bundle, const OutboxState &outbox,
                                             const QList<LocalPrinter> &printers,
                                             const std::optional<TerminalInfo> &terminal);
    // The snapshot of the till as it stands.
    nlohmann::ordered_json gather() const;
    // Files the report with the trimmed note (left out when empty); the service's "message", or a
    // sentence of our own. Never fails.
    QCoro::Task<QString> send(QString note);

    // "Connection", "Menu", "Waiting to sync" and "Printers" as the snapshot has them.
    static QList<SupportHeadline> headlinesOf(const nlohmann::ordered_json &snapshot);

private:
    Registry &m_registry;
};
