import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A header action: an outlined button with an icon and its label. Disabled while busy (a spinner
// takes the icon's place) and when no `pressAction` is given.
AbstractButton {
    id: action

    property string label
    property var pressAction: null
    property bool busy: false

    text: label
    enabled: pressAction !== null && !busy
    implicitHeight: 44
    implicitWidth: leftPadding + content.implicitWidth + rightPadding
    leftPadding: 18
    rightPadding: 18
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    onClicked: {
        if (pressAction && !busy) pressAction()
    }

    background: Rectangle {
        radius: 11
        color: TavriloTheme.tokens.muted
        border.width: action.visualFocus ? 2 : 1
        border.color: action.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.ink
            opacity: action.enabled ? (action.pressed ? 0.1 : (action.hovered ? 0.05 : 0)) : 0
        }
    }

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8

            Item {
                width: 19
                height: 19
                anchors.verticalCenter: parent.verticalCenter
                Spinner {
                    objectName: "screen-action-spinner"
                    anchors.centerIn: parent
                    visible: action.busy
                    size: 18
                    stroke: 2
                    color: TavriloTheme.tokens.inkMuted
                }
                Glyph {
                    anchors.centerIn: parent
                    visible: !action.busy
                    name: action.icon.name
                    size: 19
                    color: TavriloTheme.outlinedButton.foreground
                    opacity: action.enabled ? 1 : 0.38
                }
            }

            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.outlinedButton.textStyle
                color: TavriloTheme.outlinedButton.foreground
                opacity: action.enabled ? 1 : 0.38
                text: action.label
            }
        }
    }
}
