/*
 * Builds an offer's display label, putting the campaign's configured rate or sum after its name,
 * not the amount this sale earned.
 */
#include "domain/pricing/campaign_offer.h"

#include "core/money.h"

using namespace Qt::StringLiterals;

QString CampaignOffer::label() const {
    if (!campaign.givesMoneyOff()) return campaign.name;
    const QString worth = campaign.discountType == u"percent" ? Money::trim(campaign.discountValue) + u'%'
                                                              : Money::format(campaign.discountValue);
    return campaign.name + u" · "_s + worth;
}
