#pragma once

// Kitchen tickets built on the till, for a sale or a parked table the service has not seen and for
// a round queued while it cannot be reached: one combined ticket, or one per kitchen department, as
// the shop's settings ask. `changesFor` sets a cart against what the kitchen already has, so a
// further round prints only what was added and what was taken off.

#include "core/date_time.h"
#include "data/models/category.h"
#include "domain/cart.h"
#include "features/printing/kitchen_ticket_document.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

// One change to an order as the kitchen sees it: the lines of that change only.
struct KitchenChange {
    Cart cart;
    // "new", "addition" or "cancellation".
    QString kind;
};

// What a ticket's header says besides the cart.
struct KitchenTicketFacts {
    QString cashierName{};
    QString orderNo{};
    // Printed as the till's wall clock at that moment.
    LocalTime time{};
    QString terminalName{};
    QString kind = QStringLiteral("new");
};

class OfflineKitchenTicket {
public:
    using Json = nlohmann::ordered_json;

    // `bundleData` is the cached bundle's "data" map; the categories are the menu's.
    OfflineKitchenTicket(Json bundleData, std::vector<Category> categories);

    // "kitchen.enabled": missing is off, text is on unless empty or "0", a number unless 0.
    bool isEnabled() const;
    // "kitchen.ticket_mode" is "by_department".
    bool byDepartment() const;
    // "kitchen.render" is "image".
    bool drawsPictures() const;

    // None when tickets are off or the cart has no lines.
    QList<KitchenSlip> forSale(const Cart &cart, const KitchenTicketFacts &facts) const;

    // The whole cart as "new" while the kitchen has nothing of it, else an "addition" of what it
    // lacks and then a "cancellation" of what was taken off, each only when there is any.
    static std::vector<KitchenChange> changesFor(const Cart &cart);
    // What tells two lines apart for the kitchen: variants, modifiers, deal picks, the trimmed note
    // and the halves' modifiers.
    static QString signatureOf(const CartLine &line);

private:
    struct Department {
        QString name{};
        std::int64_t sortOrder = 9999;
        std::optional<std::int64_t> printerId{};
    };
    Department departmentFor(const Product &product) const;
    Json header(const Cart &cart, const KitchenTicketFacts &facts) const;
    static Json lineMap(const CartLine &line, const QString &department);

    Json m_data;
    Json m_settings;
    std::vector<Category> m_categories;
};

// A recalled order (held or parked) with lines, or units of a line, not yet sent to the kitchen.
bool hasUnsentLines(const Cart &cart);
