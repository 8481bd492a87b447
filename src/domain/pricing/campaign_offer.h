#pragma once

// A campaign that applies to the sale being priced, with what it is worth to it.

#include "domain/campaign.h"
#include "domain/pricing/free_gift.h"

#include <QString>

#include <optional>
#include <vector>

struct CampaignOffer {
    Campaign campaign{};
    // The money off; 0 for a free item or free delivery.
    double amount = 0;
    // What the offer is worth: the money off, the gift's value or the delivery charge waived.
    double value = 0;
    std::optional<double> deliveryWaived{};
    std::optional<FreeGift> freeGift{};
    // The money off carried by each sale line, in line order; all 0 unless money comes off.
    std::vector<double> lineAmounts{};

    // "Lunch · 15%" or "Lunch · Rs 250.00" for money off; the name alone for any other reward.
    QString label() const;
};
