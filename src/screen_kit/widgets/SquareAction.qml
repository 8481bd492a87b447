import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A square icon button with a tooltip: in screen headers (44), sheet headers and cards (48).
// `tapAction` is the optional action; without one, or while busy, a tap does nothing.
AbstractButton {
    id: square

    property string tooltip
    property var tapAction: null
    property real size: 48
    property bool outlined: false
    property bool busy: false
    // The icon's colour; `ink` when none is given.
    property var color: null

    implicitWidth: size
    implicitHeight: size
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: tooltip

    ToolTip.text: tooltip
    ToolTip.visible: tooltip !== "" && (hovered || pressed)
    ToolTip.delay: pressed ? 500 : 700

    onClicked: {
        if (!busy && tapAction) tapAction()
    }

    background: Rectangle {
        radius: 11
        color: TavriloTheme.tokens.muted
        border.width: square.visualFocus ? 2 : (square.outlined ? 1 : 0)
        border.color: square.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.ink
            opacity: square.tapAction && !square.busy ? (square.pressed ? 0.1 : (square.hovered ? 0.05 : 0)) : 0
        }
    }

    contentItem: Item {
        Spinner {
            objectName: "square-action-spinner"
            anchors.centerIn: parent
            visible: square.busy
            size: 18
            stroke: 2
            color: TavriloTheme.tokens.inkMuted
        }
        Glyph {
            anchors.centerIn: parent
            visible: !square.busy
            name: square.icon.name
            size: 20
            color: !square.tapAction ? TavriloTheme.tokens.inkFaint
                                     : (square.color ? square.color : TavriloTheme.tokens.ink)
        }
    }
}
