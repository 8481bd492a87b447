/*
 * Holds the plain values a finished theme consists of, with no logic of its own. TavriloTheme
 * builds a ThemeData from tokens and a brightness and hands its parts to QML. The gadget members
 * are CONSTANT, so QML can only read them; a change of look arrives as a whole new value with
 * themeChanged. Sizes have defaults here, while most colours start as invalid QColors and must be
 * filled by whoever builds the theme.
 */
#pragma once

// A complete theme built from one token set: colour scheme, text theme and the settings of the
// shared components. Screens reach it through the `TavriloTheme` singleton; every colour in it
// comes from the tokens.

#include "tavrilo_tokens.h"
#include "text_style.h"
#include "theme_providers.h"

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

// `dark` repeats what ThemeData::brightness says, and TavriloTheme::dark() answers from the
// latter, so code that builds a theme must set both alike.
class ColorScheme {
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
public:
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
};

// Not a gadget, so QML cannot read it as a whole: TavriloTheme exposes each style as a property of
// its own. A style added here needs a getter and a property there before screens can use it.
struct TextTheme {
    TextStyle displaySmall;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;
};

// An outline of an input: every corner rounded, a solid side, a gap around a floating label.
class InputBorder {
    Q_GADGET
    QML_VALUE_TYPE(inputBorder)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal width MEMBER width CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal gapPadding MEMBER gapPadding CONSTANT)
public:
    QColor color;
    qreal width = 1;
    qreal radius = 11;
    qreal gapPadding = 4;
};

// With elevation 0 the bar is set apart by its colours alone.
class AppBarStyle {
    Q_GADGET
    QML_VALUE_TYPE(appBarStyle)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor foreground MEMBER foreground CONSTANT)
    Q_PROPERTY(qreal elevation MEMBER elevation CONSTANT)
    Q_PROPERTY(qreal toolbarHeight MEMBER toolbarHeight CONSTANT)
    Q_PROPERTY(TextStyle titleStyle MEMBER titleStyle CONSTANT)
public:
    QColor background;
    QColor foreground;
    qreal elevation = 0;
    qreal toolbarHeight = 56;
    TextStyle titleStyle;
};

// Elevation is 0 and the edge comes from the 1 px border. This style carries no shadow list; the
// soft shadows are in the tokens' cardShadow, which is empty in the dark set.
class CardStyle {
    Q_GADGET
    QML_VALUE_TYPE(cardStyle)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal elevation MEMBER elevation CONSTANT)
    Q_PROPERTY(qreal margin MEMBER margin CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
public:
    QColor color;
    qreal elevation = 0;
    qreal margin = 0;
    qreal radius = 11;
    QColor borderColor;
    qreal borderWidth = 1;
};

// Filled, outlined and text buttons. A transparent background or a 0 border width means none.
class ButtonStyle {
    Q_GADGET
    QML_VALUE_TYPE(buttonStyle)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor foreground MEMBER foreground CONSTANT)
    Q_PROPERTY(qreal minHeight MEMBER minHeight CONSTANT)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding CONSTANT)
    Q_PROPERTY(TextStyle textStyle MEMBER textStyle CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
public:
    // Set explicitly because a default QColor is invalid and its components read as opaque black,
    // whereas Qt::transparent is a valid colour with alpha 0. The border colour below needs the
    // same.
    QColor background = Qt::transparent;
    QColor foreground;
    qreal minHeight = 48;
    qreal horizontalPadding = 20;
    TextStyle textStyle;
    qreal radius = 11;
    QColor borderColor = Qt::transparent;
    qreal borderWidth = 0;
};

// One outline for each state of the field. No state falls back to another here: an outline that is
// not filled keeps width 1 and radius 11 but has an invalid colour, so all five must be set.
class InputStyle {
    Q_GADGET
    QML_VALUE_TYPE(inputStyle)
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(TextStyle labelStyle MEMBER labelStyle CONSTANT)
    Q_PROPERTY(TextStyle hintStyle MEMBER hintStyle CONSTANT)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding CONSTANT)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding CONSTANT)
    Q_PROPERTY(InputBorder border MEMBER border CONSTANT)
    Q_PROPERTY(InputBorder enabledBorder MEMBER enabledBorder CONSTANT)
    Q_PROPERTY(InputBorder focusedBorder MEMBER focusedBorder CONSTANT)
    Q_PROPERTY(InputBorder errorBorder MEMBER errorBorder CONSTANT)
    Q_PROPERTY(InputBorder focusedErrorBorder MEMBER focusedErrorBorder CONSTANT)
public:
    QColor fill;
    TextStyle labelStyle;
    TextStyle hintStyle;
    qreal horizontalPadding = 16;
    qreal verticalPadding = 12;
    InputBorder border;
    InputBorder enabledBorder;
    InputBorder focusedBorder;
    InputBorder errorBorder;
    InputBorder focusedErrorBorder;
};

// The floating notice bar at the foot of the window.
class NoticeBarStyle {
    Q_GADGET
    QML_VALUE_TYPE(noticeBarStyle)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(TextStyle contentStyle MEMBER contentStyle CONSTANT)
    Q_PROPERTY(QColor actionColor MEMBER actionColor CONSTANT)
    Q_PROPERTY(QColor closeIconColor MEMBER closeIconColor CONSTANT)
    Q_PROPERTY(qreal elevation MEMBER elevation CONSTANT)
    Q_PROPERTY(bool floating MEMBER floating CONSTANT)
    Q_PROPERTY(qreal leftInset MEMBER leftInset CONSTANT)
    Q_PROPERTY(qreal rightInset MEMBER rightInset CONSTANT)
    Q_PROPERTY(qreal bottomInset MEMBER bottomInset CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
public:
    QColor background;
    TextStyle contentStyle;
    QColor actionColor;
    QColor closeIconColor;
    qreal elevation = 8;
    bool floating = true;
    // Left, right and bottom only, as the bar sits at the foot: in a window 400 wide the side
    // insets leave 376 for it.
    qreal leftInset = 12;
    qreal rightInset = 12;
    qreal bottomInset = 12;
    qreal radius = 14;
    QColor borderColor;
    qreal borderWidth = 1;
};

// Rounder than the other surfaces: 20 against 14 for the notice bar and the sheet's top, and 11
// for cards, buttons and inputs.
class DialogStyle {
    Q_GADGET
    QML_VALUE_TYPE(dialogStyle)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
public:
    QColor background;
    qreal radius = 20;
};

// Top and bottom corners have separate radii so that the sheet can be rounded above and square
// below.
class SheetStyle {
    Q_GADGET
    QML_VALUE_TYPE(sheetStyle)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(qreal topRadius MEMBER topRadius CONSTANT)
    Q_PROPERTY(qreal bottomRadius MEMBER bottomRadius CONSTANT)
public:
    QColor background;
    qreal topRadius = 14;
    qreal bottomRadius = 0;
};

// Thickness and space are both 1 by default, so the line takes no room beyond itself.
class DividerStyle {
    Q_GADGET
    QML_VALUE_TYPE(dividerStyle)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal thickness MEMBER thickness CONSTANT)
    Q_PROPERTY(qreal space MEMBER space CONSTANT)
public:
    QColor color;
    qreal thickness = 1;
    qreal space = 1;
};

// Every part is held by value, so a copy stands alone. The styles do not follow `tokens`
// afterwards: changing a token in a finished theme recolours nothing, and a new look needs a new
// build through TavriloTheme::of.
struct ThemeData {
    Brightness brightness = Brightness::light;
    ColorScheme colorScheme;
    // TavriloTheme declares its fontFamily property CONSTANT, so QML bindings do not read it again
    // on themeChanged; the family has to be the same in every theme.
    QString fontFamily;
    TextTheme textTheme;
    // TavriloTheme has no property for this colour or the next two; C++ code reaches them through
    // theme().
    QColor scaffoldBackground;
    QColor canvasColor;
    QColor dividerColor;
    // The theme's one extension: the token set it was built from.
    TavriloTokens tokens;
    AppBarStyle appBar;
    CardStyle card;
    ButtonStyle filledButton;
    ButtonStyle outlinedButton;
    ButtonStyle textButton;
    InputStyle input;
    NoticeBarStyle noticeBar;
    DialogStyle dialog;
    SheetStyle bottomSheet;
    DividerStyle divider;
};
