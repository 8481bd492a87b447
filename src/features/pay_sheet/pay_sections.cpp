/*
 * Turns a priced quote and the service's channel and credit notes into finished display texts. The
 * functions keep no state: each takes its values, mostly with a currency symbol, and returns
 * strings or rows ready to show. Fields read from JSON go through three small readers first, so an
 * unusable one arrives as empty text, no amount or false, and the caller picks the wording for
 * that case.
 */
#include "features/pay_sheet/pay_sections.h"

#include "core/money.h"
#include "data/models/catalogue_json.h"
#include "features/outbox/sync_json.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Trimmed, so a value of blanks alone counts as empty and callers need one isEmpty test before
// using their own wording.
QString paySectionText(const Json &from, const char *key) {
    const Json &value = sync_json::at(from, key);
    return value.is_null() ? QString() : catalogue::textForm(value).trimmed();
}

// A number or numeric text; none when missing or anything else.
std::optional<double> paySectionAmount(const Json &from, const char *key) {
    return sync_json::amount(sync_json::at(from, key));
}

// Only a JSON true counts. The type is tested first because get<bool> throws on a number or a
// text.
bool paySectionFlag(const Json &from, const char *key) {
    const Json &value = sync_json::at(from, key);
    return value.is_boolean() && value.get<bool>();
}

QString freeLabelOf(const QString &offerName) {
    const QString name = offerName.trimmed();
    if (name.isEmpty()) return u"Free"_s;
    // An offer named "Free Coke" stays as it is instead of becoming "Free · Free Coke"; case is
    // ignored.
    if (name.startsWith(u"free"_s, Qt::CaseInsensitive)) return name;
    return u"Free · "_s + name;
}

// "Coke" with the modifiers Large and No ice gives "Coke · Large, No ice".
QString withModifiers(const QString &title, const std::vector<QString> &modifiers) {
    if (modifiers.empty()) return title;
    return title + u" · "_s + QStringList(modifiers.begin(), modifiers.end()).join(u", "_s);
}

} // namespace

std::vector<QuoteRow> quoteRowsOf(const Quote &quote, const QString &symbol) {
    // The goods row is there even at zero; the discount, tax and delivery rows need an amount
    // above zero.
    std::vector<QuoteRow> rows{{.key = u"goods"_s, .label = u"Goods"_s, .amount = quote.itemsTotal}};
    // The quote holds the discount as a positive number and the row shows it negated: 100 becomes
    // -100. A missing or empty name leaves the bare word.
    if (quote.discountAmount > 0) {
        const std::optional<QString> named = discountLabelOf(quote);
        rows.push_back({.key = u"discount"_s,
                        .label = named && !named->isEmpty() ? u"Discount · "_s + *named : u"Discount"_s,
                        .amount = -quote.discountAmount,
                        .saving = true});
    }
    if (quote.taxTotal > 0) {
        const std::optional<QString> named = taxLabelOf(quote);
        rows.push_back({.key = u"tax"_s,
                        .label = named && !named->isEmpty() ? u"Tax · "_s + *named : u"Tax"_s,
                        .amount = quote.taxTotal});
    }
    if (quote.deliveryCharge > 0)
        rows.push_back({.key = u"delivery"_s, .label = u"Delivery"_s, .amount = quote.deliveryCharge});
    // The waived charge appears only in the label. The amount is 0, so the row adds nothing to the
    // column.
    if (quote.deliveryWaived > 0)
        rows.push_back({.key = u"delivery-waived"_s,
                        .label = u"Delivery free · was "_s + Money::format(quote.deliveryWaived, symbol),
                        .amount = 0,
                        .saving = true});
    // The index keeps the keys apart ("free-0", "free-1") when two free lines have the same title.
    for (std::size_t i = 0; i < quote.freeLines.size(); ++i)
        rows.push_back({.key = u"free-"_s + QString::number(i),
                        .label = freeLineLabel(quote.freeLines[i]),
                        .amount = quote.freeLines[i].lineTotal,
                        .saving = true});
    return rows;
}

std::optional<QString> taxLabelOf(const Quote &quote) {
    // With several entries no single name and rate describes the total, so the row falls back to
    // plain "Tax". The test also keeps front() off an empty list.
    if (quote.taxBreakdown.size() != 1) return std::nullopt;
    const Json &entry = quote.taxBreakdown.front();
    const QString name = paySectionText(entry, "name");
    if (name.isEmpty()) return std::nullopt;
    const double rate = paySectionAmount(entry, "rate").value_or(0);
    if (rate == 0) return name;
    return name + u' ' + Money::trim(rate) + u'%';
}

std::optional<QString> discountLabelOf(const Quote &quote) {
    // A promo code wins over a campaign, even when both are set.
    if (quote.promoApplied) return u"Promo code"_s;
    if (!quote.campaignId) return std::nullopt;
    const auto named = std::ranges::find(quote.offers, *quote.campaignId, &Offer::id);
    // A campaign missing from the listed offers has no name to show, and quoteRowsOf then writes
    // plain "Discount".
    if (named == quote.offers.end()) return std::nullopt;
    return named->name;
}

QString freeLineLabel(const FreeLine &line) {
    QString label;
    if (line.quantity != 1) label = Money::trim(line.quantity) + u" × "_s;
    return label + withModifiers(line.title, line.modifiers) + u" · "_s + freeLabelOf(line.offerName);
}

QString offerValue(const Offer &offer, const QString &symbol) {
    if (offer.reward == u"free_item") return u"Free · "_s + Money::format(offer.worth, symbol);
    if (offer.reward == u"free_delivery") return u"Free delivery"_s;
    // Any other reward is shown as money off, with the true minus sign U+2212 and not a hyphen.
    return QChar(0x2212) + Money::format(offer.amount, symbol);
}

QString offersTitle(const Quote &quote, bool declined) {
    // The order decides: an open choice hides an applied campaign, and declined counts only when
    // there is neither.
    if (quote.requiresCampaignChoice) return u"Pick an offer"_s;
    if (quote.campaignId) return u"Offer"_s;
    if (declined) return u"No offer"_s;
    return u"Offers"_s;
}

QString freeItemLine(const FreeGift &gift, const std::optional<FreeLine> &firstLine) {
    const QString units = gift.units >= 2 ? QString::number(gift.units) + u" × "_s : QString();
    if (firstLine) return units + withModifiers(firstLine->title, firstLine->modifiers);
    return units + gift.name;
}

ChannelNoteText channelNoteOf(const Json &channel, const QString &symbol) {
    ChannelNoteText note;
    note.name = paySectionText(channel, "channel_name");
    // A channel the answer does not name still says how it is settled.
    if (note.name.isEmpty()) note.name = u"Sales channel"_s;
    if (paySectionFlag(channel, "settles_later")) {
        note.how = u"They keep the money and settle later — nothing is taken at this counter."_s;
    } else {
        const QString method = paySectionText(channel, "payment_method");
        note.how = method.isEmpty() ? u"Taken here at the counter."_s : u"Taken here as "_s + method + u'.';
    }
    const double commission = paySectionAmount(channel, "commission_amount").value_or(0);
    // Without a commission above zero the text stays empty, even when a payout is given.
    if (commission > 0)
        note.commission = Money::format(commission, symbol) + u" commission · "_s +
                          Money::format(paySectionAmount(channel, "payout_amount").value_or(0), symbol) +
                          u" coming back"_s;
    return note;
}

// Each missing figure is treated differently: no balance reads as 0, no limit reads "No ceiling",
// and no available amount drops its row.
std::vector<CreditLine> creditLinesOf(const Json &credit, const QString &symbol) {
    std::vector<CreditLine> lines{
        {.label = u"Owed now"_s,
         .amount = Money::format(paySectionAmount(credit, "balance").value_or(0), symbol)}};
    const std::optional<double> limit = paySectionAmount(credit, "credit_limit");
    lines.push_back(
        {.label = u"Credit limit"_s, .amount = limit ? Money::format(*limit, symbol) : u"No ceiling"_s});
    if (const std::optional<double> available = paySectionAmount(credit, "available"))
        lines.push_back({.label = u"Still available"_s, .amount = Money::format(*available, symbol)});
    return lines;
}

bool creditExceedsLimit(const Json &credit) { return paySectionFlag(credit, "exceeds_limit"); }

QString staffMealLine(double covered, double total, const QString &symbol) {
    if (covered <= 0) return u"Nothing left this month — this meal is paid for in full."_s;
    return Money::format(covered, symbol) + u" covered · "_s + Money::format(total, symbol) + u" to pay"_s;
}
