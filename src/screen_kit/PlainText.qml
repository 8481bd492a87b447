import QtQuick
import Tavrilo

// The kit's text. Every text from the service, the menu, a scanner or a person is shown through
// it: its format is plain, so text that looks like markup (remote images included) is shown as
// written. It draws in a theme text style; `size`, `weight` and `spacing` copy the style with
// changes, as the building blocks do with the eyebrow style.
Text {
    id: label

    property textStyle style: TavriloTheme.bodyMedium
    property int size: style.font.pixelSize
    property int weight: style.font.weight
    property real spacing: style.font.letterSpacing
    // A multiple of the size; 0 keeps the font's own line spacing.
    property real lineFactor: style.lineHeight

    textFormat: Text.PlainText
    color: style.hasColor ? style.color : TavriloTheme.tokens.ink
    font.family: style.font.family
    font.pixelSize: size
    font.weight: weight
    font.letterSpacing: spacing
    lineHeightMode: lineFactor > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: lineFactor > 0 ? Math.round(lineFactor * size) : 1
}
