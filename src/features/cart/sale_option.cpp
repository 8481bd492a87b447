/*
 * Turns a JSON list into pickable options, skipping entries that are not objects and keeping the
 * order of the rest.
 */
#include "features/cart/sale_option.h"

#include "core/json_values.h"
#include "data/models/catalogue_json.h"

std::vector<SaleOption> SaleOption::listOf(const nlohmann::ordered_json &value) {
    std::vector<SaleOption> options;
    if (!value.is_array()) return options;
    for (const nlohmann::ordered_json &entry : value) {
        if (!entry.is_object()) continue;
        const catalogue::JsonFields fields(entry, "a sale option");
        SaleOption option;
        // Without a usable id the option is still listed, with id 0.
        if (const auto id = json_values::wholeId(fields["id"])) option.id = *id;
        option.name = fields.textOr("name", QString());
        if (!fields["summary"].is_null()) {
            const QString summary = fields.text("summary");
            // Trimming only decides whether the text is blank; the summary is stored with its
            // spaces.
            if (!summary.trimmed().isEmpty()) option.summary = summary;
        }
        options.push_back(std::move(option));
    }
    return options;
}
