import QtQuick
import Tavrilo

// The sale is paid: thanks in the brand colour, the total, what was handed over and the change
// due, and the order's number to collect it by.
Item {
    id: thanks

    property string symbol: "Rs"
    property real total: 0
    property bool hasPaid: false
    property real paid: 0
    property bool hasChange: false
    property real change: 0
    property string orderNo: ""
    property tavriloTokens tokens: TavriloTheme.tokens

    objectName: "display-thank-you"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 720)
        spacing: 24

        PlainText {
            objectName: "display-thanks"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.headlineMedium
            size: 56
            weight: Font.ExtraBold
            color: thanks.tokens.primary
            text: "Thank you"
        }
        DisplayBigFigure {
            objectName: "display-paid-total"
            width: parent.width
            label: "Total"
            symbol: thanks.symbol
            amount: thanks.total
            tokens: thanks.tokens
        }
        DisplayFigure {
            objectName: "display-paid"
            width: parent.width
            visible: thanks.hasPaid
            label: "Paid"
            amountText: DisplayFigures.money(thanks.paid, thanks.symbol)
            color: thanks.tokens.inkMuted
            tokens: thanks.tokens
        }
        DisplayBigFigure {
            objectName: "display-change"
            width: parent.width
            visible: thanks.hasChange && thanks.change > 0
            label: "Change"
            symbol: thanks.symbol
            amount: thanks.change
            color: thanks.tokens.success
            tokens: thanks.tokens
        }
        PlainText {
            objectName: "display-order-no"
            width: parent.width
            visible: thanks.orderNo !== ""
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.figuresStyle
            size: 36
            weight: Font.Bold
            color: thanks.tokens.ink
            text: thanks.orderNo
        }
    }
}
