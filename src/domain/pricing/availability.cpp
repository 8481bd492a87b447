/*
 * Decides whether a product can be sold at a place and a moment, and words the refusal.
 * closedReason asks about the place first and the time second, so a product closed on both counts
 * gets the place reason. The functions keep no state; the caller passes in the city, branch and
 * moment.
 */
#include "domain/pricing/availability.h"

#include "data/models/catalogue_json.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
bool hasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }
} // namespace

bool soldAt(const Product &product, const std::optional<QString> &city,
            std::optional<std::int64_t> branchId) {
    if (product.cities.empty() && product.branchIds.empty()) return true;
    if (!branchId) return true;
    // A listed branch is enough by itself; the city is tried only when the branch does not match.
    if (catalogue::contains(product.branchIds, *branchId)) return true;
    const QString here = city ? city->trimmed().toLower() : QString();
    if (here.isEmpty()) return false;
    return std::ranges::any_of(product.cities,
                               [&](const QString &name) { return name.trimmed().toLower() == here; });
}

bool openAt(const Product &product, UtcTime moment) {
    const QDateTime utc = moment.toQDateTime();
    if (!product.availableDays.empty() && !catalogue::contains(product.availableDays, utc.date().dayOfWeek()))
        return false;
    if (!product.availableFrom || !product.availableUntil) return true;
    if (product.availableFrom->isEmpty() || product.availableUntil->isEmpty()) return true;
    // Zero-padded HH:mm texts sort as times do, so text comparison works; left(5) cuts any
    // seconds, "09:30:00" to "09:30".
    const QString now = utc.time().toString(u"HH:mm"_s);
    const QString from = product.availableFrom->left(5);
    const QString until = product.availableUntil->left(5);
    // Over midnight, either side is enough: with 22:00 to 02:00, 23:15 passes the first test and
    // 01:30 the second, while 12:00 fails both.
    if (from > until) return now >= from || now <= until;
    return now >= from && now <= until;
}

std::optional<QString> closedReason(const Product &product, const std::optional<QString> &city,
                                    std::optional<std::int64_t> branchId, UtcTime moment) {
    if (soldAt(product, city, branchId)) {
        if (openAt(product, moment)) return std::nullopt;
        // A blank label names nothing: "Sold " alone would read as a fault.
        return hasText(product.hoursLabel) ? u"Sold "_s + *product.hoursLabel : u"Not sold now"_s;
    }
    return hasText(product.placesLabel) ? u"Sold at "_s + *product.placesLabel : u"Not sold here"_s;
}

bool hasTimedAvailability(const Product &product) {
    return !product.availableDays.empty() || (product.availableFrom && !product.availableFrom->isEmpty());
}
