#pragma once

// The till's sender of states to the customer-facing display. This platform has no second screen
// to send to and no channel that would carry a state there: every state is taken and dropped, and
// the call completes at once. The till works its states out all the same, so a sender that can
// reach a display needs nothing else changed.

#include "app/registry.h"
#include "app/theme/theme_providers.h"
#include "features/display/display_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

class CustomerDisplay {
public:
    virtual ~CustomerDisplay() = default;

    // Hands `state` to the display, to be drawn in the brand's primary colour. Never fails.
    virtual QCoro::Task<> show(DisplayState state, Brand brand);
};

inline const Provider<CustomerDisplay> customerDisplayProvider{
    "customerDisplay", [](Registry &) { return std::make_unique<CustomerDisplay>(); }};
