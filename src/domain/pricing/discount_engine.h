#pragma once

// How much a sale is discounted and on which lines: a write-off of the whole bill, the cashier's
// own discount, or one campaign. It also lists every campaign that could apply, so the pay sheet
// can offer the choice. A pure value: the pricer builds one per pricing.

#include "core/date_time.h"
#include "core/failure_sentence.h"
#include "domain/campaign.h"
#include "domain/manual_discount.h"
#include "domain/pricing/campaign_offer.h"
#include "domain/pricing/free_gift.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

// A cashier's discount above the company cap. Its message is the sentence the cashier sees.
class DiscountRefused : public TillFailure {
public:
    explicit DiscountRefused(const QString &message) : TillFailure(message) {}
    const QString &message() const { return sentence(); }
};

// "This company caps discounts at 15%."
QString companyCapMessage(double cap);

// Everything the engine weighs for one sale.
struct DiscountInputs {
    std::optional<std::int64_t> branchId{};
    std::optional<QString> cardBin{};
    std::optional<std::int64_t> channelId{};
    // The campaign the cashier chose, if any.
    std::optional<std::int64_t> campaignId{};
    // The free options of each free-item campaign, by campaign id.
    std::map<std::int64_t, std::vector<FreeOption>> freeOptions{};
    double deliveryCharge = 0;
    std::optional<std::int64_t> freeVariantId{};
    bool isFoc = false;
    std::vector<CampaignLine> lines{};
    std::optional<ManualDiscount> discount{};
    // The cart declined the offers.
    bool noOffer = false;
    UtcTime now{};
    QString orderType{};
    bool cardOnly = false;
};

struct DiscountResult {
    double amount = 0;
    std::vector<double> lineAmounts{};
    // "foc", "manual", "campaign", or none.
    std::optional<QString> kind{};
    std::optional<QString> label{};
    std::optional<QString> type{};
    std::optional<double> value{};
    std::optional<QString> reason{};
    double percent = 0;
    std::optional<std::int64_t> campaignId{};
    std::vector<CampaignOffer> offers{};
    bool needsChoice = false;
    std::optional<FreeGift> freeGift{};
    std::optional<double> deliveryWaived{};

    DiscountResult copyWith(std::vector<double> lineAmounts, double amount, double percent) const;
};

class DiscountEngine {
public:
    DiscountEngine(std::vector<Campaign> campaigns, double maxDiscountPercent = 100)
        : m_campaigns(std::move(campaigns)), m_cap(maxDiscountPercent) {}

    // Throws DiscountRefused for a cashier's discount above the company cap; a campaign above it is
    // cut down instead.
    DiscountResult resolve(const DiscountInputs &in) const;
    // Every campaign offer for the sale, best priority first.
    std::vector<CampaignOffer> offersFor(const DiscountInputs &in, double itemsTotal) const;

    // Spreads `total` over lines in proportion to their amounts, in cents. The rounding remainder
    // goes to the last line with a share of its own, so a line with nothing to share never carries
    // a stray cent. All zeros when the total or the amounts are not above 0.
    static std::vector<double> allocate(const std::vector<double> &amounts, double total);

private:
    DiscountResult capped(DiscountResult result, double sum) const;
    std::optional<CampaignOffer> freeOffer(const Campaign &campaign, const DiscountInputs &in,
                                           const std::map<std::size_t, double> &qualifying) const;

    std::vector<Campaign> m_campaigns;
    double m_cap = 100;
};
