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
        anchors.fill: parent
        visible: button.tight
        enabled: button.action !== null
        icon.name: "sell"
        tooltip: "Discount"
        implicitWidth: 52
        implicitHeight: 60
        tapAction: button.action
    }
    ScreenAction {
        id: wide
        objectName: "discount-button"
        anchors.fill: parent
        visible: !button.tight
        implicitHeight: 52
        icon.name: "sell"
        label: "Discount"
        pressAction: button.action
    }
}
