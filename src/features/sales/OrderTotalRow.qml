import QtQuick
import QtQuick.Layouts
import Tavrilo

// A row of a sale's totals: a label and an amount. The total is emphasised; payments and the
// change are muted.
RowLayout {
    id: row

    property string label
    property real amount: 0
    property string symbol: "Rs"
    property bool emphasised: false
    property bool muted: false

    spacing: 12

    PlainText {
        objectName: "order-total-label"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        style: row.emphasised ? TavriloTheme.titleSmall : TavriloTheme.bodyMedium
        weight: row.emphasised ? Font.Bold : Font.Normal
        color: row.muted ? TavriloTheme.tokens.inkMuted : TavriloTheme.tokens.ink
        text: row.label
    }
    MoneyText {
        objectName: "order-total-amount"
        amount: row.amount
        symbol: row.symbol
        size: row.emphasised ? 17 : 14
        weight: row.emphasised ? Font.Bold : Font.Normal
        color: row.muted ? TavriloTheme.tokens.inkMuted : TavriloTheme.tokens.ink
    }
}
