#pragma once

// A receipt document as printer text, or as the one picture drawn of it. The renderer reads
// nothing but the document, the paper's columns and the printer's switches: bytes out, no I/O.

#include "core/date_time.h"
#include "features/printing/esc_pos.h"
#include "features/printing/raster_bitmap.h"
#include "features/printing/receipt_document.h"

#include <functional>
#include <optional>

class DeviceClock;

class ReceiptRenderer {
public:
    // What the receipt works out once and shares with its picture.
    struct ViewData {
        QString date;  // "2024-03-05"
        QString time;  // "02:07 PM"
        QString units; // quantity text of all the items' quantities
        double received = 0;
        QString paymentLabel;
    };

    // The time zone the receipt prints its time in.
    using Zone = std::function<LocalTime(UtcTime)>;

    // `clock` (which must outlive the renderer) stands in for an order without a time; `zone` is
    // the device's local zone unless a test gives another.
    explicit ReceiptRenderer(const DeviceClock &clock, Zone zone = LocalTime::fromUtc);

    ViewData viewData(const ReceiptDocument &document) const;

    // The receipt on a builder of `columns` characters. With an image only the image is printed,
    // then the drawer kick and the cut or feed. `paper` picks the logo.
    EscPos escPos(const ReceiptDocument &document, int columns, bool cut, bool drawer,
                  const std::optional<RasterBitmap> &image, const QString &paper) const;

    // The logo's dots when its size is sane and its data holds every row it claims; none
    // otherwise, so a bad logo can never make the printer take the receipt's text as dots. Rows
    // go out in whole bytes: a width that is no multiple of 8 is padded with paper to the next.
    static std::optional<RasterBitmap> printableLogo(const ReceiptDocument::Json &logo);

private:
    // The sale's time: "completed_at", else "created_at"; a text without a zone is local time.
    UtcTime saleTime(const ReceiptDocument &document) const;
    static void item(EscPos &out, const ReceiptDocument &document, const ReceiptDocument::Json &item);

    const DeviceClock &m_clock;
    Zone m_zone;
};
