import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Reset this till to new?": only "Reset" goes on; "Keep it" and every other way of closing keep
// the till as it is.
Popup {
    id: dialog
    objectName: "reset-confirm"

    property ResetDialogController controller: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }
    background: Rectangle {
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "Reset this till to new?"
        }
        PlainText {
            objectName: "reset-confirm-text"
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "Everything on this device is deleted: its pairing, the menu it keeps, its printers, past drawers and who may sign in. It then pairs again with the branch code, and the owner approves it as a new till.\n\nNothing on the server is lost — every sale this till sent stays where it is."
        }
        PlainText {
            objectName: "reset-confirm-open-orders"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: text !== ""
            style: TavriloTheme.bodyMedium
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.text : ""
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "reset-till-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Keep it"
                onClicked: dialog.controller.cancel()
            }
            DialogButton {
                id: confirm
                objectName: "reset-till-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Reset"
                contentItem: PlainText {
                    style: TavriloTheme.filledButton.textStyle
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: TavriloTheme.tokens.onDanger
                    text: confirm.text
                }
                background: Rectangle {
                    radius: TavriloTheme.filledButton.radius
                    color: TavriloTheme.tokens.danger
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: TavriloTheme.tokens.onDanger
                        opacity: confirm.pressed ? 0.12 : (confirm.hovered ? 0.06 : 0)
                    }
                }
                onClicked: dialog.controller.confirm()
            }
        }
    }
}
