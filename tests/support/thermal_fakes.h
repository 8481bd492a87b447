#pragma once

// Stand-ins for the text engine and the canvas of raster pages, so a test can check a layout's
// arithmetic to the dot: every character advances half the text's size, a line is 1.25 sizes
// high with its baseline 0.8 of the size down, and a line in Arabic script is twice the size high.
// The canvas records what would be drawn.

#include "features/printing/thermal_image.h"

#include <QList>
#include <QStringList>

#include <optional>

class FixedAdvanceEngine final : public TextEngine {
public:
    ThermalLine lay(const QString &text, int size, bool bold) const override {
        return {.text = text,
                .size = size,
                .bold = bold,
                .width = text.size() * size / 2.0,
                .height = ThermalImage::isUrdu(text) ? 2.0 * size : 1.25 * size,
                .baseline = 0.8 * size};
    }
};

class RecordingCanvas final : public ThermalCanvas {
public:
    struct Text {
        QString text;
        int size = 0;
        bool bold = false;
        QPointF topLeft;
        double width = 0;
        QColor colour;
        double right() const { return topLeft.x() + width; }
    };
    struct Fill {
        QRectF rect;
        QColor colour;
    };
    struct Image {
        QSize size;
        QPoint topLeft;
    };

    void fill(const QRectF &rect, QColor colour) override { fills.append({rect, colour}); }
    void text(const ThermalLine &line, QPointF topLeft, QColor colour) override {
        texts.append({line.text, line.size, line.bold, topLeft, line.width, colour});
    }
    void image(const QImage &image, QPoint topLeft) override { images.append({image.size(), topLeft}); }

    QStringList strings() const {
        QStringList out;
        for (const auto &t : texts)
            out.append(t.text);
        return out;
    }
    // The first text drawn that reads exactly so.
    std::optional<Text> find(const QString &text) const {
        for (const auto &t : texts)
            if (t.text == text) return t;
        return std::nullopt;
    }

    QList<Text> texts;
    QList<Fill> fills;
    QList<Image> images;
};
