import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// One button of the navigation rail: icon over label, filled with the brand's colour when it is
// the rail's place, with an optional tone, count badge and tooltip. Without an action it does not
// react.
AbstractButton {
    id: cell

    property string iconName
    property bool iconFilled: false
    property string label
    property bool selected: false
    property var tone: null
    property int count: 0
    property string tooltip
    property var tapAction: null
    property bool dense: false

    readonly property color ink: selected ? "white" : (tone ? tone : TavriloTheme.tokens.inkMuted)

    implicitWidth: 76
    implicitHeight: dense ? 50 : 64
    enabled: tapAction !== null
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: label

    ToolTip.text: tooltip
    ToolTip.visible: tooltip !== "" && hovered
    ToolTip.delay: 700

    onClicked: if (tapAction) tapAction()

    background: Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        radius: 10
        color: cell.selected ? TavriloTheme.tokens.primary
                             : Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g, TavriloTheme.tokens.ink.b,
                                       cell.enabled ? (cell.pressed ? 0.1 : (cell.hovered ? 0.05 : 0)) : 0)
        border.width: cell.visualFocus ? 2 : 0
        border.color: TavriloTheme.tokens.primary
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: cell.dense ? 3 : 5

            Glyph {
                anchors.horizontalCenter: parent.horizontalCenter
                name: cell.iconName
                filled: cell.iconFilled
                size: cell.dense ? 20 : 22
                color: cell.ink
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 5

                PlainText {
                    objectName: "rail-cell-label"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 68 - (badge.visible ? badge.width + 5 : 0))
                    style: TavriloTheme.labelSmall
                    size: 10
                    weight: cell.selected || cell.count > 0 ? Font.Bold : Font.DemiBold
                    color: cell.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: cell.label
                }
                Rectangle {
                    id: badge
                    objectName: "rail-cell-badge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: cell.count > 0
                    width: Math.max(16, count.implicitWidth + 6)
                    height: 16
                    radius: 8
                    color: cell.ink

                    PlainText {
                        id: count
                        objectName: "rail-cell-count"
                        anchors.centerIn: parent
                        style: TavriloTheme.figuresStyle
                        size: 10
                        weight: Font.Bold
                        // A selected cell's badge is white on the brand's colour, and so is the
                        // surface in the light look: its figures take the colour under the badge.
                        color: cell.selected ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
                        text: cell.count
                    }
                }
            }
        }
    }
}
