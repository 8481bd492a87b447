#pragma once

// The design tokens: the one vocabulary of named colours and shadows every screen draws with.
// Two fixed sets exist, light and dark; a branded copy only swaps the primary colour.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One drop shadow. Every shadow of the tokens has spread 0 and the normal blur style.
class Shadow {
    Q_GADGET
    QML_VALUE_TYPE(shadow)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QPointF offset MEMBER offset CONSTANT)
    Q_PROPERTY(qreal blur MEMBER blur CONSTANT)
    Q_PROPERTY(qreal spread MEMBER spread CONSTANT)
public:
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;

    bool operator==(const Shadow &) const = default;
};

class TavriloTokens {
    Q_GADGET
    QML_VALUE_TYPE(tavriloTokens)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor muted MEMBER muted CONSTANT)
    Q_PROPERTY(QColor surfaceAlt MEMBER surfaceAlt CONSTANT)
    Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
    Q_PROPERTY(QColor inkMuted MEMBER inkMuted CONSTANT)
    Q_PROPERTY(QColor inkFaint MEMBER inkFaint CONSTANT)
    Q_PROPERTY(QColor line MEMBER line CONSTANT)
    Q_PROPERTY(QColor fieldFill MEMBER fieldFill CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor mutedAlt MEMBER mutedAlt CONSTANT)
    Q_PROPERTY(QColor inkAlt MEMBER inkAlt CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor onSuccess MEMBER onSuccess CONSTANT)
    Q_PROPERTY(QColor successSoft MEMBER successSoft CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor onWarning MEMBER onWarning CONSTANT)
    Q_PROPERTY(QColor warningSoft MEMBER warningSoft CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor onDanger MEMBER onDanger CONSTANT)
    Q_PROPERTY(QColor dangerSoft MEMBER dangerSoft CONSTANT)
    Q_PROPERTY(QColor info MEMBER info CONSTANT)
    Q_PROPERTY(QColor onInfo MEMBER onInfo CONSTANT)
    Q_PROPERTY(QColor infoSoft MEMBER infoSoft CONSTANT)
    Q_PROPERTY(QColor successInk MEMBER successInk CONSTANT)
    Q_PROPERTY(QColor warningInk MEMBER warningInk CONSTANT)
    Q_PROPERTY(QColor dangerInk MEMBER dangerInk CONSTANT)
    // QML reads the shadow lists as arrays of `shadow` values.
    Q_PROPERTY(QVariantList cardShadow READ cardShadowList CONSTANT)
    Q_PROPERTY(QVariantList raisedShadow READ raisedShadowList CONSTANT)
public:
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor background;
    QColor surface;
    QColor muted;
    QColor surfaceAlt;
    QColor ink;
    QColor inkMuted;
    QColor inkFaint;
    QColor line;
    QColor fieldFill;
    QColor scrim;
    QColor mutedAlt;
    QColor inkAlt;
    QColor success;
    QColor onSuccess;
    QColor successSoft;
    QColor warning;
    QColor onWarning;
    QColor warningSoft;
    QColor danger;
    QColor onDanger;
    QColor dangerSoft;
    QColor info;
    QColor onInfo;
    QColor infoSoft;
    QColor successInk;
    QColor warningInk;
    QColor dangerInk;
    QList<Shadow> cardShadow;
    QList<Shadow> raisedShadow;

    static const TavriloTokens light;
    static const TavriloTokens dark;

    // This set with `color` as its primary (its own primary when none is given) and white content
    // on primary and on danger; every other token, the shadows included, is copied.
    TavriloTokens branded(std::optional<QColor> color) const;

    bool operator==(const TavriloTokens &) const = default;

    QVariantList cardShadowList() const;
    QVariantList raisedShadowList() const;
};
