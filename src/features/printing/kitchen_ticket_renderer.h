#pragma once

// A kitchen ticket as printer text, meant to be read at a distance: the department or branch and
// the table in double size, item names upper-case and bold, every option on its own indented
// line. Or, when a picture of it is given, only that picture. A ticket never kicks the drawer.
// Bytes out of the document, the columns and the cut switch, nothing else.

#include "features/printing/esc_pos.h"
#include "features/printing/kitchen_ticket_document.h"
#include "features/printing/raster_bitmap.h"

#include <optional>

namespace KitchenTicketRenderer {

EscPos escPos(const KitchenTicketDocument &document, int columns, bool cut,
              const std::optional<RasterBitmap> &image = std::nullopt);

} // namespace KitchenTicketRenderer
