#include "features/shifts/cash_json.h"

#include "data/models/catalogue_json.h"

namespace cash_json {

// The menu's reader already follows this rule: a non-text value's JSON text never spells a number.
double money(const nlohmann::ordered_json &value) { return catalogue::readMoney(value); }

} // namespace cash_json
