import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A round 44 by 44 button of a cart line with an icon of 19 and a tooltip; `boxed` sets it on a
// bordered pill.
AbstractButton {
    id: button

    property string iconName
    property bool iconFilled: false
    property string tooltip
    property color tone: TavriloTheme.tokens.inkMuted
    property bool boxed: false
    property var tapAction: null

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: tooltip

    ToolTip.text: tooltip
    ToolTip.visible: tooltip !== "" && (hovered || pressed)
    ToolTip.delay: pressed ? 500 : 700

    onClicked: if (tapAction) tapAction()

    background: Item {
        Rectangle {
            visible: button.boxed
            anchors.centerIn: parent
            width: 40
            height: 32
            radius: 16
            color: TavriloTheme.tokens.surface
            border.width: 1
            border.color: TavriloTheme.tokens.line
        }
        Rectangle {
            anchors.centerIn: parent
            width: 36
            height: 36
            radius: 18
            color: TavriloTheme.tokens.ink
            opacity: button.pressed ? 0.1 : (button.hovered ? 0.05 : 0)
        }
    }

    contentItem: Item {
        Glyph {
            anchors.centerIn: parent
            name: button.iconName
            filled: button.iconFilled
            size: 19
            color: button.tone
        }
    }
}
