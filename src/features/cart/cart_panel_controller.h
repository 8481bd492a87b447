#pragma once

// The cart panel: the order being rung with its header (item count, clearing the order), the order
// type bar with the table of a dine-in order, and the lines newest first, the newest line added
// shown selected. Every change of the cart goes through the cart controller; the panel only shows
// the cart and calls it.

#include "core/registry.h"
#include "domain/cart.h"
#include "domain/order_settings.h"
#include "features/cart/cart_lines_model.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the panel's header and order type bar show of a cart.
struct CartPanelView {
    std::int64_t itemCount = 0;
    // "1 ITEM", "3 ITEMS".
    QString countText{};
    // "3 item(s) come off the screen. Nothing has been paid for."
    QString clearText{};
    bool newOrder = true;
    QString orderType{};
    // The enabled types, and the cart's own when a placed order has one the shop no longer offers.
    QStringList types{};
    bool segmentsShown = false;
    bool tableRowShown = false;
    QString tableNumber{};
    // Empty for a new order: the row prompts for it.
    bool tableMissing = false;

    bool operator==(const CartPanelView &) const = default;
};

CartPanelView cartPanelOf(const Cart &cart, const OrderTypes &types, bool tableRequired);

// The key of the line to select after the cart went from `previous` to `next`: the last, in the
// cart's order, of the lines whose keys were not in `previous`; none when no line is new.
std::optional<QString> newLineKey(const QSet<QString> &previous, const Cart &next);

// A recalled order with lines the kitchen does not have yet.
bool hasUnsentLines(const Cart &cart);

class CartPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CartLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY stateChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY stateChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY stateChanged)
    Q_PROPERTY(QString clearText READ clearText NOTIFY stateChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(bool priceAllowed READ priceAllowed NOTIFY stateChanged)
    Q_PROPERTY(bool newOrder READ newOrder NOTIFY stateChanged)
    Q_PROPERTY(QString orderType READ orderType NOTIFY stateChanged)
    // [{label, value}] for the segmented control.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY stateChanged)
    Q_PROPERTY(bool segmentsShown READ segmentsShown NOTIFY stateChanged)
    Q_PROPERTY(bool tableRowShown READ tableRowShown NOTIFY stateChanged)
    Q_PROPERTY(QString tableNumber READ tableNumber NOTIFY stateChanged)
    Q_PROPERTY(bool tableMissing READ tableMissing NOTIFY stateChanged)
public:
    // On the cart, settings and menu of the current registry generation.
    explicit CartPanelController(QObject *parent = nullptr);

    const CartPanelView &view() const { return m_view; }
    CartLinesModel *lines() { return &m_lines; }
    bool hasLines() const { return !m_lines.cards().empty(); }
    int itemCount() const { return int(m_view.itemCount); }
    QString countText() const { return m_view.countText; }
    QString clearText() const { return m_view.clearText; }
    QString selectedKey() const { return m_selected.value_or(QString()); }
    QString symbol() const { return m_symbol; }
    bool priceAllowed() const { return m_priceAllowed; }
    bool newOrder() const { return m_view.newOrder; }
    QString orderType() const { return m_view.orderType; }
    QVariantList segments() const;
    bool segmentsShown() const { return m_view.segmentsShown; }
    bool tableRowShown() const { return m_view.tableRowShown; }
    QString tableNumber() const { return m_view.tableNumber; }
    bool tableMissing() const { return m_view.tableMissing; }

    // Selects the line, or deselects it when it is the selected one.
    Q_INVOKABLE void tapLine(const QString &key);
    Q_INVOKABLE void setQuantity(const QString &key, int quantity);
    Q_INVOKABLE void remove(const QString &key);
    // Only a new order changes its type or table.
    Q_INVOKABLE void setOrderType(const QString &type);
    Q_INVOKABLE void setTableNumber(const QString &text);
    Q_INVOKABLE void clear();

signals:
    void stateChanged();

private:
    Registry *registry() const;
    void followCart();
    void refresh();

    QPointer<Registry> m_registry;
    CartLinesModel m_lines;
    QSet<QString> m_keys;
    std::optional<QString> m_selected;
    QString m_symbol = QStringLiteral("Rs");
    bool m_priceAllowed = false;
    CartPanelView m_view;
};
