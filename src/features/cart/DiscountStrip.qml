import QtQuick
import QtQuick.Layouts
import Tavrilo

// The discount or write-off on the bill: a tag, the text the controller made, and a shield when a
// manager's approval stands behind it. A write-off reads in the danger colour.
RowLayout {
    id: strip

    property string text
    property bool writtenOff: false
    property bool approved: false

    readonly property color tone: writtenOff ? TavriloTheme.tokens.danger : TavriloTheme.tokens.primary

    spacing: 8

    Glyph {
        name: "sell"
        size: 18
        color: strip.tone
    }
    PlainText {
        objectName: "discount-strip-text"
        Layout.fillWidth: true
        style: TavriloTheme.labelLarge
        weight: Font.DemiBold
        color: strip.tone
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        text: strip.text
    }
    Glyph {
        objectName: "discount-strip-approved"
        visible: strip.approved
        name: "shield"
        size: 18
        color: strip.tone
    }
}
