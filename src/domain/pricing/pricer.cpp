/*
 * Works out a quote in a fixed order, each step feeding the next: cart lines, discount or
 * campaign, gift line, taxes, delivery, then cash rounding. The position in the line list ties the
 * steps together, as the discount amounts, the gift and the tax results are all matched back to
 * their lines by index. Amounts are rounded at each step, so reordering steps can shift a total by
 * a cent. The cart and menu are only read; the results gather in local values that are moved into
 * the quote at the end.
 */
#include "domain/pricing/pricer.h"

#include "core/json_values.h"
#include "core/money.h"
#include "domain/pricing/availability.h"
#include "domain/pricing/payment_split.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double toWholeUnit(double value) { return value < 0 ? -std::round(-value) : std::round(value); }
} // namespace

Pricer::Pricer(const Menu &menu, std::int64_t branchId)
    : m_menu(menu), m_branchId(branchId), m_taxes(menu.taxes),
      m_discounts(menu.campaigns, menu.maxDiscountPercent) {
    // The map points into the menu's own product list, so that list must not be altered while the
    // pricer lives. For a repeated id the first product is kept.
    for (const Product &product : menu.products)
        m_products.emplace(product.id, &product);
}

// The gross amount is rounded once, after multiplying, and not built from the rounded unit price:
// three units at 3.333 give a unit price of 3.33 but a gross of 10.00, not 9.99. The product's
// name and category come from the menu, the variant and prices from the cart line.
QuotedLine Pricer::priceLine(const CartLine &line) const {
    const auto found = m_products.find(line.variant().productId);
    if (found == m_products.end())
        throw LineNotOnMenu(u"Line %1 is not on this menu."_s.arg(line.variant().id).toStdString());
    const Product &product = *found->second;
    const double base = line.basePrice();
    const double modifiersEach = line.modifiersEach();
    const double upgradesEach = line.upgradesEach();
    const double q = double(line.quantity());
    return {.productId = product.id,
            .variantId = line.variant().id,
            .categoryId = product.categoryId,
            .name = product.name,
            .variantName = line.variant().name,
            .quantity = q,
            .basePrice = base,
            .unitPrice = Money::round(modifiersEach + base + upgradesEach),
            .modifiersTotal = Money::round(modifiersEach * q),
            .upgradesTotal = Money::round(upgradesEach * q),
            .grossAmount = Money::round((modifiersEach + base + upgradesEach) * q)};
}

std::map<std::int64_t, std::vector<FreeOption>> Pricer::freeOptions(UtcTime now) const {
    std::map<std::int64_t, std::vector<FreeOption>> options;
    for (const Campaign &campaign : m_menu.campaigns) {
        if (campaign.rewardType != u"free_item") continue;
        // Made before any option is checked, so a free-item campaign with nothing available still
        // has an entry, with an empty list.
        std::vector<FreeOption> &list = options[campaign.id];
        for (const std::int64_t variantId : campaign.rewardVariantIds) {
            const std::optional<MenuMatch> match = MenuLookup::byVariantId(m_menu, variantId);
            // A gift must be on this menu and open at the given time for this city and branch, or
            // it is not offered.
            if (!match || closedReason(*match->product, m_menu.city, m_menu.branchId, now)) continue;
            const QString &variantName = match->variant->name;
            list.push_back({.variantId = variantId,
                            .name = variantName == u"Regular" ? match->product->name
                                                              : match->product->name + u" — "_s + variantName,
                            .price = match->variant->price});
        }
    }
    return options;
}

// Works in two passes: first the chosen ids, in the order chosen, then defaults to fill required
// groups. A chosen id that none of the variant's groups holds is dropped silently.
std::vector<Modifier> Pricer::freeItemModifiers(const Product &product, const Variant &variant,
                                                const std::vector<std::int64_t> &chosenIds) {
    const std::vector<ModifierGroup> groups = product.groupsFor(&variant);
    std::vector<Modifier> result;
    const auto has = [&](std::int64_t id) {
        return std::ranges::any_of(result, [&](const Modifier &m) { return m.id == id; });
    };
    for (const std::int64_t id : chosenIds) {
        for (const ModifierGroup &group : groups) {
            const auto it = std::ranges::find(group.modifiers, id, &Modifier::id);
            if (it != group.modifiers.end()) {
                result.push_back(*it);
                // Stops at the first group that holds the id, so a modifier found in two groups is
                // not added twice for one choice.
                break;
            }
        }
    }
    for (const ModifierGroup &group : groups) {
        if (!group.isRequired) continue;
        // A required group needs at least one modifier even when its minimum is 0.
        const std::int64_t need = group.minSelect > 0 ? group.minSelect : 1;
        // Choices already made count towards the need: with a minimum of 2 and one chosen, a
        // single default is added. If the defaults run out first, the group stays short and no
        // error is raised.
        std::int64_t count = std::ranges::count(result, group.id, &Modifier::groupId);
        for (const Modifier &modifier : group.modifiers) {
            if (count >= need) break;
            if (!modifier.isDefault || has(modifier.id)) continue;
            result.push_back(modifier);
            ++count;
        }
    }
    return result;
}

// True only when everything paid above 0 is cash. Entries at 0 or below are ignored, and with no
// positive entry the answer is false. Amounts and shares both work, since only the sign matters.
bool Pricer::roundsToTheRupee(const Cart &cart, const PaymentAmounts &payments, double total) const {
    if (!m_menu.roundCashTotal || !(total > 0) || cart.isFoc || cart.channelId) return false;
    bool anyPaid = false;
    for (const auto &[method, amount] : payments) {
        if (!(amount > 0)) continue;
        if (method != u"cash") return false;
        anyPaid = true;
    }
    return anyPaid;
}

Quote Pricer::price(const Cart &cart, UtcTime now, const PaymentAmounts &payments) const {
    // Needed before the discount step, because the engine is given the delivery charge.
    const double delivery = m_menu.deliveryChargeFor(cart.areaId, cart.orderType, cart.typedDeliveryCharge);

    std::vector<QuotedLine> lines;
    // The extra place is for a gift line.
    lines.reserve(cart.lines.size() + 1);
    for (const CartLine &line : cart.lines)
        lines.push_back(priceLine(line));
    std::vector<double> gross;
    gross.reserve(lines.size());
    std::vector<CampaignLine> campaignLines;
    campaignLines.reserve(lines.size());
    // Keeps the campaign lines in the same order as the priced lines, which the index match after
    // the discount step relies on.
    for (const QuotedLine &line : lines) {
        gross.push_back(line.grossAmount);
        campaignLines.push_back({.amount = line.grossAmount,
                                 .quantity = line.quantity,
                                 .productId = line.productId,
                                 .categoryId = line.categoryId});
    }
    double itemsTotal = Money::sum(gross);

    DiscountResult result = m_discounts.resolve({.branchId = m_branchId,
                                                 .cardBin = cart.cardBin,
                                                 .channelId = cart.channelId,
                                                 .campaignId = cart.campaignId,
                                                 .freeOptions = freeOptions(now),
                                                 .deliveryCharge = delivery,
                                                 .freeVariantId = cart.freeVariantId,
                                                 .isFoc = cart.isFoc,
                                                 .lines = std::move(campaignLines),
                                                 .discount = cart.discount,
                                                 .noOffer = cart.noOffer,
                                                 .now = now,
                                                 .orderType = cart.orderType,
                                                 .cardOnly = cardOnly(payments)});
    // A write-off's reason is the one typed for it, not the discount's.
    if (result.kind == u"foc") result.reason = cart.focReason;

    // Runs before the gift line is added. Lines beyond the end of the engine's list get no
    // discount.
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].discountAmount = i < result.lineAmounts.size() ? result.lineAmounts[i] : 0.0;

    std::optional<std::size_t> giftAt;
    double chargedFree = 0;
    double giftTaxable = 0;
    if (result.freeGift) {
        if (const auto match = MenuLookup::byVariantId(m_menu, result.freeGift->variantId)) {
            const Product &product = *match->product;
            const Variant &variant = *match->variant;
            const FreeGift &gift = *result.freeGift;
            const std::vector<std::int64_t> none;
            // The chosen modifiers belong to the variant the cashier picked. If the engine gives
            // another variant, they are left out and only the required groups' defaults are used.
            const bool chosenFor = !cart.freeVariantId || *cart.freeVariantId == gift.variantId;
            std::vector<Modifier> modifiers =
                freeItemModifiers(product, variant, chosenFor ? cart.freeModifierIds : none);
            std::vector<double> prices;
            for (const Modifier &modifier : modifiers)
                prices.push_back(modifier.priceFor(variant.optionValueIds));
            const double units = double(gift.units);
            // The gift itself is free but its modifiers are charged, so they alone make up the
            // line's gross amount.
            const double modifiersTotal = Money::round(Money::sum(prices) * units);
            Json offer = Json::object();
            offer["source"] = "campaign";
            offer["id"] = result.campaignId ? Json(*result.campaignId) : Json();
            offer["name"] = result.label ? Json(result.label->toStdString()) : Json();
            lines.push_back({.productId = product.id,
                             .variantId = variant.id,
                             .categoryId = product.categoryId,
                             .name = product.name,
                             .variantName = variant.name,
                             .quantity = units,
                             .modifiersTotal = modifiersTotal,
                             .grossAmount = modifiersTotal,
                             .freeUnitValue = variant.price,
                             .freeOffer = std::move(offer),
                             .modifiers = std::move(modifiers),
                             .optionValueIds = variant.optionValueIds});
            // Remembered because this line is taxed on its own amount further down, not on gross
            // less discount.
            giftAt = lines.size() - 1;
            itemsTotal = Money::round(itemsTotal + modifiersTotal);
            // With a gift priced 200, two units and modifiers of 50 each, the items total grows by
            // 100. If the shop charges tax on free items, the taxable amount is 100 + 400 = 500;
            // otherwise it is 100.
            chargedFree = m_menu.freeItemTaxCharged ? Money::round(variant.price * units) : 0.0;
            giftTaxable = Money::round(modifiersTotal + chargedFree);
        }
    }

    double chargedDelivery = delivery;
    double waived = 0;
    if (result.deliveryWaived) {
        waived = delivery;
        if (delivery > 0) chargedDelivery = 0;
    }

    const PaymentMix mix = TaxCalculator::paymentMix(payments);
    std::vector<TaxableLine> taxable;
    taxable.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QuotedLine &line = lines[i];
        taxable.push_back(
            {.index = int(i),
             .amount = giftAt == i ? giftTaxable : Money::round(line.grossAmount - line.discountAmount),
             .categoryId = line.categoryId,
             .productId = line.productId});
    }
    // Delivery is not among the taxable lines; it is added to the total after tax.
    TaxResult taxed = m_taxes.calculate(taxable, mix);

    double netTotal = taxed.netTotal;
    double grandTotal = taxed.grandTotal;
    for (TaxedLine &t : taxed.lines) {
        // The index set when the taxable lines were built leads each result back to its line.
        QuotedLine &line = lines[std::size_t(t.index)];
        line.netAmount = t.netAmount;
        line.taxAmount = t.taxAmount;
        line.lineTotal = t.lineTotal;
        line.taxSnapshot = std::move(t.snapshots);
        // Takes the gift's value back out after it has served as a tax base. With 100 of
        // modifiers, a 400 gift and 10% tax added on top, net is 500 and tax 50; the share is 500
        // × 400 / 500 = 400, leaving net 100, tax 50 and a line total of 150. The tax amount
        // itself is not touched.
        if (giftAt == std::size_t(t.index) && chargedFree > 0) {
            // The customer pays the tax on a gift whose shop charges it, not the gift itself.
            const double share =
                giftTaxable > 0 ? Money::round(line.netAmount * chargedFree / giftTaxable) : 0.0;
            netTotal = Money::round(netTotal - share);
            grandTotal = Money::round(grandTotal - share);
            line.netAmount = Money::round(line.netAmount - share);
            line.lineTotal = Money::round(line.lineTotal - share);
        }
    }

    double total = Money::round(grandTotal + chargedDelivery);
    // Applied last, to the sum with delivery, so that the amount handed over is whole: 1234.50
    // becomes 1235. The net and tax totals keep their cents, so they need not add up to the total.
    if (roundsToTheRupee(cart, payments, total)) total = Money::round(toWholeUnit(total));

    // Members are initialised in the order written, so the discount amount and tax total are read
    // before the values holding them are moved from.
    Quote quote{.lines = std::move(lines),
                .itemsTotal = itemsTotal,
                .discountAmount = result.amount,
                .deliveryCharge = Money::round(chargedDelivery),
                .deliveryWaived = Money::round(waived),
                .netTotal = netTotal,
                .taxTotal = taxed.taxTotal,
                .total = total,
                .taxBreakdown = std::move(taxed.breakdown),
                .discount = std::move(result)};
    // Must follow the construction above, as it reads the discount and lines from the quote
    // itself.
    showChoices(quote, cart);
    return quote;
}

// Clears or overwrites each field it fills, so calling it again on the same quote does not double
// the lists. It does no pricing and depends on the quote's discount and lines being in place.
void Pricer::showChoices(Quote &quote, const Cart &cart) const {
    const DiscountResult &result = quote.discount;
    quote.offers.clear();
    for (const CampaignOffer &offer : result.offers)
        quote.offers.push_back(
            {.id = offer.campaign.id,
             .name = offer.campaign.name,
             .reward = offer.campaign.rewardType.isEmpty() ? u"discount"_s : offer.campaign.rewardType,
             .worth = offer.value,
             .amount = offer.amount});
    quote.requiresCampaignChoice = result.needsChoice;
    quote.campaignId = result.campaignId;
    quote.freeLines.clear();
    for (const QuotedLine &line : quote.lines) {
        // The offer stored on a gift line is what marks it as free; a line total of 0 would not
        // do, since a gift may carry charged modifiers or tax.
        if (!line.freeOffer) continue;
        FreeLine free{.title = FreeLine::titleOf(line.name, line.variantName),
                      .quantity = line.quantity,
                      .lineTotal = line.lineTotal,
                      .offerName = json_values::textForm(json_values::at(*line.freeOffer, "name"))};
        for (const Modifier &modifier : line.modifiers)
            free.modifiers.push_back(modifier.displayName());
        quote.freeLines.push_back(std::move(free));
    }
    quote.freeGift = result.freeGift;
    // Looks at the whole menu, so it can be true when the offer does not apply to this cart.
    quote.cardOfferRunning = std::ranges::any_of(m_menu.campaigns, &Campaign::isCardOffer);
    quote.cardOfferBin = std::nullopt;
    if (result.campaignId) {
        // The card number prefix is passed on only when the applied campaign is itself a card
        // offer; a card entered alongside another campaign leaves it empty.
        const auto applied = std::ranges::find(m_menu.campaigns, *result.campaignId, &Campaign::id);
        if (applied != m_menu.campaigns.end() && applied->isCardOffer()) quote.cardOfferBin = cart.cardBin;
    }
}
