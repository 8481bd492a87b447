import QtQuick
import Tavrilo

// One of the cash screen's two totals: its label above the amount.
Rectangle {
    id: tile

    property string label
    property string amount

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: TavriloTheme.tokens.surface
    border.width: 1
    border.color: TavriloTheme.tokens.line

    Column {
        id: column
        x: 16
        y: 14
        width: tile.width - 32
        spacing: 6

        PlainText {
            width: column.width
            style: TavriloTheme.eyebrowStyle
            color: TavriloTheme.tokens.inkMuted
            elide: Text.ElideRight
            text: tile.label.toUpperCase()
        }
        PlainText {
            objectName: tile.objectName + "-amount"
            width: column.width
            style: TavriloTheme.figuresStyle
            size: 22
            weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            text: tile.amount
        }
    }
}
