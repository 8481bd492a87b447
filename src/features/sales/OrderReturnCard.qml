import QtQuick
import QtQuick.Layouts
import Tavrilo

// One return already made on a sale: its number, when and by whom, what came back in what state,
// why, and what the customer got back.
ListCard {
    id: card

    // {key, returnNo, meta, items, reason, refundLabel, amount}
    property var entry: ({ key: "", returnNo: "", meta: "", items: [], reason: "", refundLabel: "", amount: 0 })
    property string symbol: "Rs"

    RowLayout {
        width: parent.width
        spacing: 10
        PlainText {
            objectName: "order-return-no"
            Layout.fillWidth: true
            style: TavriloTheme.figuresStyle
            weight: Font.Bold
            elide: Text.ElideRight
            text: card.entry.returnNo
        }
        StatusTag {
            label: "Returned"
            tone: TavriloTheme.tokens.warning
        }
    }
    PlainText {
        objectName: "order-return-meta"
        width: parent.width
        topPadding: 4
        visible: text !== ""
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        text: card.entry.meta
    }
    Item { width: 1; height: 8 }
    PlainText {
        objectName: "order-return-items"
        width: parent.width
        wrapMode: Text.Wrap
        lineFactor: 1.5
        text: card.entry.items.join("\n")
    }
    PlainText {
        objectName: "order-return-reason"
        width: parent.width
        topPadding: 4
        visible: text !== ""
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        text: card.entry.reason
    }
    Item { width: 1; height: 8 }
    OrderTotalRow {
        objectName: "order-return-refund"
        width: parent.width
        label: card.entry.refundLabel
        amount: card.entry.amount
        symbol: card.symbol
        emphasised: true
    }
}
