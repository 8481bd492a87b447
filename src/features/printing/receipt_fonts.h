#pragma once

// The fonts that raster pages are drawn in, shipped inside the library so a page looks the same on
// every till whatever the machine has installed: "ReceiptSans" for text and as the fallback, and
// "ReceiptUrdu" for text in Arabic script (fonts/README.md says where the files come from).
//
// A page is laid out and drawn at one fixed resolution, without hinting and with plain grey-scale
// antialiasing, so the measuring pass and the drawing pass see the same widths on any machine.

#include "features/printing/thermal_image.h"

class QPainter;

// Adds the shipped faces to the application's font database once; later calls do nothing.
void registerReceiptFonts();

class ReceiptFontEngine final : public TextEngine {
public:
    // One line in "ReceiptUrdu" (with "ReceiptSans" behind it) when the text holds Arabic script,
    // else in "ReceiptSans"; the font is the size × 4/3 in pixels, weight 700 or 400.
    ThermalLine lay(const QString &text, int size, bool bold) const override;

    // A white-to-be page of the resolution every line is laid out for; null when it cannot be had.
    static QImage pageImage(int width, int height);
    // The painter settings of a page: antialiasing on, as for the layouts.
    static void prepare(QPainter &painter);
};
