import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A button of rider mode, 48 high: filled for the step that comes next, outlined otherwise, with
// an optional icon before its label.
AbstractButton {
    id: button

    property bool filled: false
    property string iconName

    readonly property var look: filled ? TavriloTheme.filledButton : TavriloTheme.outlinedButton
    readonly property color ink: !enabled ? TavriloTheme.tokens.inkFaint
                                          : (filled ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink)

    implicitHeight: 48
    implicitWidth: leftPadding + row.implicitWidth + rightPadding
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: button.look.radius
        color: button.filled ? (button.enabled ? button.look.background
                                               : Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                         TavriloTheme.tokens.ink.b, 0.12))
                             : "transparent"
        border.width: button.visualFocus ? 2 : button.look.borderWidth
        border.color: button.visualFocus ? TavriloTheme.tokens.primary : button.look.borderColor
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.filled ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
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
            Glyph {
                visible: button.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.ink
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                style: button.look.textStyle
                color: button.ink
                text: button.text
            }
        }
    }
}
