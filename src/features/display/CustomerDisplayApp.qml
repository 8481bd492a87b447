import QtQuick
import QtQuick.Controls
import Tavrilo

// The customer-facing display application: one screen drawing the last state it was given, in the
// light look branded with that state's colour. States come in through `feed`.
Control {
    id: app

    readonly property CustomerDisplayAppState feed: shown

    objectName: "customer-display"
    locale: Qt.locale("en_US")
    padding: 0

    CustomerDisplayAppState {
        id: shown
        objectName: "customer-display-state"
    }

    contentItem: CustomerDisplayScreen {
        phase: shown.phase
        shop: shown.shop
        symbol: shown.symbol
        lines: shown.lines
        itemsTotal: shown.itemsTotal
        discount: shown.discount
        tax: shown.tax
        total: shown.total
        hasPaid: shown.hasPaid
        paid: shown.paid
        hasChange: shown.hasChange
        change: shown.change
        orderNo: shown.orderNo
        tokens: shown.tokens
    }
}
