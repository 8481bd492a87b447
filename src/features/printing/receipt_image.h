#pragma once

// A receipt drawn as one picture, for a shop whose receipts print as images: every character in
// the shipped fonts, Arabic script and "½" included, where printer text keeps ASCII only. The
// content follows the text receipt section by section (receipt_renderer.h); the picture then takes
// the place of all of its text.

#include "features/printing/raster_bitmap.h"
#include "features/printing/receipt_document.h"
#include "features/printing/receipt_renderer.h"
#include "features/printing/thermal_image.h"

#include <QImage>

#include <optional>

class ReceiptImage : public ThermalImage {
public:
    using ThermalImage::ThermalImage;

    // Where things stand on a page of a width.
    struct Geometry {
        double scale = 1;
        int margin = 0;
        int right = 0; // right edge
        int top = 0;
        int body = 0; // text sizes
        int small = 0;
        int companyName = 0;
        int prePayment = 0;
        int total = 0;
        int nameX = 0; // the item name column
        int nameWidth = 0;
        int totalsEdge = 0; // where the totals' labels end
    };
    static Geometry geometry(int width);

    // The page for a paper ("80mm" or "58mm"); none for any other paper and on any failure.
    std::optional<RasterBitmap> render(const ReceiptDocument &document, const ReceiptRenderer::ViewData &view,
                                       const QString &paper) const;

    // The paper's logo as an image, under the same rule as the text receipt's logo (a sane size and
    // data for every row it claims); none otherwise.
    static std::optional<QImage> logoImage(const ReceiptDocument &document, const QString &paper);

    // Lays the receipt out on a page of `width`, drawing on the canvas when there is one; answers
    // the page's height.
    int lay(ThermalCanvas *canvas, const ReceiptDocument &document, const ReceiptRenderer::ViewData &view,
            int width, const std::optional<QImage> &logo) const;

private:
    // Quantity, wrapped name and amount; quantity and amount centred on the name's first line.
    int row(ThermalCanvas *canvas, const QString &quantity, const QString &name, const QString &amount, int y,
            const Geometry &page, int quantityCentre, ThermalStyle style) const;
};
