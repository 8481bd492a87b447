import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A 44 square button of the top bar on the sunken surface: its icon in its colour (ink when none),
// its label as the tooltip, and a badge with the count when there is one.
AbstractButton {
    id: button

    property string iconName
    property bool iconFilled: false
    property string label
    // The icon's and the badge's colour; none draws the icon in ink and the badge in amber.
    property var tone: null
    property int count: 0
    property var tapAction: null

    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: label

    ToolTip.text: label
    ToolTip.visible: label !== "" && (hovered || pressed)
    ToolTip.delay: pressed ? 500 : 700

    onClicked: if (tapAction) tapAction()

    background: Rectangle {
        radius: 11
        color: TavriloTheme.tokens.surfaceAlt
        border.width: button.visualFocus ? 2 : 0
        border.color: TavriloTheme.tokens.primary

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.ink
            opacity: button.pressed ? 0.1 : (button.hovered ? 0.05 : 0)
        }
    }

    contentItem: Item {
        Glyph {
            id: glyph
            anchors.centerIn: parent
            name: button.iconName
            filled: button.iconFilled
            size: 21
            color: button.tone ? button.tone : TavriloTheme.tokens.ink
        }
        Rectangle {
            objectName: "bar-button-badge"
            visible: button.count > 0
            x: glyph.x + glyph.width - width / 2
            y: glyph.y - height / 2
            width: Math.max(16, badgeText.implicitWidth + 8)
            height: 16
            radius: 8
            color: button.tone ? button.tone : TavriloTheme.tokens.warning

            PlainText {
                id: badgeText
                objectName: "bar-button-count"
                anchors.centerIn: parent
                style: TavriloTheme.figuresStyle
                size: 10
                weight: Font.Bold
                color: TavriloTheme.tokens.surface
                text: button.count
            }
        }
    }
}
