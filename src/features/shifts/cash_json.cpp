#include "features/shifts/cash_json.h"

#include "core/json_values.h"

namespace cash_json {

// The menu's reader already follows this rule: a non-text value's JSON text never spells a number.
double money(const nlohmann::ordered_json &value) { return json_values::money(value); }

} // namespace cash_json
