/*
 * Works out the discount of one sale. resolve() tries a write-off first, then the cashier's
 * discount, then a campaign, and the first that applies decides the result. offersFor() filters,
 * ranks and values the campaigns, using freeOffer() for rewards other than money off, and
 * allocate() spreads an amount over the lines so that their shares add up to it. The company cap
 * refuses a cashier's discount but trims a campaign, through capped().
 */
#include "domain/pricing/discount_engine.h"

#include "core/money.h"
#include "domain/decimal_round.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QString companyCapMessage(double cap) {
    return u"This company caps discounts at "_s + Money::trim(cap) + u"%."_s;
}

DiscountResult DiscountResult::copyWith(std::vector<double> lineAmounts, double amount,
                                        double percent) const {
    DiscountResult out = *this;
    out.lineAmounts = std::move(lineAmounts);
    out.amount = amount;
    out.percent = percent;
    return out;
}

namespace {
// A flat value never exceeds the base, and a maximum of 0 or less counts as no maximum. With 15
// percent of 2000 and a maximum of 250, the 300 is cut to 250.
double amountFor(const QString &discountType, std::optional<double> maxAmount, double value, double base) {
    double r =
        discountType == u"percent" ? Money::percentOf(base, value) : Money::round(std::min(value, base));
    if (maxAmount && *maxAmount > 0 && r > *maxAmount) r = Money::round(*maxAmount);
    return Money::round(std::min(r, base));
}

double percentOfSum(double amount, double sum) {
    return sum > 0 ? decimal_round::percent(amount / sum * 100) : 0;
}
} // namespace

// Each share is rounded by itself, so together they may miss the total; one line takes what is
// left instead of its own share. Amounts 10, 10, 10 with a total of 10 give 3.33, 3.33 and 3.34.
std::vector<double> DiscountEngine::allocate(const std::vector<double> &amounts, double total) {
    std::vector<double> out(amounts.size(), 0.0);
    const double sum = Money::sum(amounts);
    if (!(total > 0) || !(sum > 0)) return out;
    std::vector<double> shares(amounts.size(), 0.0);
    for (std::size_t i = 0; i < amounts.size(); ++i)
        shares[i] = Money::round(amounts[i] / sum * total);
    // The remainder's line: the last one whose own share is above 0, else the last one with an
    // amount (a total too small to give any line a cent).
    std::size_t last = amounts.size();
    for (std::size_t i = amounts.size(); i-- > 0 && last == amounts.size();)
        if (shares[i] > 0) last = i;
    // Picks a line only when every share rounded to 0, as with 0.01 over three equal lines. A sum
    // above 0 means some amount is above 0, so a line is found and out[last] below stays in range.
    for (std::size_t i = amounts.size(); i-- > 0 && last == amounts.size();)
        if (amounts[i] > 0) last = i;
    double running = 0;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        if (i == last) continue;
        out[i] = shares[i];
        running = Money::round(running + shares[i]);
    }
    out[last] = Money::round(total - running);
    return out;
}

std::vector<CampaignOffer> DiscountEngine::offersFor(const DiscountInputs &in, double itemsTotal) const {
    std::vector<CampaignOffer> offers;
    if (!(itemsTotal > 0)) return offers;
    std::vector<const Campaign *> running;
    for (const Campaign &campaign : m_campaigns) {
        const bool branchTaken = !campaign.branchId || (in.branchId && *campaign.branchId == *in.branchId);
        if (branchTaken && campaign.runsAt(in.now) && campaign.appliesToType(in.orderType) &&
            campaign.takesChannel(in.channelId) && campaign.takesCard(in.cardBin, in.cardOnly))
            running.push_back(&campaign);
    }
    // Equal priorities fall back to the name, and campaigns equal in both keep the order they have
    // in m_campaigns.
    std::stable_sort(running.begin(), running.end(), [](const Campaign *a, const Campaign *b) {
        if (a->priority != b->priority) return a->priority > b->priority;
        return a->name < b->name;
    });
    for (const Campaign *campaign : running) {
        // The minimum is tested against the whole sale, while money off is worked out on the
        // qualifying lines alone.
        if (campaign->minOrderValue && itemsTotal < *campaign->minOrderValue) continue;
        const std::map<std::size_t, double> qualifying = campaign->qualifyingLines(in.lines);
        if (campaign->givesMoneyOff()) {
            double base = 0;
            std::vector<double> amounts;
            for (const auto &entry : qualifying) {
                base += entry.second;
                amounts.push_back(entry.second);
            }
            base = Money::round(base);
            if (!(base > 0)) continue;
            const double amount =
                amountFor(campaign->discountType, campaign->maxDiscountAmount, campaign->discountValue, base);
            if (!(amount > 0)) continue;
            const std::vector<double> shares = allocate(amounts, amount);
            CampaignOffer offer{.campaign = *campaign, .amount = amount, .value = amount};
            offer.lineAmounts.assign(in.lines.size(), 0.0);
            std::size_t k = 0;
            for (const auto &entry : qualifying)
                offer.lineAmounts[entry.first] = shares[k++];
            offers.push_back(std::move(offer));
        } else if (auto offer = freeOffer(*campaign, in, qualifying)) {
            offers.push_back(std::move(*offer));
        }
    }
    return offers;
}

std::optional<CampaignOffer>
DiscountEngine::freeOffer(const Campaign &campaign, const DiscountInputs &in,
                          const std::map<std::size_t, double> &qualifying) const {
    const std::vector<double> zeros(in.lines.size(), 0.0);
    // The waiver is kept apart from money off: amount and line amounts stay 0, and the charge
    // shows only in value and deliveryWaived.
    if (campaign.rewardType == u"free_delivery") {
        const double charge = Money::round(in.deliveryCharge);
        if (in.orderType != u"delivery" || !(charge > 0) || qualifying.empty()) return std::nullopt;
        return CampaignOffer{.campaign = campaign,
                             .amount = 0,
                             .value = charge,
                             .deliveryWaived = charge,
                             .lineAmounts = zeros};
    }
    double quantity = 0;
    for (const auto &entry : qualifying)
        quantity += in.lines[entry.first].quantity;
    std::int64_t units = std::max<std::int64_t>(campaign.freeQuantity, 1);
    // With buy 2, get 1, a quantity of 5 completes 2 sets: 2 free units if the reward repeats, 1
    // if not. A quantity of 1 completes none and gives no offer. Without a buy quantity, anything
    // above 0 earns the free units once.
    if (campaign.buyQuantity && *campaign.buyQuantity > 0) {
        const double times = std::floor(quantity / double(*campaign.buyQuantity));
        if (!(times > 0))
            units = 0;
        else if (campaign.rewardRepeats)
            units = units * std::int64_t(times);
    } else if (!(quantity > 0)) {
        units = 0;
    }
    const auto options = in.freeOptions.find(campaign.id);
    if (units <= 0 || options == in.freeOptions.end() || options->second.empty()) return std::nullopt;
    const std::vector<FreeOption> &choices = options->second;
    const auto chosen = in.freeVariantId
                            ? std::ranges::find(choices, *in.freeVariantId, &FreeOption::variantId)
                            : choices.end();
    // Without a matching choice the first option stands in and sets the value, and needsChoice is
    // raised when there is more than one.
    const FreeOption &given = chosen != choices.end() ? *chosen : choices.front();
    const double value = Money::round(given.price * double(units));
    FreeGift gift{.units = int(units),
                  .variantId = given.variantId,
                  .name = given.name,
                  .needsChoice = chosen == choices.end() && choices.size() > 1,
                  .options = choices,
                  .value = value};
    return CampaignOffer{
        .campaign = campaign, .amount = 0, .value = value, .freeGift = std::move(gift), .lineAmounts = zeros};
}

// Spreads the capped amount in proportion to the campaign's own line amounts, so lines it gave
// nothing stay at 0. With a cap of 15 on a sum of 200, an offer of 50 (25 percent) becomes 30.
DiscountResult DiscountEngine::capped(DiscountResult result, double sum) const {
    if (!(sum > 0) || !(result.percent > m_cap)) return result;
    const double capAmount = Money::percentOf(sum, m_cap);
    std::vector<double> lines = allocate(result.lineAmounts, capAmount);
    const double amount = Money::sum(lines);
    return result.copyWith(std::move(lines), amount, percentOfSum(amount, sum));
}

DiscountResult DiscountEngine::resolve(const DiscountInputs &in) const {
    std::vector<double> amounts;
    amounts.reserve(in.lines.size());
    for (const CampaignLine &line : in.lines)
        amounts.push_back(line.amount);
    const double sum = Money::sum(amounts);
    const std::vector<double> zeros(amounts.size(), 0.0);

    // A write-off returns before offers are worked out and without a cap check; the cashier's
    // discount adds only its reason.
    if (in.isFoc) {
        return {.amount = sum,
                .lineAmounts = amounts,
                .kind = u"foc"_s,
                .label = u"Free of charge"_s,
                .reason = in.discount ? in.discount->reason : std::nullopt,
                .percent = sum > 0 ? 100.0 : 0.0};
    }

    std::vector<CampaignOffer> offers = offersFor(in, sum);

    // The cashier's discount wins over a campaign, even a chosen one, though the offers still go
    // along in the result.
    if (in.discount && !in.discount->isEmpty()) {
        const ManualDiscount &discount = *in.discount;
        if (discount.judgedPercentOn(sum) > m_cap) throw DiscountRefused(companyCapMessage(m_cap));
        const double amount = discount.amountOn(sum);
        return {.amount = amount,
                .lineAmounts = allocate(amounts, amount),
                .kind = u"manual"_s,
                .type = discount.type,
                .value = discount.value,
                .reason = discount.reason,
                .percent = discount.percentOn(sum),
                .offers = std::move(offers)};
    }

    const CampaignOffer *applied = nullptr;
    if (!in.noOffer && !offers.empty()) {
        // A chosen campaign applies only if it is among the offers; otherwise nothing does, even
        // when one other offer exists. A lone offer applies by itself only when no campaign was
        // chosen.
        if (in.campaignId) {
            const auto it = std::ranges::find(offers, *in.campaignId,
                                              [](const CampaignOffer &o) { return o.campaign.id; });
            if (it != offers.end()) applied = &*it;
        } else if (offers.size() == 1) {
            applied = &offers.front();
        }
    }
    if (applied && !(applied->value > 0)) applied = nullptr;

    if (!applied) {
        // Read before offers is moved: the initialisers run in order, so a size taken after the
        // move would come from the emptied list.
        const bool needsChoice = !in.noOffer && offers.size() >= 2;
        return {.lineAmounts = zeros, .offers = std::move(offers), .needsChoice = needsChoice};
    }

    // A copy, because the list that applied points into is moved into the result.
    const CampaignOffer offer = *applied;
    if (offer.campaign.givesMoneyOff()) {
        DiscountResult result{.amount = offer.amount,
                              .lineAmounts = offer.lineAmounts,
                              .kind = u"campaign"_s,
                              .label = offer.label(),
                              .type = offer.campaign.discountType,
                              .value = offer.campaign.discountValue,
                              .percent = percentOfSum(offer.amount, sum),
                              .campaignId = offer.campaign.id,
                              .offers = std::move(offers)};
        return capped(std::move(result), sum);
    }
    return {.lineAmounts = zeros,
            .kind = u"campaign"_s,
            .label = offer.label(),
            .campaignId = offer.campaign.id,
            .offers = std::move(offers),
            .freeGift = offer.freeGift,
            .deliveryWaived = offer.deliveryWaived};
}
