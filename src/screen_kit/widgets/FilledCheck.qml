import QtQuick
import Tavrilo

// A white check mark on a solid disc of `color`: the mark of something applied.
Rectangle {
    id: badge

    property real size: 20

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: TavriloTheme.tokens.success

    Glyph {
        anchors.centerIn: parent
        name: "check"
        size: badge.size * 0.7
        color: TavriloTheme.tokens.onSuccess
    }
}
