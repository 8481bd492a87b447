// What the pay sheet on screen reads of the quote's sections and the sale notes, and the actions
// of its offer chips, free item, promo code box, dispatch choice and fiscal question.

#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "features/pos/fiscal_question.h"
#include "features/pos/free_item_sheet_controller.h"
#include "features/pos/pay_sections.h"
#include "features/pos/pay_sheet_controller.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

// Each row becomes a map whose keys are the names the sheet reads. The label is upper-cased here,
// so it reaches the screen in capitals whatever case quoteRowsOf gave it.
QVariantList PaySheetController::quoteRows() const {
    if (!m_state.quote) return {};
    QVariantList rows;
    for (const QuoteRow &row : quoteRowsOf(*m_state.quote, symbol()))
        rows.append(QVariantMap{{u"key"_s, row.key},
                                {u"label"_s, row.label.toUpper()},
                                {u"amount"_s, row.amount},
                                {u"saving"_s, row.saving}});
    return rows;
}

// A quote still held while the next one is being priced shows no offers, since quoting is tested
// as well.
bool PaySheetController::showsOffers() const {
    return !m_state.quoting && m_state.quote && !m_state.quote->offers.empty();
}

QString PaySheetController::offersTitleText() const {
    return m_state.quote ? offersTitle(*m_state.quote, m_cart.cart().noOffer) : QString();
}

// tapOffer asks this too, so a tap on a chip changes nothing while a manual discount or an FOC
// cart is in force.
bool PaySheetController::offersPickable() const {
    const Cart &cart = m_cart.cart();
    return !cart.discount && !cart.isFoc;
}

// A chip counts as applied by what the quote says, not by what the cart asks for. The id is cast
// to qint64, the type tapOffer takes back.
QVariantList PaySheetController::offerChips() const {
    if (!m_state.quote) return {};
    QVariantList chips;
    for (const Offer &offer : m_state.quote->offers)
        chips.append(QVariantMap{{u"id"_s, qint64(offer.id)},
                                 {u"name"_s, offer.name},
                                 {u"value"_s, offerValue(offer, symbol())},
                                 {u"applied"_s, m_state.quote->campaignId == offer.id}});
    return chips;
}

// The order of the tests matters: the quote, its gift and the menu are each checked before
// freeItemAsks dereferences them.
bool PaySheetController::asksFreeItem() const {
    return !m_state.quoting && m_state.quote && m_state.quote->freeGift && m_menu &&
           freeItemAsks(*m_menu, *m_state.quote->freeGift);
}

// asksFreeItem has already proved that the quote and its gift are there, so both are dereferenced
// unchecked. Only the first free line is told; with none, the gift alone makes the text.
QString PaySheetController::freeItemLineText() const {
    if (!asksFreeItem()) return {};
    const std::vector<FreeLine> &lines = m_state.quote->freeLines;
    return freeItemLine(*m_state.quote->freeGift,
                        lines.empty() ? std::nullopt : std::optional<FreeLine>(lines.front()));
}

// Needs no quote, unlike the offers, so the code box stays in reach when pricing ended without
// one.
bool PaySheetController::showsPromo() const { return !m_state.quoting && !m_cart.cart().isFoc; }

QString PaySheetController::promoError() const {
    return m_state.quote ? m_state.quote->promoError.value_or(QString()) : QString();
}

bool PaySheetController::promoHeld() const { return m_cart.cart().promoCode.has_value(); }

bool PaySheetController::manualDiscount() const { return m_cart.cart().discount.has_value(); }

// "priced" is in the map either way; the other keys are there only when it is true, so read it
// first.
QVariantMap PaySheetController::channelNote() const {
    if (!m_state.quote || !m_state.quote->channel) return {{u"priced"_s, false}};
    const ChannelNoteText note = channelNoteOf(*m_state.quote->channel, symbol());
    return {{u"priced"_s, true},
            {u"name"_s, note.name},
            {u"how"_s, note.how},
            {u"commission"_s, note.commission}};
}

// As with channelNote, "shown" has to be read before the other keys, which are missing when it is
// false.
QVariantMap PaySheetController::creditNote() const {
    if (!m_state.quote || !m_state.quote->credit) return {{u"shown"_s, false}};
    QVariantList lines;
    for (const CreditLine &line : creditLinesOf(*m_state.quote->credit, symbol()))
        lines.append(QVariantMap{{u"label"_s, line.label}, {u"amount"_s, line.amount}});
    return {
        {u"shown"_s, true}, {u"lines"_s, lines}, {u"exceeds"_s, creditExceedsLimit(*m_state.quote->credit)}};
}

bool PaySheetController::dispatch() const { return m_cart.cart().dispatch; }

bool PaySheetController::showsStaffMeal() const {
    return !m_state.quoting && m_state.quote && m_state.quote->staffMealCovered.has_value();
}

QString PaySheetController::staffMealText() const {
    if (!showsStaffMeal()) return {};
    return staffMealLine(*m_state.quote->staffMealCovered, m_state.quote->total, symbol());
}

// An empty title means there is nothing to ask: no live registry, an FOC cart, no authority named,
// or the buttons switched off. The teardown test comes before any provider is read.
QString PaySheetController::fiscalTitle() const {
    if (!m_registry || m_registry->isTornDown() || m_cart.cart().isFoc) return {};
    const std::optional<QString> authority = m_registry->read(fiscalAskProvider).value();
    if (!authority || !m_registry->read(fiscalButtonsShownProvider).value()) return {};
    return u"Send this invoice to "_s + *authority + u'?';
}

// An answer stored on the cart wins, a stored "no" included. Only an unanswered question takes the
// provider's starting value, and without a live registry that is no.
bool PaySheetController::sendsToAuthority() const {
    if (const std::optional<bool> answer = m_cart.cart().sendToAuthority) return *answer;
    return m_registry && !m_registry->isTornDown() && m_registry->read(fiscalStartsAtYesProvider).value();
}

// A tap toggles: with campaign 7 applied, tapping 7 declines the offer, while tapping 9 sets
// campaign 9.
void PaySheetController::tapOffer(qint64 offerId) {
    if (!offersPickable() || !m_state.quote) return;
    const bool applied = m_state.quote->campaignId == offerId;
    // The lambda refers to locals of tapOffer, so it has to run before this method returns.
    restate([&](State &) {
        if (applied)
            m_cart.declineOffer();
        else
            m_cart.setCampaign(offerId);
    });
}

// The task is dropped on purpose of the call: a QCoro task starts at once and runs on without its
// handle.
void PaySheetController::chooseFreeItem() { askFreeItem(); }

QCoro::Task<> PaySheetController::askFreeItem() {
    if (!m_state.quote || !m_state.quote->freeGift || !m_menu || !m_dialogHost) co_return;
    // The sheet may be closed and this controller destroyed while the dialog is open, so self is
    // tested before any member is touched again.
    QPointer self(this);
    const Cart &cart = m_cart.cart();
    const std::optional<FreeItemChoice> choice = co_await pickFreeItem(
        m_dialogHost, *m_state.quote->freeGift, m_menu, cart.freeModifierIds, cart.freeVariantId);
    // A dialog left without a choice leaves the cart's free item as it was.
    if (!self || !choice || !m_registry || m_registry->isTornDown()) co_return;
    restate([&](State &) { m_cart.setFreeItem(choice->variantId, choice->modifierIds); });
}

// The typed code lives in the state and reaches the cart only here; with a manual discount it
// stays where it is.
void PaySheetController::applyPromo() {
    if (manualDiscount()) return;
    restate([&](State &s) { m_cart.setPromoCode(s.promoCode); });
}

// The typed text and the cart's code go together, or the box would still show a code the cart no
// longer holds.
void PaySheetController::clearPromo() {
    restate([&](State &s) {
        s.promoCode.clear();
        m_cart.setPromoCode(std::nullopt);
    });
}

// Set straight on the cart, as is the fiscal answer below, without the restate that offers, free
// item and promo code go through.
void PaySheetController::setDispatch(bool dispatch) { m_cart.setDispatch(dispatch); }

void PaySheetController::setSendToAuthority(bool send) { m_cart.setSendToAuthority(send); }
