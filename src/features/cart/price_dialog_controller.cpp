/*
 * Lets a typed price replace a cart line's shelf price. The field's text is filtered on every edit
 * but parsed only when it is applied, and the cart is written only after the right has been read
 * again. Applying, going back to the shelf price and cancelling all end in closeRequested, while a
 * refusal keeps the dialog open with its reason. The opener hands the controller over to the
 * dialog and then just waits for the end.
 */
#include "features/cart/price_dialog_controller.h"

#include "core/money.h"
#include "domain/cart_controller.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <memory>

namespace {
const QString priceDialogFile = QStringLiteral("features/cart/PriceDialog.qml");
}

PriceDialogController::PriceDialogController(CartLine line, QString symbol, CartController &cart,
                                             DerivedValue<PriceOverride> &rights, QObject *parent)
    : QObject(parent), m_line(std::move(line)), m_symbol(std::move(symbol)), m_cart(&cart), m_rights(&rights),
      m_text(Money::trim(m_line.typedPrice().value_or(m_line.shelfPrice()))) {}

// Filters characters only: "Rs 12.5.0" becomes "12.5.0", and the second point is left for priceOf
// to turn down.
QString PriceDialogController::keptPrice(const QString &edited) {
    QString kept;
    for (const QChar c : edited)
        if ((c >= u'0' && c <= u'9') || c == u'.') kept.append(c);
    return kept;
}

std::optional<double> PriceDialogController::priceOf(const QString &text) {
    const QString trimmed = text.trimmed();
    int digits = 0;
    int points = 0;
    for (const QChar c : trimmed) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !Money::isAmount(value)) return std::nullopt;
    return value;
}

QString PriceDialogController::shelfText() const {
    return QStringLiteral("The shelf says ") + Money::format(m_line.shelfPrice(), m_symbol) + u'.';
}

bool PriceDialogController::chargesOptions() const {
    if (!m_line.modifiers().empty() || !m_line.dealPicks().empty()) return true;
    // The outer list may hold halves with nothing on them, so each half is looked into.
    for (const auto &half : m_line.halfModifiers())
        if (!half.empty()) return true;
    return false;
}

void PriceDialogController::edit(const QString &text) {
    m_text = keptPrice(text);
    m_refusal.clear();
    // Always told, so dropped characters leave the field as well.
    emit stateChanged();
}

void PriceDialogController::apply() {
    const std::optional<double> price = priceOf(m_text);
    if (!price || *price < 0) return;
    // When the rights are gone, the default allows nothing and the refusal is noRightText.
    const PriceOverride rights = m_rights ? m_rights->value() : PriceOverride{};
    if (!rights.allowed) {
        m_refusal = rights.needsNetwork ? needsNetworkText : noRightText;
        emit stateChanged();
        return;
    }
    if (m_cart) m_cart->setPrice(m_line.key(), Money::round(*price));
    emit closeRequested();
}

void PriceDialogController::useShelfPrice() {
    // No value takes the typed price off the line, where a number would set one.
    if (m_cart) m_cart->setPrice(m_line.key(), std::nullopt);
    emit closeRequested();
}

void PriceDialogController::cancel() { emit closeRequested(); }

QCoro::Task<> openPriceDialog(QQuickItem *context, CartLine line, QString symbol, CartController &cart,
                              DerivedValue<PriceOverride> &rights) {
    auto controller =
        std::make_unique<PriceDialogController>(std::move(line), std::move(symbol), cart, rights);
    QObject *dialog = openQmlDialog(context, priceDialogFile, std::move(controller), "the price dialog");
    co_await openUntilEnded(dialog);
}
