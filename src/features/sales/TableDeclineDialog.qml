import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Decline <table>?": the reason a service order is closed off. "Decline order" (and Enter) answers
// the trimmed reason only while it is not empty; "Keep it", Escape or a tap outside answer nothing.
// Each opening starts with an empty field.
Popup {
    id: dialog
    objectName: "table-decline"

    property string label
    // Called with the trimmed reason.
    property var declineAction: null

    readonly property string reason: field.text.trim()

    function ask(label, action) {
        dialog.label = label
        dialog.declineAction = action
        field.text = ""
        dialog.open()
    }
    function answer() {
        if (dialog.reason === "") return
        const decline = dialog.declineAction
        const reason = dialog.reason
        dialog.close()
        if (decline) decline(reason)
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

    onOpened: field.forceActiveFocus()
    onClosed: dialog.declineAction = null

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            objectName: "table-decline-heading"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "Decline " + dialog.label + "?"
        }
        PlainText {
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "The order is closed off and its table is free again. It never took a number and never took any money, so nothing leaves the shelf or the till."
        }
        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 20
            label: "Reason"

            BareInput {
                id: field
                objectName: "table-decline-reason"
                // Sentence capitals are the input method's own default.
                hint: "Why is this order being dropped?"
                onAccepted: dialog.answer()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "table-decline-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Keep it"
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "table-decline-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                enabled: dialog.reason !== ""
                text: "Decline order"
                onClicked: dialog.answer()
            }
        }
    }
}
