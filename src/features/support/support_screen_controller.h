#pragma once

// The support screen's logic: the state of this till at a glance (from the diagnostics snapshot,
// gathered again whenever what it reads changes), the app's update row, the report to support,
// "Copy report" and the till reset section with its dialogs. Everything that ends after the screen
// has gone changes nothing.

#include "core/registry.h"
#include "features/support/diagnostics.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

class AppUpdateCheck;
class DisplayProblemWatch;
class QQuickItem;
class SelfUpdater;

class SupportScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {label, value, flagged} for "Connection", "Menu", "Waiting to sync", "Printers", and "Customer
    // display" while one was asked for and none shows.
    Q_PROPERTY(QVariantList headlines READ headlines NOTIFY stateChanged)
    Q_PROPERTY(QString intro READ intro CONSTANT)
    Q_PROPERTY(QString updateStatus READ updateStatus NOTIFY stateChanged)
    Q_PROPERTY(bool updateFlagged READ updateFlagged NOTIFY stateChanged)
    // The update's action ("Update now", "Download", "How"); empty while none is offered.
    Q_PROPERTY(QString updateAction READ updateAction NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(QString result READ result NOTIFY stateChanged)
    Q_PROPERTY(bool resetChecking READ resetChecking NOTIFY stateChanged)
    Q_PROPERTY(QString resetError READ resetError NOTIFY stateChanged)
public:
    static inline const QString couldNotCheck = QStringLiteral("Could not check — no connection.");

    struct State {
        bool sending = false;
        std::optional<QString> result{};
        bool resetChecking = false;
        std::optional<QString> resetError{};
    };

    // On the registry of the current generation.
    explicit SupportScreenController(QObject *parent = nullptr);
    explicit SupportScreenController(Registry &registry, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    const nlohmann::ordered_json &snapshot() const { return m_snapshot; }
    QVariantList headlines() const;
    QString intro() const;
    QString updateStatus() const;
    bool updateFlagged() const;
    QString updateAction() const;
    bool sending() const { return m_state.sending; }
    QString result() const { return m_state.result.value_or(QString()); }
    bool resetChecking() const { return m_state.resetChecking; }
    QString resetError() const { return m_state.resetError.value_or(QString()); }

    Q_INVOKABLE void send(const QString &note);
    Q_INVOKABLE void copyReport();
    // "Check": the version is asked again.
    Q_INVOKABLE void check();
    Q_INVOKABLE void runUpdateAction(QQuickItem *context);
    // "Reset this till": counts what the till holds, then the blocked dialog, or the question, the
    // manager's PIN and the wipe.
    Q_INVOKABLE void startReset(QQuickItem *context);

signals:
    void stateChanged();

private:
    void follow();
    bool live() const;
    void regather();
    void publish(State next);
    QCoro::Task<> sendReport(QString note);
    QCoro::Task<> reset(QPointer<QQuickItem> context);

    QPointer<Registry> m_registry;
    AppUpdateCheck *m_check = nullptr;
    SelfUpdater *m_updater = nullptr;
    DisplayProblemWatch *m_displayProblem = nullptr;
    nlohmann::ordered_json m_snapshot = nlohmann::ordered_json::object();
    State m_state;
};
