/*
 * Builds the pay sheet's quote from either of two sources and words its tax and discount labels.
 * fromJson walks the service's answer with one PayQuoteReader, which the helpers for offers, free
 * lines and the gift share. A value of the wrong kind does not stop the walk: the reader notes it,
 * a default stands in, and the quote is discarded at the end. fromTill copies figures that are
 * already typed, so it has no such failure. The labels work on the finished quote, whichever
 * source made it.
 */
#include "features/pay_sheet/pay_quote.h"

#include "core/money.h"
#include "data/models/catalogue_json.h"
#include "domain/cart.h"
#include "domain/menu.h"
#include "domain/pricing/quote.h"
#include "features/outbox/sync_json.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Static, because PayQuoteReader::object returns a reference that must outlive the call; a local
// object would leave it dangling.
const Json &payQuoteEmptyObject() {
    static const Json empty = Json::object();
    return empty;
}

const Json &payQuoteEmptyList() {
    static const Json empty = Json::array();
    return empty;
}

// Reads the answer leniently and notes whether anything could not be read at all. A null value
// counts as absent everywhere.
class PayQuoteReader {
public:
    // Goes from true to false and not back, so a reader serves a single answer.
    bool readable() const { return m_readable; }

    // A missing block comes back as an empty object, so reads inside it give their defaults: with
    // no "staff_meal", "to_salary" is empty too and its "left" is none. A block such as "totals":
    // 5 makes the answer unreadable.
    const Json &object(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_object()) return value;
        if (!value.is_null()) m_readable = false;
        return payQuoteEmptyObject();
    }

    // Checks the list itself, not its entries; callers skip entries that are not objects.
    const Json &list(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_array()) return value;
        if (!value.is_null()) m_readable = false;
        return payQuoteEmptyList();
    }

    // None has two meanings here: an absent amount leaves the answer readable, while text such as
    // "abc" marks it unreadable.
    std::optional<double> optionalAmount(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_null()) return std::nullopt;
        const std::optional<double> read = sync_json::amount(value);
        if (!read) m_readable = false;
        return read;
    }

    // The fallback also covers an unreadable amount, which does no harm because the whole quote is
    // then dropped.
    double amount(const Json &from, const char *key, double fallback = 0) {
        return optionalAmount(from, key).value_or(fallback);
    }

    // An id is read whole (`catalogue::readId`): as an amount, one past 1e12 made the whole answer
    // unreadable and one past 2^53 named the offer beside it. A value that is no id names nothing.
    std::optional<std::int64_t> optionalId(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_null()) return std::nullopt;
        // Unlike an amount, a bad id leaves m_readable alone; callers turn it into 0 or into no
        // id.
        return catalogue::readId(value);
    }

    std::optional<std::int64_t> optionalInteger(const Json &from, const char *key) {
        const std::optional<double> read = optionalAmount(from, key);
        if (!read) return std::nullopt;
        // Rounds towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(std::trunc(*read));
    }

private:
    bool m_readable = true;
};

// Text does not touch the reader's flag, so an odd name cannot cost the whole quote.
std::optional<QString> payQuoteText(const Json &from, const char *key) {
    const Json &value = sync_json::at(from, key);
    if (value.is_null()) return std::nullopt;
    return catalogue::textForm(value);
}

bool payQuoteFlag(const Json &from, const char *key) {
    const Json &value = sync_json::at(from, key);
    // The kind is tested first because get<bool> throws on anything else. A 1 or the text "true"
    // therefore counts as false.
    return value.is_boolean() && value.get<bool>();
}

QString payQuoteFreeTitle(const QString &name, const QString &variantName) {
    // The match is exact: "Cola" with "Regular" stays "Cola", but with "regular" it becomes "Cola
    // · regular".
    if (variantName.isEmpty() || variantName == u"Regular") return name;
    return name + u" · "_s + variantName;
}

FreeLine payQuoteFreeLine(PayQuoteReader &read, const Json &line) {
    FreeLine free;
    free.title = payQuoteFreeTitle(payQuoteText(line, "name").value_or(QString()),
                                   payQuoteText(line, "variant_name").value_or(QString()));
    // A free line without a quantity counts as one unit, while a missing line total counts as 0.
    free.quantity = read.amount(line, "quantity", 1);
    free.lineTotal = read.amount(line, "line_total");
    free.offerName = payQuoteText(read.object(line, "free_offer"), "name").value_or(QString());
    for (const Json &modifier : read.list(line, "modifiers"))
        if (modifier.is_object())
            free.modifiers.push_back(payQuoteText(modifier, "name").value_or(QString()));
    return free;
}

Offer payQuoteOffer(PayQuoteReader &read, const Json &entry) {
    Offer offer;
    // An offer without a usable id is still listed, under id 0.
    offer.id = read.optionalId(entry, "id").value_or(0);
    offer.name = payQuoteText(entry, "name").value_or(QString());
    offer.reward = payQuoteText(entry, "reward").value_or(u"discount"_s);
    offer.amount = read.amount(entry, "amount");
    // Needs the amount read just above: an amount of 50 with no "worth" gives a worth of 50.
    offer.worth = read.amount(entry, "worth", offer.amount);
    return offer;
}

std::optional<FreeGift> payQuoteGift(PayQuoteReader &read, const Json &value) {
    // Anything but an object means no gift and leaves the answer readable. Inside an object,
    // though, a bad amount or a bad options list does make it unreadable.
    if (!value.is_object()) return std::nullopt;
    FreeGift gift;
    // A gift that names no units gives one.
    gift.units = static_cast<int>(read.optionalInteger(value, "units").value_or(1));
    gift.variantId = read.optionalId(value, "variant_id").value_or(0);
    gift.name = payQuoteText(value, "name").value_or(QString());
    gift.needsChoice = payQuoteFlag(value, "requires_choice");
    for (const Json &option : read.list(value, "options")) {
        if (!option.is_object()) continue;
        gift.options.push_back({.variantId = read.optionalId(option, "variant_id").value_or(0),
                                .name = payQuoteText(option, "name").value_or(QString()),
                                .price = read.amount(option, "price")});
    }
    gift.value = read.amount(value, "worth");
    return gift;
}

} // namespace

std::optional<PayQuote> PayQuote::fromJson(const Json &data) {
    if (!data.is_object()) return std::nullopt;
    PayQuoteReader read;
    PayQuote quote;
    const Json &totals = read.object(data, "totals");
    quote.itemsTotal = read.amount(totals, "items_total");
    quote.discountAmount = read.amount(totals, "discount_amount");
    quote.taxAmount = read.amount(totals, "tax_amount");
    quote.total = read.amount(totals, "total");
    quote.deliveryCharge = read.amount(totals, "delivery_charge");
    quote.deliveryWaived = read.amount(totals, "delivery_waived");

    // Entries that are not objects are dropped here, so taxLabel counts just the ones kept.
    for (const Json &entry : read.list(data, "tax_breakdown"))
        if (entry.is_object()) quote.taxBreakdown.push_back(entry);
    for (const Json &entry : read.list(data, "available_campaigns"))
        if (entry.is_object()) quote.offers.push_back(payQuoteOffer(read, entry));
    quote.requiresCampaignChoice = payQuoteFlag(data, "requires_campaign_choice");
    // Stays none when no campaign is applied, which discountLabel relies on.
    quote.campaignId = read.optionalId(read.object(data, "discount"), "campaign_id");

    const Json &promo = read.object(data, "promo");
    quote.promoApplied = payQuoteFlag(promo, "applied");
    quote.promoError = payQuoteText(promo, "error");

    const Json &staffMeal = read.object(data, "staff_meal");
    // Kept optional so that an allowance covering 0 differs from an order that is no staff meal.
    quote.staffMealCovered = read.optionalAmount(staffMeal, "covered");
    const Json &toSalary = read.object(staffMeal, "to_salary");
    quote.salaryAllowed = payQuoteFlag(toSalary, "allowed");
    quote.salaryLeft = read.optionalAmount(toSalary, "left");

    // Read past the reader on purpose of keeping none: object() would turn a missing channel into
    // an empty object, and a wrong kind would reject the answer. The credit below follows the same
    // rule.
    if (const Json &channel = sync_json::at(data, "channel"); channel.is_object()) quote.channel = channel;
    if (const Json &credit = sync_json::at(data, "credit"); credit.is_object()) quote.credit = credit;
    // Only an object marks the order prepaid: a bare true says nothing about where it was paid.
    if (const Json &prepaid = sync_json::at(sync_json::at(data, "external"), "prepaid");
        prepaid.is_object()) {
        quote.prepaid = true;
        quote.prepaidAccountName = payQuoteText(prepaid, "account_name");
    }

    // A line is free when its "free_offer" is an object. The amounts of the other lines are not
    // read, so a bad one there does not spoil the quote.
    for (const Json &line : read.list(data, "lines"))
        if (line.is_object() && sync_json::at(line, "free_offer").is_object())
            quote.freeLines.push_back(payQuoteFreeLine(read, line));
    quote.freeGift = payQuoteGift(read, sync_json::at(data, "free_item"));

    const Json &cardOffer = read.object(data, "card_offer");
    quote.cardOfferRunning = payQuoteFlag(cardOffer, "running");
    quote.cardOfferBin = payQuoteText(cardOffer, "card_bin");

    // Must stay after the last read, since any of them may have cleared the flag.
    if (!read.readable()) return std::nullopt;
    return quote;
}

PayQuote PayQuote::fromTill(const Quote &priced, const Menu &menu, const Cart &cart) {
    PayQuote quote;
    quote.itemsTotal = priced.itemsTotal;
    quote.discountAmount = priced.discountAmount;
    quote.taxAmount = priced.taxTotal;
    quote.total = priced.total;
    quote.deliveryCharge = priced.deliveryCharge;
    quote.deliveryWaived = priced.deliveryWaived;
    quote.taxBreakdown = priced.taxBreakdown;
    // An empty reward type becomes "discount", the default payQuoteOffer uses, so offers from both
    // sources compare alike.
    for (const CampaignOffer &offer : priced.availableCampaigns())
        quote.offers.push_back(
            {.id = offer.campaign.id,
             .name = offer.campaign.name,
             .reward = offer.campaign.rewardType.isEmpty() ? u"discount"_s : offer.campaign.rewardType,
             .worth = offer.value,
             .amount = offer.amount});
    quote.requiresCampaignChoice = priced.discount.needsChoice;
    quote.campaignId = priced.discount.campaignId;
    for (const QuotedLine &line : priced.lines) {
        // Lines that are paid for are left out, as in fromJson.
        if (!line.freeOffer) continue;
        FreeLine free{.title = payQuoteFreeTitle(line.name, line.variantName),
                      .quantity = line.quantity,
                      .lineTotal = line.lineTotal,
                      .offerName = payQuoteText(*line.freeOffer, "name").value_or(QString())};
        for (const Modifier &modifier : line.modifiers)
            free.modifiers.push_back(modifier.displayName());
        quote.freeLines.push_back(std::move(free));
    }
    quote.freeGift = priced.freeItem();
    // True when the menu has any card offer, whether or not this cart got it.
    quote.cardOfferRunning = std::ranges::any_of(menu.campaigns, &Campaign::isCardOffer);
    if (priced.discount.campaignId) {
        // The applied campaign is looked up by id to learn its kind. One that is not on the menu,
        // or is no card offer, leaves the bin unset even if the cart holds one.
        const auto applied = std::ranges::find(menu.campaigns, *priced.discount.campaignId, &Campaign::id);
        if (applied != menu.campaigns.end() && applied->isCardOffer()) quote.cardOfferBin = cart.cardBin;
    }
    return quote;
}

std::optional<QString> PayQuote::taxLabel() const {
    // With two taxes a single name and rate would be wrong for one of them.
    if (taxBreakdown.size() != 1) return std::nullopt;
    const Json &entry = taxBreakdown.front();
    const QString name = payQuoteText(entry, "name").value_or(QString()).trimmed();
    // Checked after trimming, so a name of blanks counts as unnamed.
    if (name.isEmpty()) return std::nullopt;
    // A missing or unreadable rate becomes 0 and shows the name alone, "VAT" rather than "VAT 0%".
    const double rate = sync_json::amount(sync_json::at(entry, "rate")).value_or(0);
    if (rate == 0) return name;
    return name + u' ' + Money::trim(rate) + u'%';
}

std::optional<QString> PayQuote::discountLabel() const {
    // A promo code comes first, even when a campaign id is set as well.
    if (promoApplied) return u"Promo code"_s;
    if (!campaignId) return std::nullopt;
    const auto named = std::ranges::find(offers, *campaignId, &Offer::id);
    // A campaign id of 7 with offers 3 and 5 finds no name, so there is no label.
    if (named == offers.end()) return std::nullopt;
    return named->name;
}
