import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The foot of the cart panel: the placed order being settled, the sale's details, the goods and the
// amount to pay, the typed-price warning, the discount, and the row of actions. The panel puts the
// main action into `mainAction` and gives the sheets' openers; the figures follow the cart through
// the controller. Compact on medium and compact windows, and on expanded ones when `tight`.
Item {
    id: totals
    objectName: "cart-totals"

    property bool tight: false
    // The main action, placed at the end of the action row.
    property alias mainAction: mainSlot.data
    property var saleDetailsAction: null
    property var discountAction: null
    // The main action places the discount button and the sale-details tile among its own.
    property bool actionsInMain: false

    property real windowWidth: Window.width
    property real windowHeight: Window.height
    readonly property int breakpoint: Breakpoint.fromSize(windowWidth, windowHeight)
    readonly property bool compact: breakpoint !== Breakpoint.Expanded || tight

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 32

    CartTotalsController {
        id: controller
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: totals.width - 32
        spacing: 10

        RowLayout {
            objectName: "totals-settling"
            Layout.fillWidth: true
            visible: controller.settling
            spacing: 8

            Glyph {
                name: "table_restaurant"
                size: 20
                color: TavriloTheme.tokens.info
            }
            PlainText {
                objectName: "totals-settling-text"
                Layout.fillWidth: true
                style: TavriloTheme.titleSmall
                color: TavriloTheme.tokens.info
                elide: Text.ElideRight
                text: controller.settlingText
            }
            TextAction {
                objectName: "totals-leave"
                text: "Leave it"
                onClicked: {
                    // Leaving would lose what the kitchen has not been sent yet: ask first.
                    if (controller.leaveAsks) {
                        leaveDialog.ask(controller.leaveText)
                    } else {
                        controller.leave()
                    }
                }
            }
        }

        SaleDetailsBar {
            objectName: "totals-sale-details"
            Layout.fillWidth: true
            visible: !totals.compact && controller.hasLines
            detailsText: controller.detailsText
            openAction: totals.saleDetailsAction
        }

        TotalLine {
            objectName: "totals-goods"
            Layout.fillWidth: true
            visible: !totals.compact
            label: "GOODS"
            MoneyText {
                objectName: "totals-goods-amount"
                amount: controller.goods
                symbol: controller.symbol
                size: 15
                weight: Font.DemiBold
            }
        }

        TotalLine {
            objectName: "totals-tax"
            Layout.fillWidth: true
            visible: !totals.compact
            label: "TAX"
            PlainText {
                style: TavriloTheme.eyebrowStyle
                size: 11
                spacing: 1.2
                color: TavriloTheme.tokens.inkFaint
                text: "AT THE PAY SCREEN"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            visible: !totals.compact
            implicitHeight: 1
            color: TavriloTheme.tokens.line
        }

        RowLayout {
            objectName: "totals-to-pay"
            Layout.fillWidth: true
            spacing: 8

            PlainText {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                style: TavriloTheme.eyebrowStyle
                size: 12
                spacing: 1.4
                color: TavriloTheme.tokens.inkMuted
                text: "TO PAY"
            }
            PlainText {
                objectName: "totals-to-pay-symbol"
                Layout.alignment: Qt.AlignVCenter
                style: TavriloTheme.figuresStyle
                size: 16
                weight: Font.DemiBold
                color: TavriloTheme.tokens.inkMuted
                text: controller.symbol
            }
            MoneyText {
                objectName: "totals-to-pay-amount"
                Layout.alignment: Qt.AlignVCenter
                amount: controller.goods
                symbol: ""
                size: totals.compact ? 34 : TavriloTheme.displaySmall.font.pixelSize
                weight: Font.Bold
                smallDecimals: true
            }
        }

        RowLayout {
            objectName: "totals-needs-network"
            Layout.fillWidth: true
            visible: controller.typedPriceNeedsNetwork
            spacing: 8

            Glyph {
                name: "cloud_off"
                size: 18
                color: TavriloTheme.tokens.warning
            }
            PlainText {
                Layout.fillWidth: true
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.warning
                wrapMode: Text.Wrap
                text: "A typed price needs the internet."
            }
        }

        DiscountStrip {
            objectName: "totals-discount-strip"
            Layout.fillWidth: true
            visible: controller.stripText !== ""
            text: controller.stripText
            writtenOff: controller.writtenOff
            approved: controller.approved
        }

        RowLayout {
            objectName: "totals-actions"
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8

            SquareAction {
                objectName: "totals-details-square"
                visible: totals.compact && controller.hasLines && !totals.actionsInMain
                icon.name: "person"
                tooltip: "Customer, staff meal, channel…"
                implicitWidth: 52
                implicitHeight: 60
                tapAction: totals.saleDetailsAction
            }
            DiscountButton {
                visible: !totals.actionsInMain
                tight: totals.compact
                hasLines: controller.hasLines
                openAction: totals.discountAction
            }
            Item {
                id: mainSlot
                objectName: "totals-main-action"
                Layout.fillWidth: true
                implicitHeight: childrenRect.height
            }
        }
    }

    // The question is made the first time it is asked, not with the totals.
    Loader {
        id: leaveDialog
        active: false
        function ask(text) {
            leaveDialog.active = true
            leaveDialog.item.text = text
            leaveDialog.item.open()
        }
        sourceComponent: ClearOrderDialog {
            objectName: "leave-order"
            clearAction: () => controller.leave()
        }
    }
}
