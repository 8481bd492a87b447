import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A button of a dialog's foot, 56 high: filled for the answer, outlined for leaving. A press
// leaves the keyboard in the dialog's field; Tab still reaches the button.
AbstractButton {
    id: foot

    property bool filled: false

    implicitHeight: 56
    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    readonly property var look: filled ? TavriloTheme.filledButton : TavriloTheme.outlinedButton

    background: Rectangle {
        radius: foot.look.radius
        color: foot.filled ? (foot.enabled ? foot.look.background
                                           : Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                     TavriloTheme.tokens.ink.b, 0.12))
                           : "transparent"
        border.width: foot.visualFocus ? 2 : foot.look.borderWidth
        border.color: foot.visualFocus ? TavriloTheme.tokens.primary : foot.look.borderColor

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: foot.filled ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
            opacity: foot.enabled ? (foot.pressed ? 0.12 : (foot.hovered ? 0.06 : 0)) : 0
        }
    }

    contentItem: PlainText {
        style: foot.look.textStyle
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: foot.look.foreground
        opacity: foot.enabled ? 1 : 0.38
        text: foot.text
    }
}
