#pragma once

// The record-expense sheet's state: the heads and places on offer (the service's, or offline the
// bundle's heads and the till), the one chosen of each, the four inputs, and recording: on the
// service at once, else held on the till for the sync pass.

#include "core/registry.h"
#include "features/expenses/spend_service.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class RecordSpendForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY stateChanged)
    Q_PROPERTY(QString payee READ payee WRITE setPayee NOTIFY stateChanged)
    Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY stateChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    // Each {id, name, selected}.
    Q_PROPERTY(QVariantList heads READ heads NOTIFY stateChanged)
    // Each {value, label, selected}; chips only with two or more.
    Q_PROPERTY(QVariantList piles READ piles NOTIFY stateChanged)
    // "Out of the till." with exactly one place, else empty.
    Q_PROPERTY(QString pileLine READ pileLine NOTIFY stateChanged)
    // What the spend does to the drawer's figures, for the place chosen.
    Q_PROPERTY(QString drawerLine READ drawerLine NOTIFY stateChanged)
public:
    struct State {
        std::vector<SpendCategory> heads;
        std::vector<SpendPile> piles;
        std::optional<std::int64_t> head;
        std::optional<QString> pile;
        bool loading = true;
        bool saving = false;
        std::optional<QString> error;
        QString amount;
        QString payee;
        QString reference;
        QString note;
    };

    static inline const QString noBranchMessage =
        QStringLiteral("This till does not know which branch it stands in.");
    static inline const QString nothingMessage =
        QStringLiteral("A spend of nothing is not a spend. Enter what was paid.");
    static inline const QString noHeadMessage =
        QStringLiteral("Pick what this was for, so it lands on the right line.");
    static inline const QString notKeptMessage =
        QStringLiteral("This spend could not be kept on this till. Try again.");
    static inline const QString unreadableMessage =
        QStringLiteral("The server's answer could not be read. Close this and try again.");

    // Works on the registry current when it is made.
    explicit RecordSpendForm(QObject *parent = nullptr);

    const State &state() const { return m_state; }

    QString amount() const { return m_state.amount; }
    void setAmount(const QString &text);
    QString payee() const { return m_state.payee; }
    void setPayee(const QString &text);
    QString reference() const { return m_state.reference; }
    void setReference(const QString &text);
    QString note() const { return m_state.note; }
    void setNote(const QString &text);
    bool loading() const { return m_state.loading; }
    bool saving() const { return m_state.saving; }
    QString error() const { return m_state.error.value_or(QString()); }
    QString symbol() const;
    QVariantList heads() const;
    QVariantList piles() const;
    QString pileLine() const;
    QString drawerLine() const;

    // When the sheet is first shown: the choices, from the service while the till is online.
    Q_INVOKABLE void start();
    // `id` is a head's "id" text; one that is no id chooses nothing.
    Q_INVOKABLE void chooseHead(const QString &id);
    Q_INVOKABLE void choosePile(const QString &value);
    // "Record it": checks the branch, the amount and the head, then records. Paid from the till
    // where the shop requires a drawer and none is open, the open-drawer sheet over `over` comes
    // first, and the spend is recorded only once a drawer is open.
    Q_INVOKABLE void record(QQuickItem *over = nullptr);

    // The typed amount as a number; 0 for text that does not read as one.
    static double amountOf(const QString &typed);

signals:
    void stateChanged();
    // Sent or held: the sheet closes with true.
    void recorded();

private:
    Registry *registry() const;
    void publish(State next);
    bool online() const;
    nlohmann::ordered_json body() const;
    QCoro::Task<> loadChoices();
    QCoro::Task<> send(QPointer<QQuickItem> over, std::int64_t branchId, std::optional<QString> categoryName);

    QPointer<Registry> m_registry;
    State m_state;
    bool m_started = false;
};
