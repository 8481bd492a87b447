/*
 * Shows the offers, the free item and the promo code of the current quote, and carries the
 * cashier's choices to the cart. `refresh` rebuilds the values and the offer chips, and signals
 * each only when it differs from the copy last shown. Choices that may alter the price change the
 * cart inside the sheet's `restate`, while a promo code being typed stays in the sheet's state
 * until it is applied. Changes to the cart are refused while the sheet is saving.
 */
#include "features/pay_sheet/pay_offers_section.h"

#include "core/json_values.h"
#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "features/menu_browser/free_item_sheet_controller.h"
#include "features/pay_sheet/pay_sections.h"
#include "features/pay_sheet/pay_sheet_section_host.h"

#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

PayOffersSection::PayOffersSection(PaySheetSectionHost &sheet) : m_sheet(sheet) {}

// Serves both the view and `tapOffer`, so a tap that arrives after a manual discount was set is
// refused by the same rule that greys the offers out.
bool PayOffersSection::offersPickable() const {
    const Cart &cart = m_sheet.cart().cart();
    return !cart.discount && !cart.isFoc;
}

bool PayOffersSection::freeItemAsked() const {
    const PaySheetState &s = m_sheet.state();
    const std::shared_ptr<const Menu> &menu = m_sheet.menu();
    // The order matters: the quote, its gift and the menu are each tested before `freeItemAsks`
    // dereferences them.
    return !s.quoting && s.quote && s.quote->freeGift && menu && freeItemAsks(*menu, *s.quote->freeGift);
}

PayOffersSection::Shown PayOffersSection::shownNow() const {
    const PaySheetState &s = m_sheet.state();
    const Cart &cart = m_sheet.cart().cart();
    Shown next;
    next.showsOffers = !s.quoting && s.quote && !s.quote->offers.empty();
    next.title = s.quote ? offersTitle(*s.quote, cart.noOffer) : QString();
    next.pickable = offersPickable();
    next.asksFreeItem = freeItemAsked();
    // `asksFreeItem` is true only when the quote and its gift exist, so this line and the block
    // below read them without testing again.
    next.freeItemNeedsChoice = next.asksFreeItem && s.quote->freeGift->needsChoice;
    if (next.asksFreeItem) {
        // The quote may list no free line yet; the text is then made from the gift alone,
        // otherwise from the first line.
        const std::vector<FreeLine> &lines = s.quote->freeLines;
        next.freeItemLine = ::freeItemLine(
            *s.quote->freeGift, lines.empty() ? std::nullopt : std::optional<FreeLine>(lines.front()));
    }
    next.showsPromo = !s.quoting && !cart.isFoc;
    next.promoCode = s.promoCode;
    next.promoApplied = s.quote && s.quote->promoApplied;
    next.promoError = s.quote ? s.quote->promoError.value_or(QString()) : QString();
    next.promoHeld = cart.promoCode.has_value();
    next.manualDiscount = cart.discount.has_value();
    return next;
}

QVariantList PayOffersSection::chipsNow() const {
    const PaySheetState &s = m_sheet.state();
    // Only a missing quote empties the chips. While a new quote is under way they stay as they
    // are, and `showsOffers` does the hiding.
    if (!s.quote) return {};
    const QString symbol = m_sheet.symbol();
    QVariantList chips;
    for (const Offer &offer : s.quote->offers)
        chips.append(QVariantMap{{u"id"_s, json_values::idText(offer.id)},
                                 {u"name"_s, offer.name},
                                 {u"value"_s, offerValue(offer, symbol)},
                                 {u"applied"_s, s.quote->campaignId == offer.id}});
    return chips;
}

void PayOffersSection::refresh() {
    Shown next = shownNow();
    QVariantList chips = chipsNow();
    const bool shownMoved = next != m_shown;
    const bool chipsMoved = chips != m_chips;
    m_shown = std::move(next);
    m_chips = std::move(chips);
    if (shownMoved) emit changed();
    if (chipsMoved) emit chipsChanged();
}

void PayOffersSection::tapOffer(const QString &offerText) {
    const std::optional<Quote> &quote = m_sheet.state().quote;
    const std::optional<std::int64_t> offerId = json_values::wholeId(offerText);
    // The cart being saved is not changed under it.
    if (!offerId || !offersPickable() || !quote || m_sheet.state().saving) return;
    // Settled before `restate`, so the tap acts on the quote that was on show: tapping the applied
    // offer declines it, tapping another one sets it.
    const bool applied = quote->campaignId == *offerId;
    CartController &cart = m_sheet.cart();
    m_sheet.restate([&](PaySheetState &) {
        if (applied)
            cart.declineOffer();
        else
            cart.setCampaign(*offerId);
    });
}

// The task is dropped on purpose: a QCoro task starts at once and runs on without its handle, so
// the view does not wait for the dialog.
void PayOffersSection::chooseFreeItem() { askFreeItem(); }

QCoro::Task<> PayOffersSection::askFreeItem() {
    const std::optional<Quote> &quote = m_sheet.state().quote;
    QQuickItem *host = m_sheet.dialogHost();
    const std::shared_ptr<const Menu> &menu = m_sheet.menu();
    if (!quote || !quote->freeGift || !menu || !host) co_return;
    // The section may be destroyed while the dialog is open, and this pointer then turns null.
    QPointer self(this);
    const Cart &cart = m_sheet.cart().cart();
    const std::optional<FreeItemChoice> choice =
        co_await pickFreeItem(host, *quote->freeGift, menu, cart.freeModifierIds, cart.freeVariantId);
    // `self` comes first, as the later tests read the member `m_sheet`. The registry and `saving`
    // are looked at after the wait because either may have changed during it; a dialog closed
    // without a choice changes nothing.
    if (!self || !choice || !m_sheet.registry() || m_sheet.state().saving) co_return;
    m_sheet.restate(
        [&](PaySheetState &) { m_sheet.cart().setFreeItem(choice->variantId, choice->modifierIds); });
}

void PayOffersSection::setPromoCode(const QString &text) {
    m_sheet.amend([&](PaySheetState &s) { s.promoCode = text; });
}

void PayOffersSection::applyPromo() {
    CartController &cart = m_sheet.cart();
    if (cart.cart().discount || m_sheet.state().saving) return;
    // Takes the code from the state handed in, which is where `setPromoCode` left the typed text.
    m_sheet.restate([&](PaySheetState &s) { cart.setPromoCode(s.promoCode); });
}

void PayOffersSection::clearPromo() {
    if (m_sheet.state().saving) return;
    CartController &cart = m_sheet.cart();
    // Both places are emptied: the cart's code drives `promoHeld`, and the state's text fills the
    // field, which would otherwise still show the removed code.
    m_sheet.restate([&](PaySheetState &s) {
        s.promoCode.clear();
        cart.setPromoCode(std::nullopt);
    });
}
