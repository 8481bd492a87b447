#pragma once

// Where this till stands, as the offline store needs it: told by the keeper of the terminal record,
// so the store follows the terminal without knowing who keeps it.

#include "core/registry.h"

#include <cstdint>
#include <optional>

// What the store takes from this till's terminal record.
struct TerminalPlace {
    // Scopes the queries.
    std::optional<std::int64_t> companyId;
    // The bundle `anyBundle` prefers when several branches' bundles are stored.
    std::optional<std::int64_t> branchId;
};

// This till's place, set by whoever keeps the terminal record each time it publishes one (none
// without a record). TerminalPlace has no equality on purpose: every publish reaches the store, even
// of an unchanged record, and the store claims its unstamped rows again.
inline const StateProvider<std::optional<TerminalPlace>> terminalPlaceProvider{"terminalPlace", std::nullopt};
