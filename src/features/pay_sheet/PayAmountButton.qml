import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// An outlined button that puts an amount into the cash received.
AbstractButton {
    id: button

    implicitHeight: 40
    implicitWidth: label.implicitWidth + 28
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    background: Rectangle {
        radius: 10
        color: button.pressed || button.hovered ? TavriloTheme.tokens.surfaceAlt : "transparent"
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
    }
    contentItem: PlainText {
        id: label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        style: TavriloTheme.labelLarge
        weight: Font.DemiBold
        text: button.text
    }
}
