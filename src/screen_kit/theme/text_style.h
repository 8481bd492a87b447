#pragma once

// A text style as screens use it: a font (family, pixel size, weight, letter spacing), an optional
// colour and an optional line height. The two shared constant styles stand beside the theme.

#include <QColor>
#include <QFont>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    // Invalid when the style has no colour of its own and takes the one of where it is drawn.
    Q_PROPERTY(QColor color READ colorOrInvalid CONSTANT)
    Q_PROPERTY(bool hasColor READ hasColor CONSTANT)
    // A multiple of the font size; 0 when the font's own line spacing applies.
    Q_PROPERTY(qreal lineHeight READ lineHeightFactor CONSTANT)
    // The same in pixels, for Text.FixedHeight; 0 when the font's own line spacing applies.
    Q_PROPERTY(qreal pixelLineHeight READ pixelLineHeight CONSTANT)
public:
    QFont font;
    std::optional<QColor> color;
    std::optional<qreal> lineHeight;

    // A font of `family` at `pixelSize` and CSS `weight` (400, 600, ...), with absolute spacing.
    static QFont makeFont(const QString &family, int pixelSize, int weight, qreal letterSpacing = 0);

    TextStyle withColor(std::optional<QColor> next) const;

    QColor colorOrInvalid() const { return color.value_or(QColor()); }
    bool hasColor() const { return color.has_value(); }
    qreal lineHeightFactor() const { return lineHeight.value_or(0); }
    qreal pixelLineHeight() const { return lineHeight ? *lineHeight * font.pixelSize() : 0; }

    bool operator==(const TextStyle &) const = default;
};

// Amounts, counts, codes and numbers that must line up. Qt 6.4's QFont has no OpenType feature
// switch (setFeature came with 6.7), so "tnum" cannot be asked for; the face is monospaced, so its
// figures are tabular without it.
TextStyle figuresStyle();

// Small upper-case labels: 11 px, weight 600, letter spacing 1.2, tabular figures as above.
// Building blocks copy it with their own size, spacing and colour.
TextStyle eyebrowStyle();
