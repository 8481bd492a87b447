#pragma once

// The close-drawer sheet's state: the drawer's declaration before the close (the service's
// figures, else the till's), the sales still waiting in the outbox, whether the receipt printer can
// take the slip, the counted total, and after the close the declaration it gave and its slip. The
// opening float can be corrected from here before the close, on the service only, with a
// manager's approval when the service asks for one.

#include "core/registry.h"
#include "features/printing/print_outcome.h"
#include "features/shifts/shift_service.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <optional>

class CloseShiftForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString count READ count WRITE setCount NOTIFY stateChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // The figures shown: the close's declaration once closed, else those loaded.
    Q_PROPERTY(bool figuresKnown READ figuresKnown NOTIFY stateChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY stateChanged)
    // Before the close, with a drawer current: the opening amount may be changed.
    Q_PROPERTY(bool mayChangeFloat READ mayChangeFloat NOTIFY stateChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY stateChanged)
    // The printer's problem before the close; empty while it is ready or not yet known.
    Q_PROPERTY(QString readinessText READ readinessText NOTIFY stateChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY stateChanged)
    Q_PROPERTY(bool maySubmit READ maySubmit NOTIFY stateChanged)
    Q_PROPERTY(bool printing READ printing NOTIFY stateChanged)
    Q_PROPERTY(QString printedText READ printedText NOTIFY stateChanged)
    Q_PROPERTY(bool printedOk READ printedOk NOTIFY stateChanged)
    Q_PROPERTY(QString printLabel READ printLabel NOTIFY stateChanged)
    // Closed on the till, its close not on the service yet.
    Q_PROPERTY(bool closedOffline READ closedOffline NOTIFY stateChanged)
public:
    using Json = nlohmann::ordered_json;

    struct State {
        QString count;
        std::optional<Json> figures;
        // The figures are the till's own, worked out when the service could not give them: they
        // hold the sales still waiting to go up.
        bool figuresTillsOwn = false;
        std::optional<ShiftClose> closed;
        bool busy = false;
        std::optional<QString> error;
        int pending = 0;
        // The drawer's cash movements and expenses still held on the till.
        int heldMoney = 0;
        // The branch's orders still open on the service; none when they could not be counted.
        std::optional<int> openOrders;
        std::optional<PrintOutcome> readiness;
        std::optional<PrintOutcome> printed;
        bool printing = false;
    };

    static inline const QString notANumberMessage = QStringLiteral("Enter the counted cash as a number.");
    static inline const QString needsInternetMessage =
        QStringLiteral("Changing the opening amount needs the internet.");
    static inline const QString approvalReason = QStringLiteral("Changing the drawer's opening amount");
    static inline const QString unexpectedMessage = QStringLiteral("Something went wrong.");
    static inline const QString noConnectionMessage = QStringLiteral(
        "No connection. The drawer is closed on this till and goes up as soon as the network is back.");

    // Works on the registry current when it is made.
    explicit CloseShiftForm(QObject *parent = nullptr);

    const State &state() const { return m_state; }

    QString count() const { return m_state.count; }
    void setCount(const QString &count);
    bool closed() const { return m_state.closed.has_value(); }
    QString title() const;
    QString subtitle() const;
    bool busy() const { return m_state.busy; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool figuresKnown() const { return shownFigures() != nullptr; }
    QVariantList sections() const;
    QVariantMap banner() const;
    bool mayChangeFloat() const;
    QString pendingText() const;
    QString readinessText() const;
    QString submitLabel() const;
    bool maySubmit() const { return !m_state.count.trimmed().isEmpty(); }
    bool printing() const { return m_state.printing; }
    QString printedText() const { return m_state.printed ? m_state.printed->sentence() : QString(); }
    bool printedOk() const { return m_state.printed && m_state.printed->ok; }
    QString printLabel() const {
        return m_state.printed ? QStringLiteral("Print again") : QStringLiteral("Print");
    }
    bool closedOffline() const { return m_state.closed && !m_state.closed->shift.closeSynced; }

    // When the sheet is first shown: loads the figures and checks the printer, side by side.
    Q_INVOKABLE void start();
    Q_INVOKABLE void checkAgain();
    // Closes the drawer with the counted total; a count that is not a number closes nothing.
    Q_INVOKABLE void closeDrawer();
    // The slip of the closed drawer; nothing before the close or while a print runs.
    Q_INVOKABLE void print();

    // The opening-amount dialog: what its amount starts with (the current float as it stands),
    // and whether it may save.
    Q_INVOKABLE QString floatStartText() const;
    Q_INVOKABLE bool floatSavable(const QString &amount, const QString &reason) const;
    // Sends the new float with the reason; `host` shows the manager PIN dialog when one is asked.
    Q_INVOKABLE void changeOpeningFloat(const QString &amount, const QString &reason, QQuickItem *host);

    static std::optional<double> countOf(const QString &typed);
    static std::optional<double> floatOf(const QString &typed);
    static QString floatText(double openingFloat);

signals:
    void stateChanged();

private:
    const Json *shownFigures() const;
    // The figures as the view shows them: before the close, with the count as typed so far.
    Json figuresWithTheCount() const;
    QCoro::Task<> loadFigures();
    QCoro::Task<> checkPrinter();
    QCoro::Task<> closeWith(double counted);
    QCoro::Task<> printSlip();
    QCoro::Task<> changeFloat(std::optional<QString> token, double amount, QString reason,
                              QPointer<QQuickItem> host);
    Registry *registry() const;
    void publish(State next);

    QPointer<Registry> m_registry;
    State m_state;
    bool m_started = false;
};
