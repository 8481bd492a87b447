import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The order being rung: the header, the order type and table, the lines newest first, and at the
// foot the totals with the main action. The same panel stands at the side of the wide layout,
// under the menu in the medium one and in the compact layout's cart sheet. Below 900 high it is
// tight: the header, the bar and the totals draw compactly.
Item {
    id: panel
    objectName: "cart-panel"

    // The menu in use; the lines and totals take the registry's currency symbol.
    property var menu: null
    // Opens the sale-details sheet over the panel; a test may put its own action here.
    property var saleDetailsAction: () => TillSheets.openSaleDetails(panel)
    readonly property bool tight: height < 900
    property alias controller: logic
    property alias primaryAction: main

    implicitWidth: 420
    implicitHeight: 900

    CartPanelController {
        id: logic
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        CartHeader {
            Layout.fillWidth: true
            itemCount: logic.itemCount
            countText: logic.countText
            tight: panel.tight
            clearAction: () => clearDialog.ask(logic.clearText)
        }

        OrderTypeBar {
            Layout.fillWidth: true
            controller: logic
            tight: panel.tight
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyCart {
                objectName: "cart-empty"
                anchors.fill: parent
                visible: !logic.hasLines
            }

            ListView {
                id: lines
                objectName: "cart-lines"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                visible: logic.hasLines
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: logic.lines
                ScrollBar.vertical: ScrollBar {}

                delegate: CartLineTile {
                    required property string key
                    required property var card
                    objectName: "cart-line-" + key
                    width: lines.width
                    line: card
                    selected: logic.selectedKey === key
                    symbol: logic.symbol
                    tapAction: () => logic.tapLine(key)
                    quantityAction: (quantity) => logic.setQuantity(key, quantity)
                    removeAction: () => logic.remove(key)
                    setPriceAction: logic.priceAllowed ? () => LineDialogs.openPrice(panel, key) : null
                    noteAction: () => LineDialogs.openNote(panel, key)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TavriloTheme.tokens.line
        }

        CartTotals {
            id: totals
            Layout.fillWidth: true
            tight: panel.tight
            saleDetailsAction: panel.saleDetailsAction
            actionsInMain: true
            mainAction: PrimaryAction {
                id: main
                width: parent ? parent.width : implicitWidth
                menu: panel.menu
                inPanel: true
                tight: totals.compact
                discountButton: discountTile
                detailsAction: totals.compact && logic.hasLines ? detailsTile : null
            }
        }
    }

    Component {
        id: discountTile
        DiscountButton {
            tight: totals.compact
            hasLines: logic.hasLines
            openAction: () => TillSheets.openDiscountSheet(panel)
        }
    }
    Component {
        id: detailsTile
        SquareAction {
            objectName: "totals-details-square"
            implicitWidth: 52
            implicitHeight: 60
            icon.name: "person"
            tooltip: "Customer, staff meal, channel…"
            tapAction: panel.saleDetailsAction
        }
    }

    // The question is made the first time it is asked, not with the panel.
    Loader {
        id: clearDialog
        active: false
        function ask(text) {
            clearDialog.active = true
            clearDialog.item.text = text
            clearDialog.item.open()
        }
        sourceComponent: ClearOrderDialog {
            objectName: "clear-order"
            clearAction: () => logic.clear()
        }
    }
}
