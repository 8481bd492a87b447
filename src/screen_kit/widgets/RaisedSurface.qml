import QtQuick
import Tavrilo

// The raised surface of the set-up frame: `surface` fill, a `line` outline, radius 20 and the
// raised shadow. Content that reaches its corners (the side panes) rounds its own corners to
// match, as a rectangular clip would square them off.
Item {
    id: surface

    default property alias content: holder.data

    BoxShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: 20
        shadows: TavriloTheme.tokens.raisedShadow
    }

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: 20
        color: TavriloTheme.tokens.surface
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: "transparent"
        border.width: 1
        border.color: TavriloTheme.tokens.line
    }
}
