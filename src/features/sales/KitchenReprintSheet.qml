import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Kitchen slips": a modal sheet at the foot of the window, as tall as its content and at most
// nearly all of the window, holding the order's kitchen tickets. Everything it shows comes from
// the list's controller.
Popup {
    id: sheet
    objectName: "kitchen-reprint-sheet"

    property KitchenTicketList controller: null
    // The order's number, or an open table's label, under the heading.
    property string subtitle

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, (parent ? parent.height : 0) * 0.95)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
        }
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, TavriloTheme.bottomSheet.topRadius)
            color: TavriloTheme.bottomSheet.background
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            title: "Kitchen slips"
            subtitle: sheet.subtitle
            closeAction: () => sheet.close()
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }

        Flickable {
            id: scroller
            objectName: "kitchen-reprint-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: list.implicitHeight + 40
            contentWidth: width
            contentHeight: list.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            KitchenTicketListView {
                id: list
                x: 20
                y: 20
                width: scroller.width - 40
                controller: sheet.controller
            }
        }
    }
}
