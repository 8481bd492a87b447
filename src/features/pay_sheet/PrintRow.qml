import QtQuick
import Tavrilo

// One line of the print card: a 20-high icon in the tint beside a wrapping sentence, in the normal
// text colour when asked to and in the tint otherwise.
Item {
    id: row

    property string icon
    property string text
    property color tint: TavriloTheme.tokens.inkMuted
    property bool normalText: false

    implicitWidth: 20 + 12 + sentence.implicitWidth
    implicitHeight: Math.max(20, sentence.implicitHeight)

    Glyph {
        y: Math.max(0, (Math.min(sentence.implicitHeight, 24) - 20) / 2)
        name: row.icon
        size: 20
        color: row.tint
    }
    PlainText {
        id: sentence
        objectName: "print-row-text"
        x: 32
        width: row.width - 32
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        color: row.normalText ? TavriloTheme.tokens.ink : row.tint
        text: row.text
    }
}
