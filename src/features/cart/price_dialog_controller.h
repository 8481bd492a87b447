#pragma once

// The price dialog: a cashier with the right types a line's price per unit in place of the menu's,
// or goes back to the menu's. The typed price replaces the product's price only; the line's
// options are still charged on top. PriceDialog.qml is its view.
//
// The cart panel offers the dialog only while a price may be typed, but the right can go while the
// dialog is open (the menu falls back to the till's copy, the user signs out), so "Set" asks again
// at the moment it applies and refuses with the reason when the answer is no.

#include "core/derived_value.h"
#include "domain/cart_line.h"
#include "features/cart/price_override.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class CartController;
class QQuickItem;

class PriceDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openPriceDialog")
    Q_PROPERTY(QString caption READ caption CONSTANT)
    // "The shelf says Rs 450.00."
    Q_PROPERTY(QString shelfText READ shelfText CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    // The line has modifiers or deal picks, charged on top of a typed price.
    Q_PROPERTY(bool chargesOptions READ chargesOptions CONSTANT)
    // A typed price differs from the shelf's: "Use the shelf price" is offered.
    Q_PROPERTY(bool overridden READ overridden CONSTANT)
    // Why the last "Set" was refused; empty when it was not.
    Q_PROPERTY(QString refusal READ refusal NOTIFY stateChanged)
public:
    static inline const QString needsNetworkText = QStringLiteral("A typed price needs the internet.");
    static inline const QString noRightText =
        QStringLiteral("Only a user allowed to set prices can type one.");

    // The cart and the right outlive the controller, or the controller changes nothing.
    PriceDialogController(CartLine line, QString symbol, CartController &cart,
                          DerivedValue<PriceOverride> &rights, QObject *parent = nullptr);

    // The field's text after an edit: only the digits and "." are kept.
    static QString keptPrice(const QString &edited);
    // The text trimmed and read as a decimal number; none when it is not one (empty, a lone point,
    // two points) or no amount of the till.
    static std::optional<double> priceOf(const QString &text);

    QString caption() const { return m_line.title(); }
    QString shelfText() const;
    QString symbol() const { return m_symbol; }
    QString text() const { return m_text; }
    bool chargesOptions() const;
    bool overridden() const { return m_line.isOverridden(); }
    QString refusal() const { return m_refusal; }

    Q_INVOKABLE void edit(const QString &text);
    // "Set" and Enter: stores the rounded price and closes; stays open on a text that is no price,
    // and on a price the till may not take now (saying why).
    Q_INVOKABLE void apply();
    // "Use the shelf price".
    Q_INVOKABLE void useShelfPrice();

public slots:
    // "Cancel", and the dialog closed any other way: nothing changes.
    void cancel();

signals:
    void stateChanged();
    void closeRequested();

private:
    CartLine m_line;
    QString m_symbol;
    QPointer<CartController> m_cart;
    QPointer<DerivedValue<PriceOverride>> m_rights;
    QString m_text;
    QString m_refusal;
};

// Shows the dialog for `line` on the window of `context` and completes when it closes. Throws
// std::invalid_argument when `context` is not shown in a window.
QCoro::Task<> openPriceDialog(QQuickItem *context, CartLine line, QString symbol, CartController &cart,
                              DerivedValue<PriceOverride> &rights);
