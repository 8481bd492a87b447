#pragma once

// New sales whose answer was lost, settled by themselves. Each was kept under its own key with the
// request as it went (`unknown_sale::keep`); once the cart no longer carries it (the cashier went on
// to the next customer, or the till started again) the same request goes again under the same
// key, when the sheet opens, when the link comes back and every half minute while one is left.
// The service answers a key it took with the sale it took, takes one it never had, or refuses it,
// and the cashier is told which. A sale the cart still carries is the pay sheet's: Charge sends it
// again from there; and nothing is settled while the till saves or holds an order, which may be
// the same sale going into the outbox. So one key never goes twice at once.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class UnknownSales : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryEvery{30};

    explicit UnknownSales(Registry &registry);
    ~UnknownSales() override;

    // Settles what is kept: now, or once more after the pass under way.
    void settleSoon();

    // What the cashier is told of a sale of `total` settled by itself.
    static QString savedSentence(const QString &total, const QString &orderNo);
    static QString notSavedSentence(const QString &total, const QString &refusal);

signals:
    // A pass ended; `left` kept sales still wait.
    void passEnded(int left);

private:
    QCoro::Task<> pass();
    void cartMoved();

    QPointer<Registry> m_registry;
    QTimer m_retry;
    bool m_running = false;
    bool m_again = false;
    // Kept sales the cart carried at the last pass: settled as soon as it lets them go.
    QSet<QString> m_carried;
    // A pass stopped while the till was saving or holding an order: it goes on once it is free.
    bool m_waitsForTill = false;
};

inline const Provider<UnknownSales> unknownSalesProvider{
    "unknownSales", [](Registry &r) { return std::make_unique<UnknownSales>(r); }};
