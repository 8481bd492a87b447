/*
 * Turns the service's JSON into a `Quote` in one pass down its blocks. One `QuoteAnswerReader`
 * goes through the whole pass and into the helpers for free lines, offers and the gift; where a
 * block or an amount has the wrong kind, it hands back an empty or default one and remembers that
 * it did. The code therefore runs on without checks in between, and the finished quote is dropped
 * at the end if anything was marked. Texts, flags and ids set no mark: a bad one costs its own
 * field, not the answer.
 */
#include "features/pay_sheet/quote_answer.h"

#include "data/models/catalogue_json.h"
#include "features/outbox/sync_json.h"

#include <cmath>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Static, because `object` hands out a reference to it and the caller goes on reading keys from
// that reference after the call has returned.
const Json &answerEmptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// Static for the same reason; a loop over it makes no rounds, so an absent list needs no case of
// its own.
const Json &answerEmptyList() {
    static const Json empty = Json::array();
    return empty;
}

// Reads the answer leniently and notes whether anything could not be read at all. A null value
// counts as absent everywhere.
class QuoteAnswerReader {
public:
    // Goes from true to false and not back, so it has to be asked after the last read.
    bool readable() const { return m_readable; }

    // Absent and wrong look alike to the caller, but not to the mark: "totals": null gives the
    // empty object and stays readable, "totals": 5 gives the same object and makes the answer
    // unreadable. The reference points into `from` or at the static, so it holds as long as the
    // answer does.
    const Json &object(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_object()) return value;
        if (!value.is_null()) m_readable = false;
        return answerEmptyObject();
    }

    const Json &list(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_array()) return value;
        if (!value.is_null()) m_readable = false;
        return answerEmptyList();
    }

    // None has two meanings here, absent or unreadable, and the mark is what tells them apart.
    std::optional<double> optionalAmount(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_null()) return std::nullopt;
        const std::optional<double> read = sync_json::amount(value);
        if (!read) m_readable = false;
        return read;
    }

    // An unreadable value takes the fallback too; the mark then keeps that made-up figure from
    // leaving with a quote.
    double amount(const Json &from, const char *key, double fallback = 0) {
        return optionalAmount(from, key).value_or(fallback);
    }

    // An id is read whole (`catalogue::readId`): as an amount, one past 1e12 made the whole answer
    // unreadable and one past 2^53 named the offer beside it. A value that is no id names nothing.
    std::optional<std::int64_t> optionalId(const Json &from, const char *key) {
        const Json &value = sync_json::at(from, key);
        if (value.is_null()) return std::nullopt;
        return catalogue::readId(value);
    }

    // Cuts towards zero: 2.9 gives 2 and -0.5 gives 0. It goes through a double, which suits
    // counts; ids take `optionalId`.
    std::optional<std::int64_t> optionalInteger(const Json &from, const char *key) {
        const std::optional<double> read = optionalAmount(from, key);
        if (!read) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(*read));
    }

private:
    bool m_readable = true;
};

// None for null lets each caller choose between its own default and leaving the field unset.
std::optional<QString> answerText(const Json &from, const char *key) {
    const Json &value = sync_json::at(from, key);
    if (value.is_null()) return std::nullopt;
    return catalogue::textForm(value);
}

// Just a JSON true counts: 1 or "true" reads as false and sets no mark.
bool answerFlag(const Json &from, const char *key) {
    const Json &value = sync_json::at(from, key);
    return value.is_boolean() && value.get<bool>();
}

FreeLine answerFreeLine(QuoteAnswerReader &read, const Json &line) {
    FreeLine free;
    free.title = FreeLine::titleOf(answerText(line, "name").value_or(QString()),
                                   answerText(line, "variant_name").value_or(QString()));
    // A free line that names no quantity counts as one unit.
    free.quantity = read.amount(line, "quantity", 1);
    free.lineTotal = read.amount(line, "line_total");
    free.offerName = answerText(read.object(line, "free_offer"), "name").value_or(QString());
    // An entry that is no object is skipped, while one without a name keeps its place as an empty
    // text.
    for (const Json &modifier : read.list(line, "modifiers"))
        if (modifier.is_object()) free.modifiers.push_back(answerText(modifier, "name").value_or(QString()));
    return free;
}

Offer answerOffer(QuoteAnswerReader &read, const Json &entry) {
    Offer offer;
    // Id 0 stands for an offer whose id is absent or cannot be read.
    offer.id = read.optionalId(entry, "id").value_or(0);
    offer.name = answerText(entry, "name").value_or(QString());
    offer.reward = answerText(entry, "reward").value_or(u"discount"_s);
    offer.amount = read.amount(entry, "amount");
    // Needs `amount` read first, since it falls back to it: an amount of 50 with no worth gives a
    // worth of 50, while a worth of 0 that was sent stays 0.
    offer.worth = read.amount(entry, "worth", offer.amount);
    return offer;
}

// Takes the value rather than a key, so anything but an object simply means no gift and leaves the
// answer readable.
std::optional<FreeGift> answerGift(QuoteAnswerReader &read, const Json &value) {
    if (!value.is_object()) return std::nullopt;
    FreeGift gift;
    gift.units = static_cast<int>(read.optionalInteger(value, "units").value_or(1));
    gift.variantId = read.optionalId(value, "variant_id").value_or(0);
    gift.name = answerText(value, "name").value_or(QString());
    gift.needsChoice = answerFlag(value, "requires_choice");
    for (const Json &option : read.list(value, "options")) {
        if (!option.is_object()) continue;
        gift.options.push_back({.variantId = read.optionalId(option, "variant_id").value_or(0),
                                .name = answerText(option, "name").value_or(QString()),
                                .price = read.amount(option, "price")});
    }
    gift.value = read.amount(value, "worth");
    return gift;
}

} // namespace

// A total of "450.50" beside a null "tax_amount" gives 450.5 and 0. A total of "abc" gives no
// quote, however well the rest was read.
std::optional<Quote> quoteFromAnswer(const Json &data) {
    if (!data.is_object()) return std::nullopt;
    QuoteAnswerReader read;
    Quote quote;
    const Json &totals = read.object(data, "totals");
    quote.itemsTotal = read.amount(totals, "items_total");
    quote.discountAmount = read.amount(totals, "discount_amount");
    quote.taxTotal = read.amount(totals, "tax_amount");
    quote.total = read.amount(totals, "total");
    quote.deliveryCharge = read.amount(totals, "delivery_charge");
    quote.deliveryWaived = read.amount(totals, "delivery_waived");

    // The entries are kept as raw JSON with their figures unread, so an odd number inside one does
    // not spoil the quote.
    for (const Json &entry : read.list(data, "tax_breakdown"))
        if (entry.is_object()) quote.taxBreakdown.push_back(entry);
    for (const Json &entry : read.list(data, "available_campaigns"))
        if (entry.is_object()) quote.offers.push_back(answerOffer(read, entry));
    quote.requiresCampaignChoice = answerFlag(data, "requires_campaign_choice");
    // Stays optional: without a discount block there is no campaign, rather than campaign 0.
    quote.campaignId = read.optionalId(read.object(data, "discount"), "campaign_id");

    const Json &promo = read.object(data, "promo");
    quote.promoApplied = answerFlag(promo, "applied");
    quote.promoError = answerText(promo, "error");

    const Json &staffMeal = read.object(data, "staff_meal");
    // Optional, as `salaryLeft` below is, so that a figure not given stays apart from a real 0.
    quote.staffMealCovered = read.optionalAmount(staffMeal, "covered");
    const Json &toSalary = read.object(staffMeal, "to_salary");
    quote.salaryAllowed = answerFlag(toSalary, "allowed");
    quote.salaryLeft = read.optionalAmount(toSalary, "left");

    // Fetched past the reader: a channel or credit that is no object leaves its field unset
    // without marking the answer.
    if (const Json &channel = sync_json::at(data, "channel"); channel.is_object()) quote.channel = channel;
    if (const Json &credit = sync_json::at(data, "credit"); credit.is_object()) quote.credit = credit;
    // Only an object marks the order prepaid: a bare true says nothing about where it was paid.
    if (const Json &prepaid = sync_json::at(sync_json::at(data, "external"), "prepaid");
        prepaid.is_object()) {
        quote.prepaid = true;
        quote.prepaidAccountName = answerText(prepaid, "account_name");
    }

    // Lines without a "free_offer" object are passed over before their amounts are read, so a bad
    // figure in one of them does not count against the answer.
    for (const Json &line : read.list(data, "lines"))
        if (line.is_object() && sync_json::at(line, "free_offer").is_object())
            quote.freeLines.push_back(answerFreeLine(read, line));
    quote.freeGift = answerGift(read, sync_json::at(data, "free_item"));

    const Json &cardOffer = read.object(data, "card_offer");
    quote.cardOfferRunning = answerFlag(cardOffer, "running");
    quote.cardOfferBin = answerText(cardOffer, "card_bin");

    if (!read.readable()) return std::nullopt;
    return quote;
}
