import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// An on/off row of the printer form: the label, and a switch at the right. A tap runs
// `toggleAction` with the new state; the row keeps no state of its own.
AbstractButton {
    id: row

    property string label
    property bool on: false
    property var toggleAction: null

    implicitWidth: 320
    implicitHeight: 52
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    checked: on
    text: label
    onClicked: if (toggleAction) toggleAction(!on)

    background: Rectangle {
        radius: 10
        color: TavriloTheme.tokens.ink
        opacity: row.pressed ? 0.08 : (row.hovered || row.visualFocus ? 0.03 : 0)
    }
    contentItem: Item {
        PlainText {
            x: 8
            width: parent.width - track.width - 32
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.bodyMedium
            weight: Font.Medium
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            text: row.label
        }
        Rectangle {
            id: track
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 46
            height: 26
            radius: 13
            color: row.on ? TavriloTheme.tokens.primary : TavriloTheme.tokens.muted
            border.width: row.on ? 0 : 1
            border.color: TavriloTheme.tokens.line

            Rectangle {
                x: row.on ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                radius: 10
                color: row.on ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.surface
                border.width: row.on ? 0 : 1
                border.color: TavriloTheme.tokens.line
            }
        }
    }
}
