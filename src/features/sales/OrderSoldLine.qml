import QtQuick
import QtQuick.Layouts
import Tavrilo

// One sold line of a sale: the quantity, the name with what was chosen on it (variant, halves,
// modifiers, a deal's picks, the note and the price of one), and the line's amount with the
// price before a change struck through under it.
RowLayout {
    id: line

    // {quantity, name, rows: [{kind, text, price}], subtotal, hasOriginal, original}
    property var entry: ({ quantity: "", name: "", rows: [], subtotal: 0, hasOriginal: false, original: 0 })
    property string symbol: "Rs"

    spacing: 12

    PlainText {
        objectName: "order-line-quantity"
        Layout.alignment: Qt.AlignTop
        Layout.minimumWidth: 48
        style: TavriloTheme.figuresStyle
        weight: Font.Bold
        text: line.entry.quantity
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 3

        PlainText {
            objectName: "order-line-name"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            weight: Font.DemiBold
            text: line.entry.name
        }

        Repeater {
            model: line.entry.rows

            RowLayout {
                id: row
                required property var modelData
                objectName: "order-line-" + modelData.kind
                Layout.fillWidth: true
                spacing: 8

                PlainText {
                    objectName: "order-line-row-text"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    font.italic: row.modelData.kind === "note"
                    text: row.modelData.text
                }
                PlainText {
                    objectName: "order-line-row-price"
                    visible: text !== ""
                    Layout.alignment: Qt.AlignTop
                    style: TavriloTheme.figuresStyle
                    size: TavriloTheme.bodySmall.font.pixelSize
                    color: TavriloTheme.tokens.inkMuted
                    text: row.modelData.price
                }
            }
        }
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignTop | Qt.AlignRight
        spacing: 2

        MoneyText {
            objectName: "order-line-subtotal"
            Layout.alignment: Qt.AlignRight
            amount: line.entry.subtotal
            symbol: line.symbol
            weight: Font.Bold
        }
        PlainText {
            objectName: "order-line-original"
            Layout.alignment: Qt.AlignRight
            visible: line.entry.hasOriginal === true
            style: TavriloTheme.figuresStyle
            size: TavriloTheme.bodySmall.font.pixelSize
            color: TavriloTheme.tokens.inkFaint
            font.strikeout: true
            text: TillWidgets.formatMoney(line.entry.original || 0, line.symbol)
        }
    }
}
