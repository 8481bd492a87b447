import QtQuick
import Tavrilo

// What the customer sees of one state: the welcome while no sale is rung, the running order while
// it is rung and paid for, and the thanks once it is paid. Every text from the till is drawn plain.
Rectangle {
    id: screen

    property string phase: "idle"
    property string shop: "Tavrilo"
    property string symbol: "Rs"
    // A model of the order's lines (name, quantity, amount, answers).
    property var lines: null
    property real itemsTotal: 0
    property real discount: 0
    property real tax: 0
    property real total: 0
    property bool hasPaid: false
    property real paid: 0
    property bool hasChange: false
    property real change: 0
    property string orderNo: ""
    property tavriloTokens tokens: TavriloTheme.tokens

    objectName: "customer-display-screen"
    color: tokens.background

    DisplayWelcome {
        anchors.fill: parent
        visible: screen.phase !== "cart" && screen.phase !== "paying" && screen.phase !== "paid"
        shop: screen.shop
        tokens: screen.tokens
    }

    DisplayRunning {
        anchors.fill: parent
        visible: screen.phase === "cart" || screen.phase === "paying"
        paying: screen.phase === "paying"
        shop: screen.shop
        symbol: screen.symbol
        lines: screen.lines
        itemsTotal: screen.itemsTotal
        discount: screen.discount
        tax: screen.tax
        total: screen.total
        tokens: screen.tokens
    }

    DisplayThankYou {
        anchors.fill: parent
        visible: screen.phase === "paid"
        symbol: screen.symbol
        total: screen.total
        hasPaid: screen.hasPaid
        paid: screen.paid
        hasChange: screen.hasChange
        change: screen.change
        orderNo: screen.orderNo
        tokens: screen.tokens
    }
}
