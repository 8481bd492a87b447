#pragma once

// The sheet that records a new cash movement or changes one the service has: the direction (only
// a change may turn it round), the amount, the reason out of the shop's list, a note and, for a
// change, why it is being changed. A change the service wants a manager for asks for the PIN and
// sends again with the approval's token. `openCashMovementSheet` shows it and answers the
// movement recorded or changed, or nothing when the sheet was dismissed.

#include "core/registry.h"
#include "features/cash_movements/cash_move.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

class CashMovementSheetForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openCashMovementSheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    Q_PROPERTY(bool changing READ changing CONSTANT)
    Q_PROPERTY(bool cashIn READ cashIn NOTIFY stateChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)
    Q_PROPERTY(QString startAmount READ startAmount CONSTANT)
    Q_PROPERTY(QString startNote READ startNote CONSTANT)
    // Each {id, name, selected}, in the order offered.
    Q_PROPERTY(QVariantList reasons READ reasons NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stateChanged)
public:
    struct State {
        CashDirection direction = CashDirection::cashIn;
        std::optional<std::int64_t> reasonId;
        QString amount;
        QString note;
        QString why;
        bool saving = false;
        std::optional<QString> error;
    };

    static inline const QString needsInternetMessage =
        QStringLiteral("Changing a cash in or cash out needs the internet.");
    static inline const QString noDrawerMessage = QStringLiteral("Open the drawer first.");

    // For a new movement of `direction`, or to change `editing`; works on `registry`.
    CashMovementSheetForm(Registry &registry, CashDirection direction, std::optional<CashMove> editing,
                          QObject *parent = nullptr);

    const State &state() const { return m_state; }
    // The movement recorded or changed, once the sheet has saved.
    const std::optional<CashMove> &result() const { return m_result; }

    QString title() const;
    QString subtitle() const;
    bool changing() const { return m_editing.has_value(); }
    bool cashIn() const { return m_state.direction == CashDirection::cashIn; }
    QString currencySymbol() const { return m_symbol; }
    QString startAmount() const;
    QString startNote() const { return m_editing ? m_editing->note.value_or(QString()) : QString(); }
    QVariantList reasons() const;
    QString error() const { return m_state.error.value_or(QString()); }
    bool saving() const { return m_state.saving; }
    bool ready() const;
    QString saveLabel() const;

    // The reasons offered for the chosen direction, in the shop's order; for a change, the
    // movement's own reason first when the shop no longer lists it and the direction is its own.
    QList<CashMovementReason> offered() const;
    // The typed amount when it is a number above zero.
    static std::optional<double> figureOf(const QString &typed);

    Q_INVOKABLE void setCashIn(bool cashIn);
    // `id` is a reason's "id" text; one that is no id chooses nothing.
    Q_INVOKABLE void chooseReason(const QString &id);
    Q_INVOKABLE void setAmount(const QString &amount);
    Q_INVOKABLE void setNote(const QString &note);
    Q_INVOKABLE void setWhy(const QString &why);
    // `host` shows the manager PIN dialog when the service asks for one.
    Q_INVOKABLE void save(QQuickItem *host);

signals:
    void stateChanged();
    // Saved: the sheet closes.
    void finished();

private:
    QCoro::Task<> saveWith(std::optional<QString> token, QPointer<QQuickItem> host);
    Registry *registry() const;
    void readShop(Registry &registry);
    void publish(State next);

    QPointer<Registry> m_registry;
    std::optional<CashMove> m_editing;
    QList<CashMovementReason> m_shopReasons;
    QString m_symbol = QStringLiteral("Rs");
    State m_state;
    std::optional<CashMove> m_result;
};

// Shows the sheet over the window of `context`; answers the movement saved, or nothing.
QCoro::Task<std::optional<CashMove>> openCashMovementSheet(QQuickItem *context, CashDirection direction,
                                                           std::optional<CashMove> editing = std::nullopt);
