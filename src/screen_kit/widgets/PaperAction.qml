import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A print card button: 48 high, an 18-high icon and the label on the field fill, round corners, no
// border line; disabled without an action.
AbstractButton {
    id: button

    property string glyph
    property var pressAction: null

    enabled: pressAction !== null
    implicitHeight: 48
    implicitWidth: content.implicitWidth + 28
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    onClicked: if (pressAction) pressAction()

    background: Rectangle {
        radius: 12
        color: TavriloTheme.tokens.fieldFill
        border.width: button.visualFocus ? 2 : 0
        border.color: TavriloTheme.tokens.primary

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.ink
            opacity: button.enabled ? (button.pressed ? 0.08 : (button.hovered ? 0.04 : 0)) : 0
        }
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            opacity: button.enabled ? 1 : 0.4

            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                name: button.glyph
                size: 18
                color: TavriloTheme.tokens.ink
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.labelLarge
                weight: Font.DemiBold
                text: button.text
            }
        }
    }
}
