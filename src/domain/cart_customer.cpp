/*
 * Judges whether a customer was given at all and writes one as JSON, both after trimming, so a
 * phone of blanks counts as empty and is left out.
 */
#include "domain/cart_customer.h"

bool CartCustomer::isEmpty() const {
    return !id && name.trimmed().isEmpty() && phone.trimmed().isEmpty() && address.trimmed().isEmpty();
}

nlohmann::ordered_json CartCustomer::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (id) json["id"] = *id;
    json["name"] = name.trimmed().toStdString();
    if (const QString trimmed = phone.trimmed(); !trimmed.isEmpty()) json["phone"] = trimmed.toStdString();
    if (const QString trimmed = address.trimmed(); !trimmed.isEmpty())
        json["address"] = trimmed.toStdString();
    return json;
}
