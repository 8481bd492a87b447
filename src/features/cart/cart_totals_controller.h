#pragma once

// The foot of the cart panel as texts and flags: which placed order the cart settles, the sale's
// details, the goods total and the amount to pay (the lines added up: tax, discounts and delivery
// are worked out on the pay sheet), the warning that a typed price needs the internet, and the
// discount or write-off. It follows every published cart at once and never runs on a timer.

#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/cart.h"
#include "features/cart/price_override.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CartController;
class MenuHolder;

struct CartTotalsView {
    bool hasLines = false;
    // The cart's items total: both "GOODS" and "TO PAY"; a discount never lowers it.
    double goods = 0;
    // The cart settles a placed order: "Settling Table 12", or "Settling a placed order".
    bool settling = false;
    QString settlingText{};
    // "Staff meal · Channel · Area · <customer>", or empty when the sale has no details yet.
    QString detailsText{};
    bool typedPriceNeedsNetwork = false;
    // The discount strip: "Written off — <reason>" (danger), "10% off" or "Rs 150.00 off".
    QString stripText{};
    bool writtenOff = false;
    // A manager's approval stands behind the discount or the write-off.
    bool approved = false;
    // "Leave it" asks first: the recalled order has lines the kitchen does not have yet, which
    // leaving would lose.
    bool leaveAsks = false;
    // The question's text: "3 item(s) come off the screen. Nothing has been paid for."
    QString leaveText{};

    bool operator==(const CartTotalsView &) const = default;
};

// "3 item(s) come off the screen. Nothing has been paid for.", or, for a sale the service may have
// taken though no answer said so, that it may already be paid; for a recalled order, that clearing
// it neither pays nor cancels it.
QString clearOrderText(const Cart &cart);

CartTotalsView cartTotalsOf(const Cart &cart, const PriceOverride &rights, const QString &symbol);

class CartTotalsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY stateChanged)
    Q_PROPERTY(double goods READ goods NOTIFY stateChanged)
    Q_PROPERTY(bool settling READ settling NOTIFY stateChanged)
    Q_PROPERTY(QString settlingText READ settlingText NOTIFY stateChanged)
    Q_PROPERTY(QString detailsText READ detailsText NOTIFY stateChanged)
    Q_PROPERTY(bool typedPriceNeedsNetwork READ typedPriceNeedsNetwork NOTIFY stateChanged)
    Q_PROPERTY(QString stripText READ stripText NOTIFY stateChanged)
    Q_PROPERTY(bool writtenOff READ writtenOff NOTIFY stateChanged)
    Q_PROPERTY(bool approved READ approved NOTIFY stateChanged)
    Q_PROPERTY(bool leaveAsks READ leaveAsks NOTIFY stateChanged)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY stateChanged)
public:
    // On the cart, the price right and the menu of the current registry generation.
    explicit CartTotalsController(QObject *parent = nullptr);
    // The three outlive the controller; `menu` may be null (then "Rs").
    CartTotalsController(CartController &cart, DerivedValue<PriceOverride> &rights, MenuHolder *menu,
                         QObject *parent = nullptr);

    const CartTotalsView &view() const { return m_view; }
    QString symbol() const { return m_symbol; }
    bool hasLines() const { return m_view.hasLines; }
    double goods() const { return m_view.goods; }
    bool settling() const { return m_view.settling; }
    QString settlingText() const { return m_view.settlingText; }
    QString detailsText() const { return m_view.detailsText; }
    bool typedPriceNeedsNetwork() const { return m_view.typedPriceNeedsNetwork; }
    QString stripText() const { return m_view.stripText; }
    bool writtenOff() const { return m_view.writtenOff; }
    bool approved() const { return m_view.approved; }
    bool leaveAsks() const { return m_view.leaveAsks; }
    QString leaveText() const { return m_view.leaveText; }

    // "Leave it": empties the cart at once; the view asks first when `leaveAsks`.
    Q_INVOKABLE void leave();

signals:
    void stateChanged();

private:
    void follow();
    void refresh();

    QPointer<CartController> m_cart;
    QPointer<DerivedValue<PriceOverride>> m_rights;
    QPointer<MenuHolder> m_menu;
    QString m_symbol = QStringLiteral("Rs");
    CartTotalsView m_view;
};
