#pragma once

// The drawers closed on this till in the last 30 days of the trusted clock, from the till's own
// table: drawers closed on other tills, or before the till's data was wiped, are not listed. Each
// can print its declaration slip again.

#include "core/registry.h"
#include "data/db/drawer_tables.h"
#include "features/printing/print_outcome.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

class PastDrawersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY drawersChanged)
    // {uuid, title, detail, difference, below} per drawer, newest close first; `difference` is
    // empty when the drawer kept none, `below` marks a drawer that came up short.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY drawersChanged)
    // The client uuid of the drawer whose slip is printing; empty while none is.
    Q_PROPERTY(QString printing READ printing NOTIFY printChanged)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY printChanged)
    Q_PROPERTY(bool outcomeOk READ outcomeOk NOTIFY printChanged)
    Q_PROPERTY(QString outcome READ outcome NOTIFY printChanged)
public:
    static constexpr std::chrono::seconds window{30 * 24 * 3600};

    struct State {
        std::optional<std::vector<LocalShift>> drawers{};
        std::optional<QString> printing{};
        std::optional<PrintOutcome> outcome{};
    };

    // On the registry of the current generation.
    explicit PastDrawersController(QObject *parent = nullptr);
    explicit PastDrawersController(Registry &registry, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    bool loaded() const { return m_state.drawers.has_value(); }
    QVariantList cards() const;
    QString printing() const { return m_state.printing.value_or(QString()); }
    bool hasOutcome() const { return m_state.outcome.has_value(); }
    bool outcomeOk() const { return m_state.outcome && m_state.outcome->ok; }
    QString outcome() const { return m_state.outcome ? m_state.outcome->sentence() : QString(); }

    // The figures a drawer froze at its close; none when its totals are empty or not a JSON object.
    static std::optional<nlohmann::ordered_json> frozenFigures(const LocalShift &drawer);

    Q_INVOKABLE void load();
    // Prints the drawer's slip again; nothing while another slip prints.
    Q_INVOKABLE void print(const QString &clientUuid);

signals:
    void drawersChanged();
    void printChanged();

private:
    bool live() const { return m_registry && !m_registry->isTornDown(); }
    QCoro::Task<> read();
    QCoro::Task<> reprint(LocalShift drawer);

    QPointer<Registry> m_registry;
    State m_state;
};
