#pragma once

// A drawer's declaration slip: the document filled from the drawer row, the shop's receipt block
// and the figures, and its print, which takes the service's own rendering of a drawer whose close
// reached the service and the till's rendering of any other.

#include "core/registry.h"
#include "data/db/drawer_tables.h"
#include "features/printing/print_outcome.h"
#include "features/printing/shift_slip_document.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

ShiftSlipDocument shiftSlipFor(Registry &registry, const LocalShift &shift,
                               const nlohmann::ordered_json &figures);

// Never throws: every print ends in an outcome.
QCoro::Task<PrintOutcome> printShiftSlip(Registry &registry, LocalShift shift,
                                         nlohmann::ordered_json figures);
