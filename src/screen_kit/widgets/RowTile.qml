import QtQuick
import Tavrilo

// The leading icon of a list row.
Rectangle {
    id: tile

    property string icon
    property real size: 48

    implicitWidth: size
    implicitHeight: size
    radius: 11
    color: TavriloTheme.tokens.muted

    Glyph {
        anchors.centerIn: parent
        name: tile.icon
        size: 22
        color: TavriloTheme.tokens.inkMuted
    }
}
