import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Void <number>?": "Void it" runs `voidAction` with the expense's id and the trimmed reason, and is
// enabled only once a reason is typed; "Keep it" and every other way of closing leave the expense as
// it is. The id is taken when the bin is tapped: the list may be read again while the dialog is open.
Popup {
    id: dialog
    objectName: "spend-void-dialog"

    property string expenseId
    property string number
    property var voidAction: null

    readonly property string reason: why.text.trim()

    function ask(id, number) {
        dialog.expenseId = id
        dialog.number = number
        why.text = ""
        dialog.open()
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    padding: 24

    onOpened: why.forceActiveFocus()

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
            objectName: "spend-void-title"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "Void " + dialog.number + "?"
        }
        PlainText {
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "It stays on the list as history and stops counting against the drawer."
        }
        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 16
            label: "Why"
            plainLabel: true
            BareInput {
                id: why
                objectName: "spend-void-why"
                onAccepted: if (dialog.reason !== "") confirm.clicked()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "spend-void-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Keep it"
                onClicked: dialog.close()
            }
            DialogButton {
                id: confirm
                objectName: "spend-void-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                enabled: dialog.reason !== ""
                text: "Void it"
                onClicked: {
                    const act = dialog.voidAction
                    const id = dialog.expenseId
                    const reason = dialog.reason
                    dialog.close()
                    if (act && reason !== "") act(id, reason)
                }
            }
        }
    }
}
