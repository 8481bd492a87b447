/*
 * Parses JSON text into values whose object keys keep their written order.
 */
#include "support/json_of.h"

nlohmann::ordered_json jsonOf(std::string_view text) { return nlohmann::ordered_json::parse(text); }

nlohmann::ordered_json jsonOf(const QByteArray &text) {
    return jsonOf(std::string_view(text.constData(), std::size_t(text.size())));
}
