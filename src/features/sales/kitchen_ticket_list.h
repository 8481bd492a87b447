#pragma once

// Reprinting an order's kitchen slips: the service keeps every kitchen ticket it sent for an
// order; the sheet lists them, asks the service to render one again and prints the answer on this
// till's kitchen printer. Offered only while the till has a usable kitchen printer.

#include "core/derived_value.h"
#include "core/registry.h"
#include "features/printing/printer_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// True when a complete printer of the list has the kitchen role.
bool hasKitchenPrinter(const QList<LocalPrinter> &printers);

std::unique_ptr<DerivedValue<bool>> buildTillHasKitchenPrinter(Registry &registry);
// Worked out again whenever the till's printer list is published.
inline const Provider<DerivedValue<bool>> tillHasKitchenPrinterProvider{"tillHasKitchenPrinter",
                                                                        buildTillHasKitchenPrinter};

// "2" for 2 or "2.0", "1.5" for the text "1.50"; "" for anything that reads as no number.
QString kitchenQuantityText(const nlohmann::ordered_json &value);
// "Grill · New", "Whole order" for a ticket without a department.
QString kitchenTicketHeading(const nlohmann::ordered_json &ticket);
// "2 × Fries, 1 × Cola"; a line without a quantity reads "× Fries".
QString kitchenTicketLines(const nlohmann::ordered_json &ticket);

// The last reprint of one ticket in this sheet.
struct KitchenReprintResult {
    bool printed = false;
    QString sentence{};
};

class KitchenTicketList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("openKitchenReprint makes it")
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // Shown as a warning instead of the list; empty for none.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // Loaded without an error and without tickets.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // One map per ticket: {id, heading, lines, printer, busy, hasResult, printed, sentence}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
    Q_PROPERTY(bool reprintAllShown READ reprintAllShown NOTIFY stateChanged)
    Q_PROPERTY(bool reprintAllEnabled READ reprintAllEnabled NOTIFY stateChanged)
public:
    using Json = nlohmann::ordered_json;

    static inline const QString sheetEmptyText =
        QStringLiteral("Nothing was sent to the kitchen for this order.");
    static inline const QString needsInternet =
        QStringLiteral("Reprinting a kitchen slip needs the internet.");
    // For a failure with no sentence of its own (its technical text goes to the log).
    static inline const QString unexpectedText = QStringLiteral("Something went wrong.");
    static inline const QString noKitchenJob = QStringLiteral("There is no kitchen printer to send it to.");

    // Reads the order's tickets at once; the registry must outlive the list or be torn down first.
    KitchenTicketList(Registry &registry, std::int64_t orderId, QString emptyText, QObject *parent = nullptr);

    std::int64_t orderId() const { return m_orderId; }
    bool loading() const { return !m_tickets.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    QString emptyText() const { return m_emptyText; }
    bool empty() const { return m_tickets && !m_error && m_tickets->empty(); }
    QVariantList rows() const;
    bool reprintAllShown() const { return m_tickets && !m_error && m_tickets->size() >= 2; }
    bool reprintAllEnabled() const { return reprintAllShown() && m_busy.empty(); }

    const std::set<std::int64_t> &busy() const { return m_busy; }
    std::optional<KitchenReprintResult> resultOf(std::int64_t ticketId) const;

    // A ticket's "Reprint", given by its "id" text; nothing while that ticket is being reprinted.
    Q_INVOKABLE void reprint(const QString &ticketId);
    // Every ticket in order, one after the other; nothing while any reprint runs.
    Q_INVOKABLE void reprintAll();

signals:
    void stateChanged();

private:
    bool live() const;
    QCoro::Task<> load();
    QCoro::Task<> runReprint(std::int64_t ticketId);
    QCoro::Task<> runReprintAll();
    // Prints the service's job on the kitchen printer and tells how it went.
    QCoro::Task<KitchenReprintResult> printJob(Json job);

    QPointer<Registry> m_registry;
    std::int64_t m_orderId;
    QString m_emptyText;
    std::optional<std::vector<Json>> m_tickets;
    std::optional<QString> m_error;
    std::set<std::int64_t> m_busy;
    std::map<std::int64_t, KitchenReprintResult> m_results;
};

// Shows the kitchen slips of an order as a bottom sheet over the window of `context` and completes
// when it closes. `title` is the short text under the heading: the order's number, or a table.
QCoro::Task<> openKitchenReprint(QQuickItem *context, std::int64_t orderId, QString title);
