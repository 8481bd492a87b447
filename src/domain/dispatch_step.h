#pragma once

// A step on a delivery order (take it, leave with it, delivered, came back) as the service names
// it, the path it goes to, the dispatch status it leaves the order in, and whether an order as the
// service has it already shows the step: a step sent again after its answer was lost finds it
// taken there.

#include "core/kept_row.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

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

// After the service refused `step` on order `orderId`: whether it refused only a step it took
// already, its first answer lost. The order as the service has it tells: one that shows the step
// is the record that takes it; one that does not, or that the service will not show, leaves the
// refusal as it stands; one that cannot be read now is asked about again later (neither).
QCoro::Task<RowRecord> stepHeldAlready(TavriloApi &api, std::int64_t orderId, DispatchStep step,
                                       ApiFailure failure);
