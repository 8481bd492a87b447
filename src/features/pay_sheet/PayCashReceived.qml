import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The cash received: the field (figures and commas only), the refusal while it is short of the cash
// due, the change to give, and "Exact" and the quick note amounts that put an amount into it. The
// change sits straight under the field so that it shows with the total on a short window.
Column {
    id: cash

    property PaySheetController controller: null

    readonly property string symbol: controller ? controller.symbol : "Rs"
    readonly property real due: controller ? controller.cash.cashDue : 0

    spacing: 10

    SetupField {
        width: cash.width
        label: "Cash received (optional)"

        BareInput {
            id: received
            objectName: "pay.received"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            hint: TillWidgets.formatMoney(cash.due, cash.symbol)
            text: cash.controller ? cash.controller.cash.received : ""
            onTextEdited: cash.controller.cash.setReceived(text)
        }
    }
    PlainText {
        objectName: "pay.received-error"
        width: cash.width
        visible: cash.controller ? cash.controller.cash.receivedShort : false
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        weight: Font.DemiBold
        color: TavriloTheme.tokens.danger
        text: "Less than " + TillWidgets.formatMoney(cash.due, cash.symbol) + " — the bill cannot be charged."
    }
    Rectangle {
        objectName: "pay.change"
        width: cash.width
        visible: cash.controller ? cash.controller.cash.changeDue > 0 : false
        implicitHeight: changeColumn.implicitHeight + 28
        radius: 12
        color: TavriloTheme.tokens.successSoft
        border.width: 1
        border.color: Qt.rgba(TavriloTheme.tokens.success.r, TavriloTheme.tokens.success.g,
                              TavriloTheme.tokens.success.b, 0.24)

        Column {
            id: changeColumn
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 4

            PlainText {
                style: TavriloTheme.labelLarge
                color: TavriloTheme.tokens.success
                text: "Change to give"
            }
            MoneyText {
                objectName: "pay.change-amount"
                width: changeColumn.width
                amount: cash.controller ? cash.controller.cash.changeDue : 0
                symbol: cash.symbol
                size: 26
                weight: Font.Bold
                color: TavriloTheme.tokens.success
            }
        }
    }

    Flow {
        width: cash.width
        spacing: 8

        PayAmountButton {
            objectName: "pay.exact"
            text: "Exact"
            onClicked: cash.put(cash.due)
        }
        Repeater {
            model: cash.controller ? cash.controller.cash.cashNotes : []

            PayAmountButton {
                required property var modelData
                objectName: "pay.note." + modelData
                text: TillWidgets.formatMoney(modelData, cash.symbol)
                onClicked: cash.put(modelData)
            }
        }
    }

    function put(amount) {
        controller.cash.putReceived(amount)
        received.cursorPosition = received.length
    }
}
