import QtQuick
import Tavrilo

// A small state label (a printer's or an order's state): solid, or outlined in its colour.
Rectangle {
    id: tag

    property string label
    property color tone: TavriloTheme.tokens.inkMuted
    property bool solid: false

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 6
    radius: 5
    color: solid ? tone : "transparent"
    border.width: 1
    border.color: solid ? tone : Qt.rgba(tone.r, tone.g, tone.b, tone.a * 0.5)

    PlainText {
        id: text
        objectName: "status-tag-label"
        anchors.centerIn: parent
        style: TavriloTheme.eyebrowStyle
        size: 10
        weight: Font.Bold
        spacing: 1.0
        color: tag.solid ? TavriloTheme.tokens.surface : tag.tone
        text: tag.label.toUpperCase()
    }
}
