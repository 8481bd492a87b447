/*
 * Reads the PIN length from the menu bundle; null passes no data.
 */
#include "features/auth/pin_length.h"

#include "features/auth/approvals.h"

int pinLengthBy(const CachedMenuBundle *bundle) {
    return int(pinLengthFrom(bundle ? std::optional(bundle->data) : std::nullopt));
}
