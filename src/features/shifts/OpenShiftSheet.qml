import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The open-drawer sheet over the selling screen: a modal sheet at the foot of its parent (the
// window's content when `openOpenShiftSheet` shows it), as tall as its form and at most as tall as
// the parent, that moves up with the on-screen keyboard. A drawer opened or carried on with closes
// it, and so do the cross and Escape.
Popup {
    id: sheet
    objectName: "open-shift-sheet"

    property string cashierName

    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real room: parent ? parent.height - keyboardHeight : 0

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, room)
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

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

    contentItem: Flickable {
        id: scroller
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            SheetHeader {
                Layout.fillWidth: true
                title: formView.form.sheetTitle
                closeAction: () => sheet.close()
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: TavriloTheme.divider.thickness
                color: TavriloTheme.divider.color
            }
            OpenShiftFormView {
                id: formView
                Layout.fillWidth: true
                Layout.margins: 24
                cashierName: sheet.cashierName
                onOpened: sheet.close()
            }
        }
    }
}
