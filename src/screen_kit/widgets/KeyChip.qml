import QtQuick
import Tavrilo

// A shortcut key's name ("F3") as a small chip: bold monospaced capitals in the muted colour, in a
// box with a thin line border on the sunken surface.
Rectangle {
    id: chip

    property string key

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 6
    radius: 5
    color: TavriloTheme.tokens.surfaceAlt
    border.width: 1
    border.color: TavriloTheme.tokens.line

    PlainText {
        id: label
        objectName: "key-chip-text"
        anchors.centerIn: parent
        style: TavriloTheme.figuresStyle
        size: 11
        weight: Font.Bold
        color: TavriloTheme.tokens.inkMuted
        text: chip.key.toUpperCase()
    }
}
