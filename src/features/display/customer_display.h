#pragma once

// The sender of pictures to the customer-facing display. This build has no second screen to send
// to: every picture is taken and dropped, and the call completes at once.

#include "app/registry.h"
#include "app/theme/theme_providers.h"
#include "features/display/display_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

class CustomerDisplay {
public:
    virtual ~CustomerDisplay() = default;

    // Shows `state` in the brand's colours.
    virtual QCoro::Task<> show(DisplayState state, Brand brand);
};

inline const Provider<CustomerDisplay> customerDisplayProvider{
    "customerDisplay", [](Registry &) { return std::make_unique<CustomerDisplay>(); }};
