#pragma once

// How a hold, a delivery placed or a kitchen round ended, for the main action to tell the cashier.

#include <QString>

#include <optional>

struct HeldOrder {
    // The local reference when the order was parked on this till; none when the service took it.
    std::optional<QString> localRef{};
    // The service's order number, or the cart's for a round queued on this till.
    std::optional<QString> orderNo{};
    // What went wrong with the kitchen's tickets, told in the warning tone; for a round queued on
    // this till with every ticket printed, that the bill catches up later.
    std::optional<QString> printerNote{};
    // The service took it, but this till could not note it (the held order kept for the open
    // orders, the sent round dropped from its queue).
    std::optional<QString> unnotedNote{};

    bool operator==(const HeldOrder &) const = default;
};
