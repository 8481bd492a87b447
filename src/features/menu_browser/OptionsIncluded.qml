import QtQuick
import QtQuick.Layouts
import Tavrilo

// A deal item that comes with the deal: a check mark, its label and the tag "INCLUDED".
RowLayout {
    id: included

    property string label
    property string key: "included"

    spacing: 10

    Glyph {
        name: "check_circle"
        size: 20
        color: TavriloTheme.tokens.success
    }
    PlainText {
        objectName: "options-" + included.key + "-label"
        Layout.fillWidth: true
        style: TavriloTheme.bodyMedium
        weight: Font.DemiBold
        elide: Text.ElideRight
        text: included.label
    }
    PlainText {
        style: TavriloTheme.figuresStyle
        size: 10
        spacing: 1.0
        color: TavriloTheme.tokens.inkMuted
        text: "INCLUDED"
    }
}
