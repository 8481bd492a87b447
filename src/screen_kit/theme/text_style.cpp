/*
 * Builds fonts and the two shared monospaced styles, which leave colour and line height unset so
 * that the place of use decides them.
 */
#include "text_style.h"

#include "screen_kit/app_fonts.h"

// Qt 6 weights use the CSS scale, so 600 casts straight to DemiBold.
QFont TextStyle::makeFont(const QString &family, int pixelSize, int weight, qreal letterSpacing) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

TextStyle TextStyle::withColor(std::optional<QColor> next) const {
    TextStyle copy = *this;
    copy.color = std::move(next);
    return copy;
}

TextStyle figuresStyle() {
    // No pixel size is set here, so pixelSize() answers -1 until a user of the style sets one.
    QFont font(appMonoFamily());
    return {.font = font, .color = std::nullopt, .lineHeight = std::nullopt};
}

TextStyle eyebrowStyle() {
    return {.font = TextStyle::makeFont(appMonoFamily(), 11, 600, 1.2),
            .color = std::nullopt,
            .lineHeight = std::nullopt};
}
