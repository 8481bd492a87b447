import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The text input that goes inside a `SetupField`: no fill, no outline, no inset of its own; the
// hint keeps its height while the input is empty.
TextField {
    id: input

    property string hint
    property textStyle hintStyle: TavriloTheme.input.hintStyle

    placeholderText: hint
    placeholderTextColor: hintStyle.hasColor ? hintStyle.color : TavriloTheme.tokens.inkFaint
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    background: null
    color: TavriloTheme.tokens.ink
    selectionColor: TavriloTheme.tokens.primary
    selectedTextColor: TavriloTheme.tokens.onPrimary
    font: TavriloTheme.bodyLarge.font
    implicitHeight: Math.max(contentHeight, hintMetrics.height)

    FontMetrics {
        id: hintMetrics
        font: input.hintStyle.font
    }
}
