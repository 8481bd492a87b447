#pragma once

// What the order detail shows of one sale and what its actions change: the order as last merged
// from the service's answers, whether a service action or a print is running, and the sentence at
// the foot. The screen's controller owns it for as long as the page is open, so an action that
// resumes after an await holds a QPointer to it: a null pointer means the page was closed and the
// answer is dropped.

#include "features/sales/order_fields.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class OrderDetailState : public QObject {
    Q_OBJECT
public:
    // `order` is one order of the sales list as the service sends orders; `symbol` the currency
    // symbol the sales history was opened with, used for every amount.
    OrderDetailState(order_fields::Json order, QString symbol, QObject *parent = nullptr);

    // The order as last merged, or the one the page was opened with before any merge.
    const order_fields::Json &order() const { return m_latest ? *m_latest : m_given; }
    // The service's id of the order ("id" truncated; 0 when absent), used in every action's path.
    std::int64_t orderId() const;
    const QString &symbol() const { return m_symbol; }

    bool busy() const { return m_busy; }
    bool printing() const { return m_printing; }
    const std::optional<QString> &message() const { return m_message; }

    // Puts every key of `answer` over a copy of the shown order; keys it lacks keep their values.
    // An answer that is not an object leaves the order as it was.
    void merge(const order_fields::Json &answer);

    // The protocol every service action follows: busy with no sentence while it runs, then not
    // busy with its sentence (none for nullopt).
    void beginAction();
    void finishAction(std::optional<QString> sentence);
    // Between a refusal that names an approval token and the manager's PIN dialog the page is
    // usable again, with no sentence yet.
    void setBusy(bool busy);
    void setPrinting(bool printing);
    void setMessage(std::optional<QString> message);

signals:
    void orderChanged();
    void stateChanged();

private:
    order_fields::Json m_given;
    std::optional<order_fields::Json> m_latest;
    QString m_symbol;
    bool m_busy = false;
    bool m_printing = false;
    std::optional<QString> m_message;
};
