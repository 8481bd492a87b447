#pragma once

// The logic of one sale's page: what it shows of the order (always the order as last merged from
// the service's answers), "Print again", "Kitchen slips" and the three actions the service does.
// It owns the page's OrderDetailState; an action that resumes after the page closed finds its
// pointer to the state null and drops the answer.

#include "core/registry.h"
#include "features/sales/order_detail_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class OrderDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("openOrder makes it")
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(bool kitchenSlipsShown READ kitchenSlipsShown NOTIFY stateChanged)
    Q_PROPERTY(bool printing READ printing NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY stateChanged)
    Q_PROPERTY(bool voided READ voided NOTIFY stateChanged)
    Q_PROPERTY(QStringList facts READ facts NOTIFY stateChanged)
    // {text, tone}: tone "danger" or "muted".
    Q_PROPERTY(QVariantList notes READ notes NOTIFY stateChanged)
    Q_PROPERTY(QString soldHeading READ soldHeading NOTIFY stateChanged)
    // {quantity, name, rows: [{kind, text, price}], subtotal, hasOriginal, original}.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY stateChanged)
    Q_PROPERTY(QString totalsHeading READ totalsHeading NOTIFY stateChanged)
    // {kind, label, amount, dividerAbove}.
    Q_PROPERTY(QVariantList totals READ totals NOTIFY stateChanged)
    // {key, returnNo, meta, items, reason, refundLabel, amount}.
    Q_PROPERTY(QVariantList returns READ returns NOTIFY stateChanged)
    Q_PROPERTY(bool netShown READ netShown NOTIFY stateChanged)
    Q_PROPERTY(double net READ net NOTIFY stateChanged)
    Q_PROPERTY(bool maySend READ maySend NOTIFY stateChanged)
    Q_PROPERTY(QString fiscalSentence READ fiscalSentence NOTIFY stateChanged)
    Q_PROPERTY(bool mayChangeMethod READ mayChangeMethod NOTIFY stateChanged)
    Q_PROPERTY(bool mayReturn READ mayReturn NOTIFY stateChanged)
public:
    using Json = order_fields::Json;

    // `order` is one order of the sales list; `symbol` the currency symbol of every amount.
    OrderDetailController(Registry &registry, Json order, QString symbol, QObject *parent = nullptr);

    OrderDetailState &state() { return *m_state; }
    const Json &order() const { return m_state->order(); }

    QString title() const;
    QString symbol() const { return m_state->symbol(); }
    bool kitchenSlipsShown() const;
    bool printing() const { return m_state->printing(); }
    bool busy() const { return m_state->busy(); }
    QString message() const { return m_state->message().value_or(QString()); }
    QString typeLabel() const;
    bool voided() const;
    QStringList facts() const;
    QVariantList notes() const;
    QString soldHeading() const;
    QVariantList lines() const;
    QString totalsHeading() const;
    QVariantList totals() const;
    QVariantList returns() const;
    bool netShown() const;
    double net() const;
    bool maySend() const;
    QString fiscalSentence() const;
    bool mayChangeMethod() const;
    bool mayReturn() const;

    // "Print again": the service's receipt of the order on the receipt printer.
    Q_INVOKABLE void reprint();
    // "Kitchen slips": the sheet of the order's kitchen tickets over the window of `context`.
    Q_INVOKABLE void openKitchenSlips(QQuickItem *context);
    // The three actions the service does; each is refused while another runs.
    Q_INVOKABLE void returnItems(QQuickItem *context);
    Q_INVOKABLE void changePaymentMethod(QQuickItem *context);
    Q_INVOKABLE void sendToAuthority();

signals:
    void stateChanged();

private:
    bool live() const;
    QCoro::Task<> runReprint();

    QPointer<Registry> m_registry;
    OrderDetailState *m_state;
};
