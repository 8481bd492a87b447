import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The large main control of the main action: filled in the accent colour with white text while it
// can act, muted otherwise. Its shortcut key shows at the right when it can act, the screen is not
// compact and the label is not centred.
AbstractButton {
    id: slab

    property string label
    property string keyHint
    property var tapAction: null
    property bool centred: false

    readonly property bool compactScreen: Breakpoint.fromSize(Window.width, Window.height) === Breakpoint.Compact
    readonly property bool live: tapAction !== null && enabled

    text: label
    implicitHeight: 76
    implicitWidth: 160
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: label

    onClicked: if (live) tapAction()

    background: Rectangle {
        radius: 14
        color: slab.live ? TavriloTheme.tokens.primary : TavriloTheme.tokens.muted
        border.width: slab.visualFocus ? 2 : 0
        border.color: TavriloTheme.tokens.ink

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.onPrimary
            opacity: slab.live ? (slab.pressed ? 0.14 : (slab.hovered ? 0.07 : 0)) : 0
        }
    }

    contentItem: Item {
        PlainText {
            objectName: "primary-slab-label"
            anchors.left: parent.left
            anchors.right: hint.visible ? hint.left : parent.right
            anchors.leftMargin: slab.centred ? 12 : 22
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: slab.centred ? Text.AlignHCenter : Text.AlignLeft
            style: TavriloTheme.titleLarge
            size: slab.centred ? 20 : 22
            weight: Font.Bold
            color: slab.live ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.inkFaint
            maximumLineCount: 1
            elide: Text.ElideRight
            text: slab.label
        }
        Rectangle {
            id: hint
            objectName: "primary-slab-key"
            visible: slab.live && !slab.compactScreen && !slab.centred && slab.keyHint !== ""
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: hintText.implicitWidth + 14
            implicitHeight: hintText.implicitHeight + 8
            radius: 6
            color: Qt.rgba(1, 1, 1, 0.18)
            PlainText {
                id: hintText
                anchors.centerIn: parent
                style: TavriloTheme.figuresStyle
                size: 12
                weight: Font.Bold
                color: TavriloTheme.tokens.onPrimary
                text: slab.keyHint
            }
        }
    }
}
