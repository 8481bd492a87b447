#pragma once

// The one owner of the cart. Every change of the order is one synchronous operation here that
// builds a new cart and publishes it with one `stateChanged()`; nobody changes a published cart.
// Line keys are "line-" and a counter that never goes back for the life of the controller, not even
// when the cart is cleared or an order is recalled, so a key always names the same line.

#include "core/registry.h"
#include "domain/cart.h"
#include "domain/cart_recall.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What else a new line is made of besides its product and variant.
struct LineChoice {
    std::vector<Modifier> modifiers{};
    std::vector<DealPick> dealPicks{};
    std::int64_t quantity = 1;
    std::shared_ptr<const Product> halfProduct{};
    // Makes the line a half-and-half line.
    std::optional<Variant> halfVariant{};
    // Modifiers of the first and of the second half, one list each.
    std::vector<std::vector<Modifier>> halfModifiers{};
};

// A manager's approval as the cart keeps it, with the figure it was given for (a discount's percent
// of the items total, or the items total written off).
struct CartApproval {
    std::optional<QString> token{};
    std::optional<OfflineApproval> offline{};
    double covers = 0;
};

class CartController : public QObject {
    Q_OBJECT
public:
    explicit CartController(QObject *parent = nullptr);

    // The cart published last. The reference holds until the next operation; keep `snapshot()`
    // to hold a cart longer.
    const Cart &cart() const { return *m_cart; }
    std::shared_ptr<const Cart> snapshot() const { return m_cart; }

    // Adds a line, or adds the units to the first equal line without a note (same variant,
    // modifiers, deal picks and halves, whatever their order of choosing).
    void add(std::shared_ptr<const Product> product, const Variant &variant, LineChoice choice = {});
    // Above 0 sets the quantity, 0 or less removes the line.
    void setQuantity(const QString &key, std::int64_t quantity);
    void remove(const QString &key);
    // Notes the line, or clears its note when the note is blank. With `justOne` on a line of more
    // than one unit, one unit is split off under a fresh key and only it takes the note.
    void setNote(const QString &key, const std::optional<QString> &note, bool justOne = false);
    // None clears the typed price.
    void setPrice(const QString &key, std::optional<double> price);

    // Free of charge drops the manual discount and the discount drops free of charge. A token not
    // given keeps the one the cart has; the offline approval is always the one given.
    void setFoc(const QString &reason, std::optional<QString> approvalToken = {},
                std::optional<OfflineApproval> offlineApproval = {});
    void clearFoc();
    void setDiscount(const ManualDiscount &discount, std::optional<QString> approvalToken = {},
                     std::optional<OfflineApproval> offlineApproval = {});
    void clearDiscount();
    // The discount sheet's way: the discount or write-off takes exactly the approval given, or none,
    // so an approval never stays behind for a figure it did not see.
    void applyDiscount(const ManualDiscount &discount, const std::optional<CartApproval> &approval);
    void applyFoc(const QString &reason, const std::optional<CartApproval> &approval);

    // A dine-in order has no sales channel; only a delivery keeps its area and typed charge.
    void setOrderType(const QString &type);
    // None keeps the table number.
    void setTableNumber(const std::optional<QString> &table);
    void setCustomer(const CartCustomer &customer);
    // Also stops the goods going out with the van.
    void clearCustomer();
    void setDispatch(bool dispatch);
    void setSendToAuthority(bool send);
    // Kept trimmed and upper-cased; none or a blank text clears it.
    void setPromoCode(const std::optional<QString> &code);
    void setFreeItem(std::int64_t variantId, std::vector<std::int64_t> modifierIds);
    void declineOffer();
    void setCampaign(std::int64_t campaignId);
    // Kept as given; "" clears it.
    void setCardBin(const QString &bin);
    // None drops the channel with its reference; a channel keeps the reference.
    void setChannel(std::optional<std::int64_t> channelId);
    // None keeps the reference.
    void setChannelRef(const std::optional<QString> &ref);
    void setEmployee(std::optional<std::int64_t> staffId);
    void setDeliveryCharge(std::optional<double> charge);
    // A new area, or none, drops a typed delivery charge.
    void setArea(std::optional<std::int64_t> areaId);
    // An empty cart of the same order type; the line keys count on.
    void clear();

    // The client UUID of the cart's sale, made on its first attempt to go up (a recalled parked
    // order keeps the one it was parked under) and kept until its lines change or the cart is
    // cleared or replaced. Giving it one publishes nothing: the cart shows no different.
    QString saleUuid();
    // Whether the sale sent under `uuid` may have been taken though no answer said so; only while
    // the cart still carries it.
    void setSaleOutcomeUnknown(const QString &uuid, bool unknown);
    // The cart still holds the sale or order sent under `uuid`, however its other choices moved.
    bool carries(const QString &uuid) const { return !uuid.isEmpty() && m_cart->saleUuid == uuid; }
    // Empties the cart only while it carries that sale; false when the cashier has gone on to
    // another (a changed or recalled cart), which is kept.
    bool clearSale(const QString &uuid);

    // Recalls a held order in the service's shape. What the kitchen has (its lines and a gift line
    // "free-<variant id>") becomes the cart's sent lines.
    RecallCounts loadHeld(const nlohmann::ordered_json &order, const std::shared_ptr<const Menu> &menu);
    // The same, with the cart's lines `merged` ("items" as the till sends them): what differs from
    // the order's own lines (added or taken off) is still to be sent.
    RecallCounts loadHeldMerged(const nlohmann::ordered_json &order, const std::shared_ptr<const Menu> &menu,
                                const nlohmann::ordered_json &merged);
    // Lines of "items" as the till sends them, for saying what they are; none of the cart's.
    std::vector<CartLine> linesOf(const nlohmann::ordered_json &items,
                                  const std::shared_ptr<const Menu> &menu);
    // Recalls an order this till kept as an order payload; `parkedUuid` is the parked table's
    // client UUID, "" for none.
    RecallCounts loadParked(const nlohmann::ordered_json &payload, const std::shared_ptr<const Menu> &menu,
                            const QString &parkedUuid);
    // Recalls a held order whose newest round still waits on this till: the round's payload is the
    // cart and counts as sent.
    RecallCounts loadHeldWithRound(const nlohmann::ordered_json &order, const nlohmann::ordered_json &round,
                                   const QString &linesVersion, const std::shared_ptr<const Menu> &menu);

signals:
    // Once per operation that published a cart.
    void stateChanged();

private:
    void publish(Cart next);
    void change(const Cart::Changes &changes) { publish(m_cart->copyWith(changes)); }
    QString nextKey();
    RecallCounts publishRecalled(Recalled recalled);

    std::shared_ptr<const Cart> m_cart;
    std::int64_t m_nextLineNumber = 0;
};

inline const Provider<CartController> cartProvider{
    "cart", [](Registry &) { return std::make_unique<CartController>(); }};
