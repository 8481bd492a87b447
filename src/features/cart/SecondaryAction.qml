import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// A tile of the main action's row, 52 high: an icon, its label and, when given and the screen is
// not compact, its shortcut key in small figures. Muted while it cannot act.
AbstractButton {
    id: tile

    property string iconName
    property string label
    property string keyHint
    property var tapAction: null

    readonly property bool compactScreen: Breakpoint.fromSize(Window.width, Window.height) === Breakpoint.Compact
    readonly property bool live: tapAction !== null && enabled
    readonly property color ink: live ? TavriloTheme.tokens.ink : TavriloTheme.tokens.inkFaint

    text: label
    implicitHeight: 52
    // From the natural sizes of its parts, so the label's cut never feeds back into the width.
    implicitWidth: 24 + 28 + caption.implicitWidth + (key.visible ? key.implicitWidth + 8 : 0)
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: label

    onClicked: if (live) tapAction()

    background: Rectangle {
        radius: 12
        color: TavriloTheme.tokens.muted
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.ink
            opacity: tile.live ? (tile.pressed ? 0.1 : (tile.hovered ? 0.05 : 0)) : 0
        }
    }

    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 8

            Glyph {
                name: tile.iconName
                size: 20
                color: tile.ink
            }
            PlainText {
                id: caption
                Layout.maximumWidth: Math.max(0, tile.width - 16 - 28 - (key.visible ? key.implicitWidth + 8 : 0))
                style: TavriloTheme.labelLarge
                size: 15
                weight: Font.DemiBold
                color: tile.ink
                maximumLineCount: 1
                elide: Text.ElideRight
                text: tile.label
            }
            PlainText {
                id: key
                objectName: "secondary-action-key"
                visible: tile.keyHint !== "" && !tile.compactScreen
                style: TavriloTheme.figuresStyle
                size: 11
                weight: Font.Bold
                color: TavriloTheme.tokens.inkFaint
                text: tile.keyHint
            }
        }
    }
}
