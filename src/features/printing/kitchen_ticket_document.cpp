/*
 * Turns a kitchen ticket into JSON and answers what its printouts ask: header values, the heading
 * for its kind and the total quantity.
 */
#include "features/printing/kitchen_ticket_document.h"

#include "features/printing/document_values.h"

using namespace Qt::StringLiterals;

KitchenTicketDocument::Json KitchenTicketDocument::toJson() const {
    Json out = Json::object();
    out["kind"] = kind.toStdString();
    out["header"] = header;
    // Set before the loop so that a ticket without lines gives an empty list, not null.
    out["lines"] = Json::array();
    for (const auto &line : lines)
        out["lines"].push_back(line);
    out["department"] = department ? Json(department->toStdString()) : Json();
    out["sequence"] = sequence;
    out["as_image"] = asImage;
    return out;
}

// The reference points into `header`, so it must not be kept across a change to the header.
const KitchenTicketDocument::Json &KitchenTicketDocument::value(const char *key) const {
    return document_values::at(header, key);
}

QString KitchenTicketDocument::kindLabel() const {
    if (kind == u"addition") return u"ADDED TO ORDER"_s;
    if (kind == u"cancellation") return u"CANCELLED"_s;
    if (kind == u"advance") return u"ADVANCE ORDER"_s;
    return u"NEW ORDER"_s;
}

double KitchenTicketDocument::units() const {
    double sum = 0;
    // Quantities sent as text count too: "2" and 1.5 add up to 3.5. A line without a quantity adds
    // 0.
    for (const auto &line : lines)
        sum += document_values::number(document_values::at(line, "quantity"));
    return sum;
}
