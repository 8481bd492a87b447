#pragma once

// A step on a delivery order (take it, leave with it, delivered, came back) as the service names
// it, the path it goes to, the dispatch status it leaves the order in, and whether an order as the
// service has it already shows the step: a step sent again after its answer was lost finds it
// taken there.

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>

// The steps the service takes on a delivery. Nothing else is ever put into a request path.
inline constexpr std::array<const char *, 5> dispatchActions{"assign", "unassign", "out", "delivered",
                                                             "failed"};
bool isDispatchAction(const QString &action);
// "orders/<id>/dispatch/<action>", or none when the id is not a positive integer or the action is
// not one of the steps.
std::optional<QString> dispatchPath(std::int64_t orderId, const QString &action);

struct DispatchStep {
    QString action;
    // The rider an "assign" names; none when it names nobody (the phone's own rider unknown).
    std::optional<std::int64_t> riderId{};
    // The reason a "failed" names.
    std::optional<std::int64_t> reasonId{};
};

// The order's "dispatch_status" after the step; none for a step the service does not take.
std::optional<QString> dispatchStatusAfter(const QString &action);
// Whether `order` (the service's "data" of an order) stands where the step puts it: its status,
// and for an "assign" or a "failed" the rider or reason the step names.
bool orderShowsStep(const nlohmann::ordered_json &order, const DispatchStep &step);
