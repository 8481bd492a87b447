import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// "Cash in" (filled) or "Cash out" (outlined) on the cash screen: 48 high, its arrow before the
// label.
AbstractButton {
    id: button

    property string iconName
    property bool filled: false

    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: 12
        color: button.filled ? TavriloTheme.filledButton.background : "transparent"
        border.width: button.filled ? 0 : 1
        border.color: button.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.filled ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
            opacity: button.pressed ? 0.14 : (button.hovered ? 0.06 : 0)
        }
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 10

            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 20
                color: button.filled ? TavriloTheme.filledButton.foreground : TavriloTheme.tokens.ink
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.labelLarge
                weight: Font.Bold
                color: button.filled ? TavriloTheme.filledButton.foreground : TavriloTheme.tokens.ink
                text: button.text
            }
        }
    }
}
