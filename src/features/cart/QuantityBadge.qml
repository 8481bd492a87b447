import QtQuick
import Tavrilo

// The quantity over the corner of a cart line's thumbnail: filled with the primary colour on the
// selected line.
Rectangle {
    id: badge

    property int quantity: 1
    property bool selected: false

    implicitWidth: Math.max(24, figure.implicitWidth + 10)
    implicitHeight: 24
    radius: 12
    color: selected ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
    border.width: selected ? 0 : 1
    border.color: TavriloTheme.tokens.line

    PlainText {
        id: figure
        objectName: "line-quantity-badge"
        anchors.centerIn: parent
        style: TavriloTheme.figuresStyle
        size: 12
        weight: Font.Bold
        color: badge.selected ? "white" : TavriloTheme.tokens.ink
        text: badge.quantity
    }
}
