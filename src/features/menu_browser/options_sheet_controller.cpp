/*
 * Turns one options sheet into values a QML view can bind to, and carries the view's taps back to
 * it. A change to the sheet is followed by publish(), which rebuilds the rows and their QML maps
 * and then emits stateChanged(), so the row and chip numbers of a tap count into the list built
 * last. confirm() hands the line to the cart at most once; after that taps and quantity changes
 * are ignored, while a new menu is still taken.
 */
#include "features/menu_browser/options_sheet_controller.h"

#include "core/money.h"
#include "core/stored_image_provider.h"
#include "domain/cart_controller.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
QString kindName(SheetRow::Kind kind) {
    switch (kind) {
    case SheetRow::Kind::heading:
        return u"heading"_s;
    case SheetRow::Kind::included:
        return u"included"_s;
    case SheetRow::Kind::group:
        break;
    }
    return u"group"_s;
}

QVariantMap rowMap(const SheetRow &row) {
    QVariantList chips;
    for (const SheetChip &chip : row.chips) {
        // With quietZero a price of exactly 0 is hidden; a negative one is still shown, without
        // the plus or the accent.
        const bool shown = !(row.quietZero && chip.price == 0);
        chips.append(QVariantMap{
            {u"label"_s, chip.label},
            {u"image"_s, chip.imageUrl.isEmpty() ? QString() : cachedImage(chip.imageUrl).toString()},
            {u"price"_s, chip.price},
            {u"priced"_s, shown},
            {u"plus"_s, shown && row.adds && chip.price > 0},
            {u"accent"_s, shown && !chip.selected && chip.price > 0},
            {u"selected"_s, chip.selected},
        });
    }
    return {
        {u"kind"_s, kindName(row.kind)}, {u"key"_s, row.key},           {u"title"_s, row.title},
        {u"required"_s, row.required},   {u"trailing"_s, row.trailing}, {u"hint"_s, row.hint},
        {u"done"_s, row.done},           {u"multi"_s, row.multi},       {u"chips"_s, chips},
        {u"waiting"_s, row.waiting},
    };
}
} // namespace

OptionsSheetController::OptionsSheetController(OptionsSheet sheet, CartController &cart, QObject *parent)
    : QObject(parent), m_sheet(std::move(sheet)), m_cart(&cart) {
    publish();
}

void OptionsSheetController::publish() {
    // The leading :: picks the free function, which the member sheetRows() would otherwise hide.
    m_rows = ::sheetRows(m_sheet);
    m_rowList.clear();
    for (const SheetRow &row : m_rows)
        m_rowList.append(rowMap(row));
    emit stateChanged();
}

QString OptionsSheetController::title() const { return m_sheet.product().name; }

QString OptionsSheetController::subtitle() const {
    const Product &product = m_sheet.product();
    if (!product.isDeal() || !product.showsPrice()) return {};
    const QString symbol = m_sheet.menu() ? m_sheet.menu()->currencySymbol : u"Rs"_s;
    return u"From "_s + Money::format(product.priceFrom(), symbol);
}

QString OptionsSheetController::missingText() const {
    const QStringList missing = m_sheet.missing();
    if (missing.isEmpty()) return {};
    return u"Choose "_s + missing.join(u" and "_s) + u" first."_s;
}

// A unit price of 4.5 and a quantity of 3 give 13.5. Rounding comes after the multiplication, so a
// rounding error of one unit is not multiplied.
double OptionsSheetController::addAmount() const {
    const auto each = m_sheet.each();
    return each ? Money::round(*each * double(m_sheet.quantity())) : 0;
}

int OptionsSheetController::rowIndex(const QString &key) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key) return int(i);
    return -1;
}

// A row outside the current list is dropped here; tapRow() checks the chip.
void OptionsSheetController::tap(int row, int chip) {
    if (row < 0 || std::size_t(row) >= m_rows.size() || m_added) return;
    tapRow(m_sheet, m_rows[std::size_t(row)], chip);
    publish();
}

void OptionsSheetController::setQuantity(int quantity) {
    if (m_added) return;
    m_sheet.setQuantity(quantity);
    publish();
}

void OptionsSheetController::setMenu(std::shared_ptr<const Menu> menu) {
    m_sheet.setMenu(std::move(menu));
    publish();
}

bool OptionsSheetController::confirm() {
    if (m_added || !m_sheet.canAdd() || !m_cart) return false;
    m_cart->add(m_sheet.sharedProduct(), *m_sheet.variant(), m_sheet.lineChoice());
    // Set before the signal, so a handler that calls confirm() again gets false and adds no second
    // line.
    m_added = true;
    emit added();
    return true;
}
