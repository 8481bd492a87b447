#pragma once

// A kitchen ticket drawn as one picture, for kitchens whose printers take images: every character
// in the shipped fonts, Arabic script included. The content follows the text ticket
// (kitchen_ticket_renderer.h), with a staff-meal banner, a cancellation in a reversed band and a
// blank space between the lines.

#include "features/printing/kitchen_ticket_document.h"
#include "features/printing/raster_bitmap.h"
#include "features/printing/thermal_image.h"

#include <optional>

class KitchenTicketImage : public ThermalImage {
public:
    using ThermalImage::ThermalImage;

    // Where things stand on a page of a width.
    struct Geometry {
        double scale = 1;
        int margin = 0;
        int right = 0; // right edge
        int top = 0;
        int big = 0; // text sizes
        int body = 0;
        int small = 0;
        int department = 0;
        int branch = 0;
        int indent = 0; // one level of the rows under a line
        int bar = 0;    // thickness of the bars around a department
    };
    static Geometry geometry(int width);

    // The page for a paper ("80mm" or "58mm"); none for any other paper and on any failure.
    std::optional<RasterBitmap> render(const KitchenTicketDocument &document, const QString &paper) const;

    // Lays the ticket out on a page of `width`, drawing on the canvas when there is one; answers
    // the page's height.
    int lay(ThermalCanvas *canvas, const KitchenTicketDocument &document, int width) const;

private:
    // A label in white on a black band across the page.
    int reversed(ThermalCanvas *canvas, const QString &label, int y, int width, const Geometry &page,
                 int size) const;
};
