import QtQuick
import QtQuick.Layouts
import Tavrilo

// The quote's totals: one row for the goods and each discount, tax, delivery and free line that
// applies, each label in spaced capitals and its amount in figures (savings in the success colour),
// then the total in large figures with small decimals.
Column {
    id: table

    property PaySheetController controller: null

    readonly property string symbol: controller ? controller.symbol : "Rs"

    spacing: 10

    Repeater {
        model: table.controller ? table.controller.notes.quoteRows : []

        TotalLine {
            id: row
            required property var modelData
            objectName: "pay.row." + modelData.key
            width: table.width
            // A free line names its item and its offer; beside the payment choice it needs two lines.
            wraps: true
            label: modelData.label

            MoneyText {
                objectName: "pay.row-amount." + row.modelData.key
                amount: row.modelData.amount
                symbol: table.symbol
                size: 15
                weight: Font.DemiBold
                color: row.modelData.saving ? TavriloTheme.tokens.success : TavriloTheme.tokens.ink
            }
        }
    }

    Rectangle {
        width: table.width
        implicitHeight: 1
        color: TavriloTheme.tokens.line
    }

    RowLayout {
        objectName: "pay.total"
        width: table.width
        spacing: 12

        PlainText {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            style: TavriloTheme.eyebrowStyle
            size: 13
            spacing: 1.2
            color: TavriloTheme.tokens.inkMuted
            text: "TOTAL"
        }
        PlainText {
            Layout.alignment: Qt.AlignBottom
            Layout.bottomMargin: 8
            style: TavriloTheme.figuresStyle
            size: 18
            weight: Font.DemiBold
            color: TavriloTheme.tokens.inkMuted
            text: table.symbol
        }
        MoneyText {
            objectName: "pay.total-amount"
            amount: table.controller ? table.controller.total : 0
            symbol: ""
            size: 34
            weight: Font.Bold
            smallDecimals: true
        }
    }
}
