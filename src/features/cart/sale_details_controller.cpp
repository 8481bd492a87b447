/*
 * Feeds the sale-details sheet from the registry's cart and lists, and writes the cashier's
 * choices back to the cart. Most getters read the cart and lists afresh, while texts being typed
 * and the staff lookup live in m_state, which publish replaces as a whole. Account, channel, area
 * and charge reach the cart at once; an edited name, phone or address waits for saveCustomer. The
 * staff lookup is asynchronous and may end after the sheet has closed or the registry has been
 * torn down, so it checks both before it writes.
 */
#include "features/cart/sale_details_controller.h"

#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/money.h"
#include "core/tavrilo_api.h"
#include "data/models/catalogue_json.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/cart/sale_details_providers.h"

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {

const QString deliveryOrderType = QStringLiteral("delivery");

QVariantMap saleChoice(const QString &label, const QVariant &value) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// The first choice of every row stands for none.
QVariantList saleChoicesOf(const QString &none, const std::vector<SaleOption> &options) {
    // A null QVariant reaches QML as null. saleValueOf gives the same for a missing id, so the row
    // for none is the one selected.
    QVariantList choices{saleChoice(none, QVariant::fromValue(nullptr))};
    for (const SaleOption &option : options)
        choices.append(saleChoice(option.name, json_values::idText(option.id)));
    return choices;
}

QVariant saleValueOf(const std::optional<std::int64_t> &id) {
    return id ? QVariant(json_values::idText(*id)) : QVariant::fromValue(nullptr);
}

// What a row's change action gives: a choice's id text, or null or undefined for none (an empty
// inner value). Anything else is no choice at all (an empty outer value) and changes nothing.
std::optional<std::optional<std::int64_t>> chosenSaleId(const QVariant &value) {
    // This fills the outer optional with an empty inner one, meaning "chosen: none". A plain
    // nullopt would fill neither and read as no choice.
    if (!value.isValid() || value.isNull()) return std::optional<std::int64_t>();
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const std::optional<std::int64_t> id = json_values::wholeId(value.toString());
    // Without this check a text that is no id would be returned as an empty inner value and would
    // clear the cashier's earlier choice.
    if (!id) return std::nullopt;
    return id;
}

// The field's text as a number; none for anything else, an empty field included.
std::optional<double> typedDeliveryAmount(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && Money::isAmount(value) ? std::optional(value) : std::nullopt;
}
} // namespace

SaleDetailsController::SaleDetailsController(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(&registry) {
    // The typed texts are taken from the cart once, here. Later cart changes make QML read again
    // but do not overwrite what is being typed.
    const Cart &current = registry.read(cartProvider).cart();
    if (current.customer) {
        m_state.name = current.customer->name;
        m_state.phone = current.customer->phone;
        m_state.address = current.customer->address;
    }
    m_state.channelRef = current.channelRef.value_or(QString());
    // The typed charge is passed along, so a sheet opened again works from the cashier's override
    // and not just the area's charge.
    m_state.charge = Money::trim(chargeFor(current, current.typedDeliveryCharge));

    // A failed read of the channels must not hide them until the till starts again.
    ServiceList<SaleOption> &channels = registry.read(channelsProvider);
    channels.reloadIfFailed();
    // Every source is passed on as the one stateChanged. The getters keep no copies, so a fresh
    // read is enough to show the change.
    const auto follow = [this](const auto *source, auto signal) {
        connect(source, signal, this, &SaleDetailsController::stateChanged);
    };
    follow(&registry.read(cartProvider), &CartController::stateChanged);
    follow(&registry.read(bundleProvider), &BundleHolder::changed);
    follow(&registry.read(menuProvider), &MenuHolder::changed);
    follow(&channels, &ServiceListBase::changed);
    follow(&registry.read(areasProvider), &DerivedValueBase::changed);
    follow(&registry.read(creditCustomersProvider), &ServiceListBase::changed);
}

// Null once the registry is torn down, even while the object still exists; the getters then fall
// back to empty or default answers.
Registry *SaleDetailsController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

CartController *SaleDetailsController::cartController() const {
    Registry *r = registry();
    return r ? &r->read(cartProvider) : nullptr;
}

const Cart *SaleDetailsController::cart() const {
    const CartController *c = cartController();
    return c ? &c->cart() : nullptr;
}

std::shared_ptr<const Menu> SaleDetailsController::menu() const {
    Registry *r = registry();
    return r ? r->read(menuProvider).value() : nullptr;
}

const std::vector<CreditCustomer> &SaleDetailsController::creditCustomers() const {
    // A reference is returned, so the empty list must outlive the call; a local one would dangle.
    static const std::vector<CreditCustomer> none;
    Registry *r = registry();
    return r ? r->read(creditCustomersProvider).items() : none;
}

// Asks as for a delivery whatever the cart's order type is. Passing no typed value gives the usual
// charge for the cart's area, and without a menu the charge is 0.
double SaleDetailsController::chargeFor(const Cart &cart, std::optional<double> typed) const {
    const std::shared_ptr<const Menu> known = menu();
    return known ? known->deliveryChargeFor(cart.areaId, deliveryOrderType, typed) : 0;
}

bool SaleDetailsController::online() const {
    Registry *r = registry();
    const std::shared_ptr<const CachedMenuBundle> bundle = r ? r->read(bundleProvider).value() : nullptr;
    // No bundle at all counts as offline, the same as one from the cache.
    return bundle && !bundle->fromCache;
}

bool SaleDetailsController::isDelivery() const {
    const Cart *c = cart();
    return c && c->orderType == deliveryOrderType;
}

bool SaleDetailsController::showAccounts() const { return !creditCustomers().empty(); }

QVariantList SaleDetailsController::accountOptions() const {
    QVariantList choices{saleChoice(QStringLiteral("Not on a khata"), QVariant::fromValue(nullptr))};
    for (const CreditCustomer &customer : creditCustomers())
        choices.append(saleChoice(customer.name, json_values::idText(customer.id)));
    return choices;
}

QVariant SaleDetailsController::accountValue() const {
    const Cart *c = cart();
    return saleValueOf(c && c->customer ? c->customer->id : std::nullopt);
}

QStringList SaleDetailsController::accountMeta() const {
    const Cart *c = cart();
    if (!c || !c->customer || !c->customer->id) return {};
    const std::vector<CreditCustomer> &customers = creditCustomers();
    // The details come from the account list and not from the cart's customer, whose phone and
    // address can be edited in the sheet. An account that has left the list shows none.
    const auto found = std::find_if(customers.begin(), customers.end(), [&](const CreditCustomer &known) {
        return known.id == *c->customer->id;
    });
    if (found == customers.end()) return {};
    QStringList parts;
    for (const std::optional<QString> &part : {found->phone, found->address})
        if (part && !part->trimmed().isEmpty()) parts.append(*part);
    return parts;
}

QString SaleDetailsController::accountNote() const {
    return online() ? onlineAccountNote : offlineAccountNote;
}

QString SaleDetailsController::staffName() const {
    // lookUp keeps staff only when it is a JSON object, so its fields can be looked up by name
    // here and in staffMeta.
    if (!m_state.staff) return {};
    const auto found = m_state.staff->find("name");
    return found == m_state.staff->end() ? QString() : catalogue::textForm(*found);
}

QStringList SaleDetailsController::staffMeta() const {
    if (!m_state.staff) return {};
    const Json &staff = *m_state.staff;
    const auto code = staff.find("code");
    const auto remaining = staff.find("remaining");
    // A missing "remaining" counts as 0, so the second text is there whenever a staff member is.
    const double left = remaining == staff.end() ? 0 : json_values::money(*remaining);
    return {code == staff.end() || code->is_null() ? QString() : catalogue::textForm(*code),
            Money::format(left) + QStringLiteral(" left this month")};
}

bool SaleDetailsController::showChannels() const {
    const Cart *c = cart();
    Registry *r = registry();
    return c && r && online() && c->orderType != u"dine_in" && !r->read(channelsProvider).items().empty();
}

QVariantList SaleDetailsController::channelOptions() const {
    Registry *r = registry();
    return saleChoicesOf(QStringLiteral("Our own counter"),
                         r ? r->read(channelsProvider).items() : std::vector<SaleOption>{});
}

QVariant SaleDetailsController::channelValue() const {
    const Cart *c = cart();
    return saleValueOf(c ? c->channelId : std::nullopt);
}

bool SaleDetailsController::hasChannel() const {
    const Cart *c = cart();
    return c && c->channelId;
}

QString SaleDetailsController::customerHeading() const {
    return isDelivery() ? QStringLiteral("Delivery") : QStringLiteral("Customer");
}

bool SaleDetailsController::showAreas() const {
    Registry *r = registry();
    return isDelivery() && r && !r->read(areasProvider).value().empty();
}

QVariantList SaleDetailsController::areaOptions() const {
    Registry *r = registry();
    return saleChoicesOf(QStringLiteral("Area (optional)"),
                         r ? r->read(areasProvider).value() : std::vector<SaleOption>{});
}

QVariant SaleDetailsController::areaValue() const {
    const Cart *c = cart();
    return saleValueOf(c ? c->areaId : std::nullopt);
}

QString SaleDetailsController::areaSummary() const {
    const Cart *c = cart();
    Registry *r = registry();
    if (!c || !c->areaId || !r) return {};
    // An area that is no longer in the list gives an empty summary, though the cart still holds
    // its id.
    for (const SaleOption &area : r->read(areasProvider).value())
        if (area.id == *c->areaId) return area.summary.value_or(QString());
    return {};
}

bool SaleDetailsController::showCharge() const {
    const std::shared_ptr<const Menu> known = menu();
    // While no menu is known the field is shown; only a menu that forbids editing hides it.
    return isDelivery() && (!known || known->deliveryChargeEditable);
}

void SaleDetailsController::publish(SaleDetailsState next) {
    // The state is stored before the signal, since its listeners read the getters at once. Callers
    // change a copy of m_state and pass it in, so one edit gives one signal from here.
    m_state = std::move(next);
    emit stateChanged();
}

void SaleDetailsController::chooseAccount(const QVariant &value) {
    CartController *c = cartController();
    if (!c) return;
    const std::optional<std::optional<std::int64_t>> chosen = chosenSaleId(value);
    // An unreadable value must leave the account alone; only an explicit none goes on to clear it.
    if (!chosen) return;
    const std::optional<std::int64_t> id = *chosen;
    SaleDetailsState next = m_state;
    const std::vector<CreditCustomer> &customers = creditCustomers();
    // With no id the test matches nobody, so choosing none and choosing an account that has left
    // the list both end in the branch that clears the customer.
    const auto found = std::find_if(customers.begin(), customers.end(),
                                    [&](const CreditCustomer &known) { return id && known.id == *id; });
    if (found == customers.end()) {
        next.name.clear();
        next.phone.clear();
        next.address.clear();
        c->clearCustomer();
    } else {
        next.name = found->name;
        next.phone = found->phone.value_or(QString());
        next.address = found->address.value_or(QString());
        // The cart gets the same texts the fields will show, so a saveCustomer right after this
        // writes nothing different.
        c->setCustomer({.id = found->id, .name = next.name, .phone = next.phone, .address = next.address});
    }
    publish(std::move(next));
}

void SaleDetailsController::editStaffCode(const QString &text) {
    SaleDetailsState next = m_state;
    next.staffCode = text;
    publish(std::move(next));
}

void SaleDetailsController::lookUpStaff() {
    const QString code = m_state.staffCode.trimmed();
    // The checking flag lets one lookup run at a time; lookUp sets it before its first wait, so a
    // second tap finds it set.
    if (code.isEmpty() || m_state.checking || !registry()) return;
    auto looking = lookUp(code);
}

// The code is taken by value because the coroutine runs on after lookUpStaff, whose local text is
// gone by then.
QCoro::Task<> SaleDetailsController::lookUp(QString code) {
    QPointer self(this);
    // Watches the registry across the request, so an answer that arrives after the teardown is not
    // written to a cart.
    GenerationGuard generation(*m_registry);
    SaleDetailsState asking = m_state;
    asking.checking = true;
    asking.staffError.reset();
    // Published before the request, so the sheet shows the check under way and an old error is
    // gone while it runs.
    publish(std::move(asking));

    std::optional<Json> found;
    std::optional<QString> failure;
    try {
        // The client encodes the code as a query value: a blank, "&" or "+" in it stays the code's.
        auto request = generation.registry()
                           .read(apiProvider)
                           .get(QStringLiteral("employees/lookup"), {{QStringLiteral("code"), code}});
        const Json answer = co_await request;
        // Only an object is kept, as the staff getters look up named fields in it.
        if (const auto data = answer.find("data"); data != answer.end() && data->is_object()) found = *data;
    } catch (...) {
        // The failure is only noted here, so that success and failure share the ending that turns
        // checking off.
        failure = failureSentence(std::current_exception(), staffLookupFailedMessage,
                                  {.doing = "the staff lookup"});
    }
    // The cart outlives the sheet: a staff member found after it closed still takes the meal.
    if (found && generation) {
        const catalogue::JsonFields fields(*found, "a staff member");
        generation.registry().read(cartProvider).setEmployee(fields.optionalInteger("employee_id"));
    }
    // From here on only the sheet's own state is touched, which is gone when the sheet has closed.
    if (!self) co_return;
    // Starts from the present state and not from the copy made before the wait, or whatever was
    // typed meanwhile would be lost.
    SaleDetailsState settled = m_state;
    settled.checking = false;
    // Moved only now, after the cart has read the employee from it. A failed lookup leaves the
    // staff member shown before.
    if (found) settled.staff = std::move(found);
    if (failure) settled.staffError = failure;
    publish(std::move(settled));
}

void SaleDetailsController::clearStaff() {
    if (CartController *c = cartController()) c->setEmployee(std::nullopt);
    SaleDetailsState next = m_state;
    next.staffCode.clear();
    next.staff.reset();
    next.staffError.reset();
    publish(std::move(next));
}

void SaleDetailsController::chooseChannel(const QVariant &value) {
    const std::optional<std::optional<std::int64_t>> chosen = chosenSaleId(value);
    if (!chosen) return;
    // Nothing is published here: the choice lives in the cart alone, whose stateChanged the
    // constructor passes on.
    if (CartController *c = cartController()) c->setChannel(*chosen);
}

void SaleDetailsController::editChannelRef(const QString &text) {
    SaleDetailsState next = m_state;
    next.channelRef = text;
    publish(std::move(next));
    if (CartController *c = cartController()) c->setChannelRef(text);
}

void SaleDetailsController::chooseArea(const QVariant &value) {
    const std::optional<std::optional<std::int64_t>> chosen = chosenSaleId(value);
    CartController *c = cartController();
    if (!c || !chosen) return;
    // The area must be set before the charge is worked out, because chargeFor reads it from the
    // cart. No typed value is passed, so the field turns to the new area's own charge.
    c->setArea(*chosen);
    SaleDetailsState next = m_state;
    next.charge = Money::trim(chargeFor(c->cart(), std::nullopt));
    publish(std::move(next));
}

void SaleDetailsController::editCharge(const QString &text) {
    SaleDetailsState next = m_state;
    // The field keeps the text exactly as typed; writing back a formatted number would disturb an
    // entry such as "12." halfway through.
    next.charge = text;
    publish(std::move(next));
    CartController *c = cartController();
    if (!c) return;
    const std::optional<double> typed = typedDeliveryAmount(text);
    // The usual charge is asked for without the cart's typed one, or an override would be compared
    // with itself. If it is 150, typing "150.0" or emptying the field removes the override, while
    // "200" sets one.
    const double usual = chargeFor(c->cart(), std::nullopt);
    // A charge equal to the area's or the shop's own is no override.
    if (!typed || Money::round(*typed) == Money::round(usual))
        c->setDeliveryCharge(std::nullopt);
    else
        c->setDeliveryCharge(Money::round(*typed));
}

// Changes only the sheet's state, as do the phone and address edits; the cart learns of all three
// together in saveCustomer.
void SaleDetailsController::editName(const QString &text) {
    SaleDetailsState next = m_state;
    next.name = text;
    publish(std::move(next));
}

void SaleDetailsController::editPhone(const QString &text) {
    SaleDetailsState next = m_state;
    next.phone = text;
    publish(std::move(next));
}

void SaleDetailsController::editAddress(const QString &text) {
    SaleDetailsState next = m_state;
    next.address = text;
    publish(std::move(next));
}

void SaleDetailsController::saveCustomer() {
    CartController *c = cartController();
    if (!c) return;
    // The id is kept, so correcting a name or address leaves the sale on the chosen account. It is
    // copied before setCustomer replaces the customer it comes from.
    const std::optional<std::int64_t> id = c->cart().customer ? c->cart().customer->id : std::nullopt;
    // As typed, and always: an empty customer too.
    c->setCustomer({.id = id, .name = m_state.name, .phone = m_state.phone, .address = m_state.address});
}

void SaleDetailsController::done() {
    // Saving comes before the request to close, so the cart already has the typed details when
    // whoever waits for the sheet goes on.
    saveCustomer();
    emit closeRequested();
}
