/*
 * Fills the light and dark colour sets and derives branded copies from them. Both sets are
 * constants built while the program starts, so a static initialiser in another source file cannot
 * count on finding them filled. Branding leaves them untouched: it copies one set and changes the
 * copy. The shadows stay typed lists for C++ and are turned into variant lists each time a
 * property getter asks for them.
 */
#include "tavrilo_tokens.h"

namespace {
// The value reads 0xAARRGGBB. fromRgba keeps the alpha byte, which the plain QColor(QRgb)
// constructor would ignore: 0x8C0C1110 gives alpha 140 of 255, about 55 per cent.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Boxes each shadow as a value of its own and keeps the order; an empty list, like the dark set's
// cardShadow, gives an empty array.
QVariantList toVariantList(const QList<Shadow> &shadows) {
    QVariantList list;
    list.reserve(shadows.size());
    for (const auto &s : shadows)
        list.append(QVariant::fromValue(s));
    return list;
}
} // namespace

// The initialisers must follow the order in which the header declares the members, so a new token
// goes to the matching place in both sets; a colour left out would be an invalid QColor. The
// shadows name no spread and keep its default of 0.
const TavriloTokens TavriloTokens::light{
    .primary = argb(0xFFD62828),
    .onPrimary = argb(0xFFFFFFFF),
    .secondary = argb(0xFFB5760F),
    .onSecondary = argb(0xFFFFFFFF),
    .background = argb(0xFFF3F4F1),
    .surface = argb(0xFFFFFFFF),
    .muted = argb(0xFFE9EBE7),
    .surfaceAlt = argb(0xFFF8F9F7),
    .ink = argb(0xFF14191B),
    .inkMuted = argb(0xFF5C6763),
    .inkFaint = argb(0xFF606864),
    .line = argb(0xFFDBDFDA),
    .fieldFill = argb(0xFFF3F4F1),
    .scrim = argb(0x8C0C1110),
    .mutedAlt = argb(0xFFE9EBE7),
    .inkAlt = argb(0xFF14191B),
    .success = argb(0xFF0F7D68),
    .onSuccess = argb(0xFFFFFFFF),
    .successSoft = argb(0xFFDFF3EE),
    .warning = argb(0xFFB5760F),
    .onWarning = argb(0xFFFFFFFF),
    .warningSoft = argb(0xFFFBEFD8),
    .danger = argb(0xFFC21F1F),
    .onDanger = argb(0xFFFFFFFF),
    .dangerSoft = argb(0xFFFBE3E1),
    .info = argb(0xFF1F6FB2),
    .onInfo = argb(0xFFFFFFFF),
    .infoSoft = argb(0xFFDDEBF7),
    .successInk = argb(0xFF0B5F4F),
    .warningInk = argb(0xFF8A5A0B),
    .dangerInk = argb(0xFF971818),
    .cardShadow = {{.color = argb(0x0F101828), .offset = {0, 1}, .blur = 2},
                   {.color = argb(0x14101828), .offset = {0, 1}, .blur = 3}},
    .raisedShadow = {{.color = argb(0x24101828), .offset = {0, 10}, .blur = 30}},
};

// Cards in the dark set carry no shadow: on a near-black page it would only muddy the edge.
const TavriloTokens TavriloTokens::dark{
    .primary = argb(0xFFD62828),
    .onPrimary = argb(0xFFFFFFFF),
    .secondary = argb(0xFFE8A33D),
    .onSecondary = argb(0xFF141817),
    .background = argb(0xFF0E1211),
    .surface = argb(0xFF161B1A),
    .muted = argb(0xFF1E2423),
    .surfaceAlt = argb(0xFF131817),
    .ink = argb(0xFFE9EEEB),
    .inkMuted = argb(0xFF8E9995),
    .inkFaint = argb(0xFF8E9995),
    .line = argb(0xFF2B3231),
    .fieldFill = argb(0xFF0E1211),
    .scrim = argb(0xB8040706),
    .mutedAlt = argb(0xFF1E2423),
    .inkAlt = argb(0xFFE9EEEB),
    .success = argb(0xFF34B39A),
    .onSuccess = argb(0xFF07110E),
    .successSoft = argb(0x1A34B39A),
    .warning = argb(0xFFE8A33D),
    .onWarning = argb(0xFF141817),
    .warningSoft = argb(0x1FE8A33D),
    .danger = argb(0xFFE8564A),
    .onDanger = argb(0xFFFFFFFF),
    .dangerSoft = argb(0x1FE23A2E),
    .info = argb(0xFF5B9BD5),
    .onInfo = argb(0xFF07110E),
    .infoSoft = argb(0x1F5B9BD5),
    .successInk = argb(0xFF9FD9CB),
    .warningInk = argb(0xFFF0C489),
    .dangerInk = argb(0xFFF0A79F),
    .cardShadow = {},
    .raisedShadow = {{.color = argb(0x99000000), .offset = {0, 24}, .blur = 60}},
};

TavriloTokens TavriloTokens::branded(std::optional<QColor> color) const {
    TavriloTokens copy = *this;
    // A colour that is present is taken as it is, its alpha included.
    if (color) copy.primary = *color;
    copy.onPrimary = argb(0xFFFFFFFF);
    copy.onDanger = argb(0xFFFFFFFF);
    return copy;
}

QVariantList TavriloTokens::cardShadowList() const { return toVariantList(cardShadow); }

QVariantList TavriloTokens::raisedShadowList() const { return toVariantList(raisedShadow); }
