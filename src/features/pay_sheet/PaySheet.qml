import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The pay sheet over the till: a modal sheet at the foot of the window, dragged by its grip or its
// header between a quarter and nearly all of the height (a quarter closes it). Unpaid, its body is
// the payment list with the Charge bar at its foot; paid, the paid view. Everything it shows
// comes from its controller; every change goes back to it.
Popup {
    id: sheet
    objectName: "pay-sheet"

    property PaySheetController controller: null

    readonly property real room: parent ? parent.height : 0
    readonly property real smallest: 0.25
    readonly property real largest: 0.95
    property real fraction: parent ? Breakpoint.sheetStart(parent.width, parent.height, 0.85) : 0.95
    property real dragFrom: fraction
    readonly property bool paid: controller ? controller.paid : false

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 760) : 760
    height: room * fraction
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    // The Y and N keys answer only the sheet the cashier sees.
    Binding {
        when: sheet.controller !== null
        target: sheet.controller
        property: "active"
        value: sheet.visible
    }

    background: Item {
        clip: true
        Rectangle {
            id: face
            width: parent.width
            height: parent.height + radius
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
            border.width: 1
            border.color: TavriloTheme.tokens.line
        }
        // The same fill, square, inside the border and below the rounded corners. The software
        // renderer takes a rounded rectangle for see-through, so without it every change on the
        // sheet (a key in the cash received) also repaints the till and the dimmer beneath it.
        Rectangle {
            x: 2
            y: face.radius + 1
            width: parent.width - 4
            height: parent.height - y
            color: face.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            objectName: "pay-grip"
            Layout.fillWidth: true
            implicitHeight: 20

            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: TavriloTheme.tokens.line
            }
            DragHandler {
                id: gripDrag
                target: null
                xAxis.enabled: false
                onActiveChanged: sheet.dragActive(active)
                onTranslationChanged: sheet.dragTo(active, translation.y)
            }
        }

        SheetHeader {
            Layout.fillWidth: true
            title: sheet.paid ? "Paid" : "Take payment"
            closeAction: () => sheet.close()

            DragHandler {
                target: null
                xAxis.enabled: false
                onActiveChanged: sheet.dragActive(active)
                onTranslationChanged: sheet.dragTo(active, translation.y)
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }

        PayBody {
            objectName: "pay-body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !sheet.paid
            controller: sheet.controller
        }

        PaidView {
            id: paidView
            objectName: "paid-view"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.paid
            controller: sheet.controller
            closeAction: () => sheet.close()
            printersAction: () => PrintersScreens.openPrinters(paidView)
        }

        // The Charge bar, while unpaid, with the failure of a quote or a charge just above the
        // button the cashier pressed, whatever the list's scroll and the window's height.
        Rectangle {
            Layout.fillWidth: true
            visible: !sheet.paid
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }
        InlineNotice {
            objectName: "pay.error"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 12
            visible: !sheet.paid && message !== ""
            tone: NoticeTone.Danger
            message: sheet.controller ? sheet.controller.error : ""
        }
        SetupSubmit {
            objectName: "pay.charge"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 12
            Layout.bottomMargin: 16
            visible: !sheet.paid
            label: sheet.controller ? sheet.controller.footLabel : "Pricing…"
            busyLabel: "Saving…"
            busy: sheet.controller ? sheet.controller.saving : false
            pressAction: sheet.controller && sheet.controller.chargeEnabled ? () => sheet.controller.charge() : null
        }
    }

    function dragActive(active) {
        if (active)
            dragFrom = fraction
        else if (fraction <= smallest + 0.001)
            close()
    }

    function dragTo(active, translationY) {
        if (!active || room <= 0) return
        fraction = Math.max(smallest, Math.min(largest, dragFrom - translationY / room))
    }
}
