#pragma once

// A drawer slip as printer text, with the cashier's and the manager's signature lines. Bytes out
// of the document, the columns and the cut switch, nothing else.

#include "features/printing/esc_pos.h"
#include "features/printing/shift_slip_document.h"

namespace ShiftSlipRenderer {

EscPos escPos(const ShiftSlipDocument &slip, int columns, bool cut);

} // namespace ShiftSlipRenderer
