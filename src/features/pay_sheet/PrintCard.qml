import QtQuick
import QtQuick.Layouts
import Tavrilo

// How the printing after the sale goes: the receipt's line, the kitchen's line once its first print
// has ended, "Kitchen slip again" while a kitchen printer failed, and "Print again" with
// "Printers". Nothing at all before anything prints.
Rectangle {
    id: card

    property PaySheetController controller: null
    property var printersAction: null

    readonly property bool printingReceipt: controller ? controller.prints.printingReceipt : false
    readonly property bool hasOutcome: controller ? controller.prints.hasReceiptOutcome : false
    readonly property string kitchenNote: controller ? controller.prints.kitchenNote : ""
    readonly property bool kitchenFailed: controller ? controller.prints.kitchenFailed : false
    readonly property bool printingKitchen: controller ? controller.prints.printingKitchen : false

    visible: printingReceipt || hasOutcome || kitchenNote !== ""
    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: TavriloTheme.tokens.surface
    border.width: 1
    border.color: TavriloTheme.tokens.line

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        PrintRow {
            objectName: "paid.receipt-line"
            Layout.fillWidth: true
            visible: card.printingReceipt || card.hasOutcome
            icon: card.printingReceipt || !card.controller || card.controller.prints.receiptPrinted ? "print" : "print_disabled"
            tint: card.printingReceipt ? TavriloTheme.tokens.inkMuted
                                       : (card.controller && card.controller.prints.receiptPrinted ? TavriloTheme.tokens.success
                                                                                            : TavriloTheme.tokens.danger)
            normalText: !card.printingReceipt && card.controller !== null && card.controller.prints.receiptPrinted
            text: card.printingReceipt ? "Printing the receipt…" : (card.controller ? card.controller.prints.receiptSentence : "")
        }
        Rectangle {
            Layout.fillWidth: true
            visible: card.kitchenNote !== ""
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }
        PrintRow {
            objectName: "paid.kitchen-line"
            Layout.fillWidth: true
            visible: card.kitchenNote !== ""
            icon: card.kitchenFailed ? "print_disabled" : "soup_kitchen"
            tint: card.kitchenFailed ? TavriloTheme.tokens.danger : TavriloTheme.tokens.success
            normalText: !card.kitchenFailed
            text: card.printingKitchen ? "Sending the kitchen slip…" : card.kitchenNote
        }
        PaperAction {
            objectName: "paid.kitchen-again"
            Layout.fillWidth: true
            visible: card.kitchenFailed
            glyph: "soup_kitchen"
            text: card.printingKitchen ? "Sending…" : "Kitchen slip again"
            pressAction: card.printingKitchen ? null : () => card.controller.prints.printKitchen()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            PaperAction {
                objectName: "paid.print-again"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                glyph: "print"
                text: "Print again"
                pressAction: card.controller && card.controller.prints.canPrintAgain ? () => card.controller.prints.printReceipt() : null
            }
            PaperAction {
                objectName: "paid.printers"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                visible: card.printersAction !== null
                glyph: "settings"
                text: "Printers"
                pressAction: card.printersAction
            }
        }
    }
}
