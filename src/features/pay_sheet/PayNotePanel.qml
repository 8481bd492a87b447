import QtQuick
import Tavrilo

// A tinted note of the pay sheet in one of the notice tones: an icon, an optional bold title and
// the lines under it.
Rectangle {
    id: panel

    property int tone: NoticeTone.Info
    property string icon
    property string title
    property var lines: []
    // Lines in small type.
    property bool small: false

    readonly property color ink: {
        const t = TavriloTheme.tokens
        switch (tone) {
        case NoticeTone.Success: return t.success
        case NoticeTone.Warning: return t.warning
        case NoticeTone.Danger: return t.danger
        default: return t.info
        }
    }
    readonly property color fill: {
        const t = TavriloTheme.tokens
        switch (tone) {
        case NoticeTone.Success: return t.successSoft
        case NoticeTone.Warning: return t.warningSoft
        case NoticeTone.Danger: return t.dangerSoft
        default: return t.infoSoft
        }
    }

    implicitWidth: 320
    implicitHeight: Math.max(20, column.implicitHeight) + 28
    radius: 12
    color: fill
    border.width: 1
    border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.24)

    Glyph {
        x: 16
        y: 14
        name: panel.icon
        size: 20
        color: panel.ink
    }
    Column {
        id: column
        x: 16 + 20 + 12
        y: 14
        width: panel.width - x - 16
        spacing: 4

        PlainText {
            objectName: "pay.note-title"
            width: column.width
            visible: panel.title !== ""
            wrapMode: Text.Wrap
            style: TavriloTheme.titleSmall
            weight: Font.Bold
            color: panel.ink
            text: panel.title
        }
        Repeater {
            model: panel.lines

            PlainText {
                required property var modelData
                required property int index
                objectName: "pay.note-line." + index
                width: column.width
                wrapMode: Text.Wrap
                style: panel.small ? TavriloTheme.bodySmall : TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.ink
                text: modelData
            }
        }
    }
}
