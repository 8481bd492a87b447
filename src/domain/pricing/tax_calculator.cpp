/*
 * Works out the tax on sale lines when the rate depends on how the sale is paid. paymentMix turns
 * payments into cash and card shares, effectiveRate blends a tax's two rates by them, and taxLine
 * takes inclusive taxes out of a line's price before adding exclusive ones on the net. calculate
 * runs taxLine over the lines, sums their rounded figures and passes the collected snapshots to
 * breakdown, which groups them by tax.
 */
#include "domain/pricing/tax_calculator.h"

#include "core/money.h"
#include "domain/decimal_round.h"

#include <algorithm>
#include <iterator>
#include <string>

using Json = nlohmann::ordered_json;

namespace {
// The card part is what remains after the rounded cash part, so the two add up to the amount:
// 10.00 at a cash share of one third gives 3.33 and 6.67. An absent cash share puts the whole
// amount on card.
Json snapshot(const Tax &tax, const PaymentMix &mix, double rate, double taxable, double amount) {
    const double cash = Money::round(amount * mix.cash.value_or(0));
    Json out = Json::object();
    out["tax_id"] = tax.id;
    out["name"] = tax.name.toStdString();
    out["authority"] = tax.authority.toStdString();
    out["rate"] = rate;
    out["rate_cash"] = tax.rateCash;
    out["rate_card"] = tax.rateCard;
    out["is_inclusive"] = tax.isInclusive;
    out["taxable_amount"] = Money::round(taxable);
    out["amount"] = Money::round(amount);
    out["amount_cash"] = cash;
    out["amount_card"] = Money::round(amount - cash);
    return out;
}

double numberOr(const Json &entry, const char *key, double fallback) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return fallback;
    return it->get<double>();
}
} // namespace

PaymentMix TaxCalculator::paymentMix(const PaymentAmounts &payments) {
    double cash = 0;
    double card = 0;
    for (const auto &[method, amount] : payments) {
        // The negated test also drops NaN, which would otherwise spoil both shares.
        if (!(amount > 0)) continue;
        const QString key = method.toLower();
        if (key == u"card" || key == u"wallet" || key == u"bank")
            card += amount;
        else
            cash += amount;
    }
    const double total = cash + card;
    // 30 in cash, 60 by card and 10 by wallet give shares of 0.3 and 0.7. A zero total must not
    // reach the division.
    if (total > 0) return {.cash = cash / total, .card = card / total};
    return {.cash = 1.0, .card = 0.0};
}

// Rates of 15 for cash and 5 for card at shares of 0.25 and 0.75 give 3.75 + 3.75 = 7.5. With both
// shares absent the rate is 0, and taxLine leaves the tax out.
double TaxCalculator::effectiveRate(const Tax &tax, const PaymentMix &mix) {
    return decimal_round::percent(tax.rateCash * mix.cash.value_or(0) + tax.rateCard * mix.card.value_or(0));
}

TaxedLine TaxCalculator::taxLine(const TaxableLine &line, const PaymentMix &mix) const {
    const double base = Money::round(line.amount);
    std::vector<std::pair<const Tax *, double>> inclusive;
    std::vector<std::pair<const Tax *, double>> exclusive;
    for (const Tax &tax : m_taxes) {
        if (!tax.appliesToLine(line.categoryId, line.productId)) continue;
        const double rate = effectiveRate(tax, mix);
        if (!(rate > 0)) continue;
        (tax.isInclusive ? inclusive : exclusive).emplace_back(&tax, rate);
    }

    TaxedLine out{.index = line.index};
    // The inclusive rates are summed before the first amount is worked out, since they share one
    // divisor. A base of 115 with inclusive rates of 10 and 5 divides by 115, giving taxes of 10
    // and 5 and a net of 100.
    double inclusiveRates = 0;
    for (const auto &entry : inclusive)
        inclusiveRates += entry.second;
    double inclusiveSum = 0;
    for (const auto &[tax, rate] : inclusive) {
        const double amount = Money::round(base * rate / (100 + inclusiveRates));
        out.snapshots.push_back(snapshot(*tax, mix, rate, base - amount, amount));
        inclusiveSum += amount;
    }
    const double net = Money::round(base - inclusiveSum);
    double exclusiveSum = 0;
    // Exclusive taxes are charged on the same net, not on one another. A rate of 10 on the net of
    // 100 above adds 10, so the line's tax is 25 and its total 125.
    for (const auto &[tax, rate] : exclusive) {
        const double amount = Money::round(net * rate / 100);
        out.snapshots.push_back(snapshot(*tax, mix, rate, net, amount));
        exclusiveSum += amount;
    }
    out.netAmount = net;
    out.taxAmount = Money::round(inclusiveSum + exclusiveSum);
    out.lineTotal = Money::round(base + exclusiveSum);
    return out;
}

TaxResult TaxCalculator::calculate(const std::vector<TaxableLine> &lines, const PaymentMix &mix) const {
    TaxResult result;
    std::vector<Json> snapshots;
    double net = 0;
    double tax = 0;
    double total = 0;
    for (const TaxableLine &line : lines) {
        TaxedLine taxed = taxLine(line, mix);
        net += taxed.netAmount;
        tax += taxed.taxAmount;
        total += taxed.lineTotal;
        // Copied before the line is moved into the result, because the move takes the snapshots
        // with it.
        snapshots.insert(snapshots.end(), taxed.snapshots.begin(), taxed.snapshots.end());
        result.lines.push_back(std::move(taxed));
    }
    result.breakdown = breakdown(snapshots);
    result.mix = Json::object();
    result.mix["cash"] = decimal_round::share(mix.cash.value_or(1));
    result.mix["card"] = decimal_round::share(mix.card.value_or(0));
    result.netTotal = Money::round(net);
    result.taxTotal = Money::round(tax);
    result.grandTotal = Money::round(total);
    return result;
}

std::vector<Json> TaxCalculator::breakdown(const std::vector<Json> &snapshots) {
    std::vector<std::pair<std::string, Json>> groups;
    for (const Json &entry : snapshots) {
        if (!entry.is_object()) continue;
        const Json id = entry.value("tax_id", Json());
        // The prefixes keep ids and names from meeting in one group. Entries with neither an id
        // nor a name share the key name:null.
        const std::string key =
            id.is_null() ? "name:" + entry.value("name", Json()).dump() : "id:" + id.dump();
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == key; });
        if (group == groups.end()) {
            const auto orNull = [&](const char *name) { return entry.contains(name) ? entry[name] : Json(); };
            const auto orDefault = [&](const char *name, Json fallback) {
                const Json value = orNull(name);
                return value.is_null() ? fallback : value;
            };
            Json first = Json::object();
            first["tax_id"] = id;
            first["name"] = orNull("name");
            first["authority"] = orNull("authority");
            first["rate"] = orDefault("rate", 0);
            first["rate_cash"] = orDefault("rate_cash", 0);
            first["rate_card"] = orDefault("rate_card", 0);
            first["is_inclusive"] = orDefault("is_inclusive", false);
            // The sums start at zero because the loop below adds the group's first entry too.
            // Rates and names stay as that first entry gave them.
            first["taxable_amount"] = 0.0;
            first["amount"] = 0.0;
            first["amount_cash"] = 0.0;
            first["amount_card"] = 0.0;
            groups.emplace_back(key, std::move(first));
            // Adding a group may move the vector's storage, so the iterator is taken afresh.
            group = std::prev(groups.end());
        }
        for (const char *name : {"taxable_amount", "amount", "amount_cash", "amount_card"}) {
            Json &sum = group->second[name];
            sum = Money::round(sum.get<double>() + numberOr(entry, name, 0));
        }
    }
    std::vector<Json> out;
    out.reserve(groups.size());
    for (auto &group : groups)
        out.push_back(std::move(group.second));
    return out;
}
