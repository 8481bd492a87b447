import QtQuick
import Tavrilo

// "Discount": a square tile when tight, else an outlined button with its label. It opens the
// discount sheet through `openAction`, and does nothing while the cart has no lines.
Item {
    id: button

    property bool tight: false
    property bool hasLines: false
    property var openAction: null

    readonly property var action: hasLines && openAction ? openAction : null

    implicitWidth: tight ? square.implicitWidth : wide.implicitWidth
    implicitHeight: tight ? square.implicitHeight : wide.implicitHeight

    SquareAction {
        id: square
        objectName: "discount-square"
        visible: button.tight
        enabled: button.action !== null
        icon.name: "sell"
        tooltip: "Discount"
        size: 56
        tapAction: button.action
    }
    ScreenAction {
        id: wide
        objectName: "discount-button"
        visible: !button.tight
        implicitHeight: 56
        icon.name: "sell"
        label: "Discount"
        pressAction: button.action
    }
}
