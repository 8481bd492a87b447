#pragma once

// The customer an order is for: a known customer of the service, or only what the cashier typed.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

struct CartCustomer {
    // The service's customer id.
    std::optional<std::int64_t> id{};
    QString name{};
    QString phone{};
    QString address{};

    bool operator==(const CartCustomer &) const = default;

    // No id and nothing but blanks typed.
    bool isEmpty() const;
    bool isNotEmpty() const { return !isEmpty(); }
    // "id" when known, "name" always, "phone" and "address" when not blank; texts trimmed.
    nlohmann::ordered_json toJson() const;
};
