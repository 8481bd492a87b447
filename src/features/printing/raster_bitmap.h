#pragma once

// A page of 1-bit dots that a printer prints as one picture: rows from the top, width / 8 bytes
// each, the leftmost dot in the most significant bit, a set bit black. Width is a multiple of 8.

#include <QByteArray>

struct RasterBitmap {
    int width = 0;
    int height = 0;
    QByteArray bytes{};
};
