/*
 * Turns the till's state into one JSON snapshot, files it with support and sums it up for the
 * support screen. gather reads the providers and hands their values to snapshotOf, which touches
 * nothing else; send posts that snapshot with the note and always ends in a sentence to show.
 * headlinesOf works from the JSON alone, so its rows depend on the key names that snapshotOf and
 * printerJson write: a key renamed there has to be renamed here too.
 */
#include "features/support/diagnostics.h"

#include "core/json_values.h"
#include "core/tavrilo_api.h"
#include "domain/terminal_notifier.h"
#include "features/outbox/outbox_notifier.h"
#include "features/printing/local_printers.h"
#include "features/support/app_update.h"

#include <QLoggingCategory>

#include <exception>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcDiagnostics, "tavrilo.support.diagnostics")

Json listLength(const Json &data, const char *key) {
    const Json &value = json_values::at(data, key);
    // null says the list is missing or not an array, which differs from an empty list: seven
    // departments give 7, an empty array gives 0.
    return value.is_array() ? Json(value.size()) : Json(nullptr);
}

// Members are copied one by one, so a field added to LocalPrinter stays out of the report until
// someone adds it here.
Json printerJson(const LocalPrinter &printer) {
    Json out = Json::object();
    out["name"] = printer.name.toStdString();
    out["role"] = printer.role.wire().toStdString();
    out["transport"] = printer.transport.wire().toStdString();
    out["paper"] = printer.paper.toStdString();
    out["is_default"] = printer.isDefault;
    out["is_complete"] = printer.isComplete();
    out["copies"] = printer.copies;
    // Host and MAC are left out when unset, and the port is written for network printers alone, so
    // a missing key means the value does not apply or was never given.
    if (printer.host) out["host"] = printer.host->toStdString();
    if (printer.transport == PrintTransport::network) out["port"] = printer.port;
    if (printer.mac) out["mac"] = printer.mac->toStdString();
    // Tells only whether a server printer is linked, not which one.
    out["mirrors_branch_printer"] = printer.serverPrinterId.has_value();
    return out;
}

// A missing count reads as 0, so headlinesOf can take a snapshot that lacks the key.
std::int64_t countAt(const Json &object, const char *key) {
    return json_values::integerPart(json_values::at(object, key)).value_or(0);
}

bool flagAt(const Json &object, const char *key) {
    const Json &value = json_values::at(object, key);
    return value.is_boolean() && value.get<bool>();
}
} // namespace

Json Diagnostics::snapshotOf(const CachedMenuBundle *bundle, const OutboxState &outbox,
                             const QList<LocalPrinter> &printers,
                             const std::optional<TerminalInfo> &terminal) {
    Json snapshot = Json::object();
    snapshot["app_version"] = this_build::version.toStdString();
    snapshot["app_build"] = this_build::build;
    if (terminal) {
        // Each inner pair begins with a string, which makes nlohmann build an object here and not
        // an array of arrays.
        snapshot["terminal"] = Json{{"id", terminal->id},
                                    {"name", terminal->name.toStdString()},
                                    {"branch", terminal->branch.toStdString()},
                                    {"offline_selling", terminal->offlineSelling}};
    } else {
        snapshot["terminal"] = nullptr;
    }
    if (bundle) {
        const Json &data = bundle->data;
        snapshot["bundle"] =
            Json{{"loaded", true},
                 {"version", json_values::at(data, "version")},
                 {"generated_at", json_values::at(data, "generated_at")},
                 {"max_age_hours", json_values::at(data, "max_age_hours")},
                 {"is_stale", bundle->isStale},
                 {"from_cache", bundle->fromCache},
                 {"products", bundle->productCount ? Json(*bundle->productCount) : Json(nullptr)},
                 {"departments", listLength(data, "departments")}};
    } else {
        snapshot["bundle"] = Json{{"loaded", false}};
    }
    snapshot["outbox"] = Json{{"pending", outbox.pending()},
                              {"needs_attention", outbox.needsAttention()},
                              {"total_held", outbox.counts.all},
                              {"syncing", outbox.syncing}};
    Json list = Json::array();
    for (const LocalPrinter &printer : printers)
        list.push_back(printerJson(printer));
    snapshot["printers"] = std::move(list);
    return snapshot;
}

Json Diagnostics::gather() const {
    const BundleHolder &bundle = m_registry.read(bundleProvider);
    // The bundle stays in a named local because snapshotOf gets a bare pointer, which must be
    // valid for the whole call. Any status but `value` passes null.
    const auto value = bundle.status() == LoadStatus::value ? bundle.value() : nullptr;
    return snapshotOf(value.get(), m_registry.read(outboxProvider).state(),
                      m_registry.read(localPrintersProvider).printers(),
                      m_registry.read(terminalProvider).terminal());
}

QCoro::Task<QString> Diagnostics::send(QString note) {
    try {
        Json body = Json::object();
        // Gathered inside the try, so a provider that throws also ends in notSentMessage and not
        // in an exception for the caller.
        body["snapshot"] = gather();
        const QString trimmed = note.trimmed();
        if (!trimmed.isEmpty()) body["note"] = trimmed.toStdString();
        auto posting = m_registry.read(apiProvider).post(QStringLiteral("terminals/diagnostics"), body);
        // After this wait only locals and static texts are used, not m_registry, so the object
        // itself is no longer needed once the report is on its way.
        const Json answer = co_await posting;
        const Json &message = json_values::at(answer, "message");
        // An empty message would leave the user with a blank confirmation, so it gives way to
        // sentMessage.
        if (message.is_string() && !message.get<std::string>().empty())
            co_return QString::fromStdString(message.get<std::string>());
        co_return sentMessage;
    } catch (const std::exception &error) {
        qCInfo(lcDiagnostics) << "the support report could not be sent:" << error.what();
    } catch (...) {
    }
    co_return notSentMessage;
}

QList<SupportHeadline> Diagnostics::headlinesOf(const Json &snapshot) {
    const Json &bundle = json_values::at(snapshot, "bundle");
    // Without a bundle the snapshot holds only "loaded": false, and the other two flags then read
    // as false.
    const bool loaded = flagAt(bundle, "loaded");
    const bool fromCache = flagAt(bundle, "from_cache");
    const bool stale = flagAt(bundle, "is_stale");

    const Json &outbox = json_values::at(snapshot, "outbox");
    const std::int64_t pending = countAt(outbox, "pending");
    const std::int64_t attention = countAt(outbox, "needs_attention");
    QString waiting =
        QString::number(pending) + (pending == 1 ? QStringLiteral(" sale") : QStringLiteral(" sales"));
    // One pending sale with two needing attention reads "1 sale, 2 need a person"; with none
    // needing attention the second part is dropped.
    if (attention != 0) waiting += QStringLiteral(", %1 need a person").arg(attention);

    const Json &printers = json_values::at(snapshot, "printers");
    std::int64_t total = 0;
    std::int64_t unfinished = 0;
    if (printers.is_array()) {
        for (const Json &printer : printers) {
            ++total;
            // A printer without a readable "is_complete" counts as unfinished. Three printers with
            // one such give "3 set up, 1 not finished".
            if (!flagAt(printer, "is_complete")) ++unfinished;
        }
    }
    QString printerText = QStringLiteral("None set up on this till");
    if (total > 0) {
        printerText = QString::number(total) + QStringLiteral(" set up");
        if (unfinished > 0) printerText += QStringLiteral(", %1 not finished").arg(unfinished);
    }

    // The last value of each row is its flag. "Menu" tests `loaded` before `stale`, because a
    // bundle that was never loaded has no stale flag to go by.
    return {
        {QStringLiteral("Connection"),
         fromCache ? QStringLiteral("Reading its own copy — offline")
                   : QStringLiteral("Talking to the server"),
         fromCache},
        {QStringLiteral("Menu"),
         !loaded ? QStringLiteral("Never pulled")
         : stale ? QStringLiteral("Too old to sell on")
                 : QStringLiteral("Up to date"),
         !loaded || stale},
        {QStringLiteral("Waiting to sync"), waiting, attention != 0},
        {QStringLiteral("Printers"), printerText, total == 0 || unfinished > 0},
    };
}
