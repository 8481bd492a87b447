/*
 * Turns the service's JSON and the till's held rows into the same Spend shape, so that one list
 * can show both, and works out who may record expenses and pay suppliers. The two rules are plain
 * functions of a role and the shop's settings. The builders at the end wrap each rule in a derived
 * value that takes its inputs from the session and the bundle, and works the rule out again when
 * one of them changes.
 */
#include "features/expenses/spend.h"

#include "core/json_values.h"
#include "domain/bundle_rule.h"
#include "domain/kept_bundle.h"
#include "features/auth/session.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

std::optional<QString> optionalText(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return json_values::textForm(value);
}

// Dereferences settings at once, so callers test it for null first. A value that is no boolean,
// such as 1 or "true", fails both this test and holdsFalse, so neither is the negation of the
// other.
bool holdsTrue(const Json *settings, const char *key) {
    const Json &value = json_values::at(*settings, key);
    return value.is_boolean() && value.get<bool>();
}

bool holdsFalse(const Json *settings, const char *key) {
    const Json &value = json_values::at(*settings, key);
    return value.is_boolean() && !value.get<bool>();
}

bool manages(const QString &role) { return role == u"company_owner" || role == u"branch_manager"; }

// A right worked out from the signed-in user and the bundle in use (else the kept one).
std::unique_ptr<DerivedValue<bool>> followSessionAndBundle(Registry &registry,
                                                           bool (*rule)(const QString &, const Json *)) {
    BundleHolder &bundle = registry.read(bundleProvider);
    KeptBundle &kept = registry.read(keptBundleProvider);
    auto right = std::make_unique<DerivedValue<bool>>([&registry, &bundle, &kept, rule] {
        const std::optional<Session> &session = registry.read(sessionProvider);
        if (!session) return false;
        auto held = bundle.value();
        if (!held) held = kept.value();
        return rule(session->role, shopSettingsOf(held.get()));
    });
    right->follow(&bundle, &BundleHolder::changed);
    right->follow(&kept, &KeptBundle::changed);
    // The raw pointer stays good after the return: moving the unique_ptr to the caller does not
    // move the object it owns.
    DerivedValue<bool> *value = right.get();
    registry.listen(sessionProvider, value, [value](const std::optional<Session> &) { value->recompute(); });
    return right;
}

} // namespace

QString Spend::detail() const {
    QStringList parts;
    // With the category "Tea", the place "Till" and no payee this gives "Tea · Till".
    for (const std::optional<QString> &part : {category, std::optional(pileLabel), payee})
        if (part && !part->isEmpty()) parts.append(*part);
    return parts.join(u" · "_s);
}

std::optional<Spend> Spend::fromJson(const Json &row) {
    const std::optional<std::int64_t> id = json_values::integerPart(json_values::at(row, "id"));
    if (!id) return std::nullopt;
    // Only the boolean true grants the void; a missing or differently typed value leaves it
    // refused.
    const Json &mayVoid = json_values::at(row, "may_void");
    return Spend{.waiting = false,
                 .id = *id,
                 .number = json_values::textForm(json_values::at(row, "expense_no")),
                 .amount = json_values::money(json_values::at(row, "amount")),
                 .pileLabel = json_values::textForm(json_values::at(row, "paid_from_label")),
                 .pile = optionalText(json_values::at(row, "paid_from")),
                 .voided = !json_values::at(row, "voided_at").is_null(),
                 .mayVoid = mayVoid.is_boolean() && mayVoid.get<bool>(),
                 .category = optionalText(json_values::at(row, "category")),
                 .payee = optionalText(json_values::at(row, "payee")),
                 .clientUuid = optionalText(json_values::at(row, "client_uuid"))};
}

// The id stays 0 and mayVoid false, since there is no row on the service to void yet. A refused
// row shows its state in number and keeps the refusal's own words in pushError.
Spend WaitingSpend::of(const OutboxSpend &row) {
    return Spend{.waiting = true,
                 .id = 0,
                 .number = row.pushError ? Spend::refusedText : Spend::waitingText,
                 .amount = row.amount,
                 .pileLabel = Spend::tillLabel,
                 .pile = Spend::tillValue,
                 .voided = false,
                 .mayVoid = false,
                 .category = row.categoryName,
                 .payee = row.payee,
                 .clientUuid = row.clientUuid,
                 .pushError = row.pushError};
}

std::optional<SpendCategory> SpendCategory::fromJson(const Json &map) {
    const std::optional<std::int64_t> id = json_values::integerPart(json_values::at(map, "id"));
    if (!id) return std::nullopt;
    return SpendCategory{*id, json_values::textForm(json_values::at(map, "name"))};
}

SpendPile SpendPile::fromJson(const Json &map) {
    return SpendPile{json_values::textForm(json_values::at(map, "value")),
                     json_values::textForm(json_values::at(map, "label"))};
}

// The order of the tests matters: managers pass before the settings are looked at, and roles other
// than cashier are refused whatever the settings say. A cashier without settings is refused.
bool mayRecordSpend(const QString &role, const Json *settings) {
    if (manages(role)) return true;
    if (role != u"cashier") return false;
    return settings && holdsTrue(settings, "expenses.cashier_may_record");
}

bool mayPaySuppliers(const QString &role, const Json *settings) {
    // Paying suppliers builds on recording: a cashier whose may_record is not true stops here,
    // even with may_pay_suppliers true. With may_record true, a may_pay_suppliers that is no
    // boolean still lets the cashier pay.
    if (!mayRecordSpend(role, settings)) return false;
    if (manages(role)) return true;
    return settings && !holdsFalse(settings, "expenses.cashier_may_pay_suppliers");
}

std::unique_ptr<DerivedValue<bool>> buildMayRecordSpend(Registry &registry) {
    return followSessionAndBundle(registry, &mayRecordSpend);
}

std::unique_ptr<DerivedValue<bool>> buildMayPaySuppliers(Registry &registry) {
    return followSessionAndBundle(registry, &mayPaySuppliers);
}
