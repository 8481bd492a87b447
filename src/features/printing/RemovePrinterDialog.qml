import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Remove <name>?": only "Remove" runs `removeAction` with the printer's id; "Keep" and every
// other way of closing keep the printer.
Popup {
    id: dialog
    objectName: "remove-printer"

    property string printerId
    property string printerName
    property var removeAction: null

    function ask(id, name) {
        dialog.printerId = id
        dialog.printerName = name
        dialog.open()
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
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
            objectName: "remove-printer-title"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "Remove " + dialog.printerName + "?"
        }
        PlainText {
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "This till will stop printing on it. Nothing else changes."
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "remove-printer-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Keep"
                onClicked: dialog.close()
            }
            DialogButton {
                id: confirm
                objectName: "remove-printer-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Remove"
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
                onClicked: {
                    const remove = dialog.removeAction
                    const id = dialog.printerId
                    dialog.close()
                    if (remove) remove(id)
                }
            }
        }
    }
}
