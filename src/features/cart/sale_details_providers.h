#pragma once

// What the sale-details sheet offers to pick from: the service's sales channels, the delivery
// areas of the menu bundle in use, and the customers who may buy on account. All three belong to
// the registry, so they outlive the sheet and are read once rather than on every opening.

#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/menu.h"
#include "features/cart/sale_option.h"
#include "features/cart/service_list.h"

#include <memory>
#include <vector>

// GET "channels?active_only=1": read once for the life of the registry; a failed read stays failed
// until someone asks again (`reloadIfFailed`), as the sheet does each time it opens.
std::unique_ptr<ServiceList<SaleOption>> buildChannels(Registry &registry);
inline const Provider<ServiceList<SaleOption>> channelsProvider{"channels", buildChannels};

// The "areas" of the bundle in use, the cached one included; none without a bundle.
std::unique_ptr<DerivedValue<std::vector<SaleOption>>> buildAreas(Registry &registry);
inline const Provider<DerivedValue<std::vector<SaleOption>>> areasProvider{"areas", buildAreas};

// GET "customers?credit_only=1&per_page=200", read again whenever another menu comes into use.
// When the service cannot give them, the menu's own credit customers stand in (none before a menu
// has loaded).
std::unique_ptr<ServiceList<CreditCustomer>> buildCreditCustomers(Registry &registry);
inline const Provider<ServiceList<CreditCustomer>> creditCustomersProvider{"creditCustomers",
                                                                           buildCreditCustomers};
