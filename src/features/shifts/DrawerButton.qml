import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A button of the drawer sheets: an icon before its label, outlined or as a text button.
AbstractButton {
    id: button

    property string iconName
    property bool outlined: true

    readonly property var look: outlined ? TavriloTheme.outlinedButton : TavriloTheme.textButton

    implicitHeight: outlined ? 56 : TavriloTheme.textButton.minHeight
    implicitWidth: leftPadding + row.implicitWidth + rightPadding
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        radius: button.look.radius
        color: "transparent"
        border.width: button.outlined ? (button.visualFocus ? 2 : button.look.borderWidth) : 0
        border.color: button.visualFocus ? TavriloTheme.tokens.primary : button.look.borderColor

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.look.foreground
            opacity: button.enabled ? (button.pressed ? 0.12 : (button.hovered ? 0.06 : 0)) : 0
        }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            opacity: button.enabled ? 1 : 0.38
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                color: button.look.foreground
                name: button.iconName
            }
            PlainText {
                objectName: button.objectName + "-label"
                anchors.verticalCenter: parent.verticalCenter
                style: button.look.textStyle
                color: button.look.foreground
                text: button.text
            }
        }
    }
}
