#pragma once

// The options sheet's logic as the view sees it: the rows to draw, the footer's message and "Add"
// with its price, and the taps handed back by row and chip. "Add" puts the line into the cart and
// says so with `added()`; the sheet then closes. Nothing reaches the cart before that.

#include "features/menu_browser/options_sheet.h"
#include "features/menu_browser/options_sheet_rows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class CartController;

class OptionsSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by addToCart for the product it opens")
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    // One map per row: kind ("group", "heading", "included"), key, title, required, trailing,
    // hint, done, multi and chips (label, image, price, priced, plus, accent, selected); a chip shows
    // its price only when priced, after a "+" only when plus.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
    Q_PROPERTY(QString missingText READ missingText NOTIFY stateChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY stateChanged)
    Q_PROPERTY(bool showsPrice READ showsPrice NOTIFY stateChanged)
    // The price of the units on "Add"; while no variant is known there is none and "Add" shows "—".
    Q_PROPERTY(bool addPriced READ addPriced NOTIFY stateChanged)
    Q_PROPERTY(double addAmount READ addAmount NOTIFY stateChanged)
    Q_PROPERTY(int quantity READ quantity NOTIFY stateChanged)
public:
    // The cart outlives the controller.
    OptionsSheetController(OptionsSheet sheet, CartController &cart, QObject *parent = nullptr);

    const OptionsSheet &sheet() const { return m_sheet; }
    const std::vector<SheetRow> &sheetRows() const { return m_rows; }
    bool wasAdded() const { return m_added; }

    QString title() const;
    QString subtitle() const;
    QVariantList rows() const { return m_rowList; }
    QString missingText() const;
    bool canAdd() const { return m_sheet.canAdd(); }
    bool showsPrice() const { return m_sheet.product().showsPrice(); }
    bool addPriced() const { return m_sheet.each().has_value(); }
    // The unit price times the quantity, rounded; 0 while no variant is known.
    double addAmount() const;
    int quantity() const { return int(m_sheet.quantity()); }

    // The row at `row` by its key, or -1.
    int rowIndex(const QString &key) const;

    Q_INVOKABLE void tap(int row, int chip);
    Q_INVOKABLE void setQuantity(int quantity);
    // Adds the line when it can; answers whether it did.
    Q_INVOKABLE bool confirm();
    void setMenu(std::shared_ptr<const Menu> menu);

signals:
    void stateChanged();
    void added();

private:
    void publish();

    OptionsSheet m_sheet;
    QPointer<CartController> m_cart;
    std::vector<SheetRow> m_rows;
    QVariantList m_rowList;
    bool m_added = false;
};
