import QtQuick
import QtQuick.Layouts
import Tavrilo

// A printer of the branch this till does not print on yet; a tap opens the printer form with it.
ListCard {
    id: card

    property string name
    property string icon
    property var meta: []

    inset: 16

    RowLayout {
        width: parent.width
        spacing: 14

        RowTile {
            icon: card.icon
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                PlainText {
                    Layout.fillWidth: true
                    // A pixel over: a text laid out exactly as wide as it measures may still be cut.
                    Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                    style: TavriloTheme.titleSmall
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: card.name
                }
                StatusTag {
                    label: "Another till"
                    tone: TavriloTheme.tokens.info
                }
            }
            MetaLine {
                Layout.fillWidth: true
                parts: card.meta
            }
        }
        Glyph {
            name: "add"
            size: 22
            color: TavriloTheme.tokens.ink
        }
    }
}
