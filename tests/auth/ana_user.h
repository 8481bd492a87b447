#pragma once

// Ana, a cashier of branch 3 with a PIN, as the service's user object describes her.

#include <nlohmann/json.hpp>

inline const nlohmann::ordered_json anaUser{{"id", 12},
                                            {"name", "Ana"},
                                            {"role", "cashier"},
                                            {"role_label", "Cashier"},
                                            {"branch_id", 3},
                                            {"branch", {{"name", "Harbour"}}},
                                            {"email", "ana@shop.test"},
                                            {"may_override_price", false},
                                            {"has_pin", true}};
