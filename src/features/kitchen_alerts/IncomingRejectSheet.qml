import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Reject <reference>?": the reason the call-centre agent reads out to the customer. "Reject
// order" (and Enter) answers the trimmed reason only while it is not empty; "Cancel", Escape or a
// tap beside the sheet answer nothing. Each opening starts with an empty field.
Popup {
    id: sheet
    objectName: "incoming-reject"

    property string reference
    // Called with the trimmed reason.
    property var rejectAction: null

    readonly property string reason: field.text.trim()

    function ask(reference, action) {
        sheet.reference = reference
        sheet.rejectAction = action
        field.text = ""
        sheet.open()
    }
    function answer() {
        if (sheet.reason === "") return
        const reject = sheet.rejectAction
        const reason = sheet.reason
        sheet.close()
        if (reject) reject(reason)
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(560, parent ? parent.width : 560)
    x: parent ? (parent.width - width) / 2 : 0
    // A bottom sheet as tall as it needs, lifted over the on-screen keyboard when one shows.
    y: parent ? parent.height - height - (Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0) : 0
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }
    background: Rectangle {
        color: TavriloTheme.bottomSheet.background
        radius: TavriloTheme.bottomSheet.topRadius
        // Square along the bottom edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    onOpened: field.forceActiveFocus()
    onClosed: sheet.rejectAction = null

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            objectName: "incoming-reject-title"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "Reject " + sheet.reference + "?"
        }
        PlainText {
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "The agent reads this out to the customer, so say what actually happened. Nothing leaves the shelf or the till — a confirmed order never took any."
        }
        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 20
            label: "Why"

            BareInput {
                id: field
                objectName: "incoming-reject-reason"
                hint: "Out of dough tonight"
                EnterKey.type: Qt.EnterKeyDone
                onAccepted: sheet.answer()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "incoming-reject-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                onClicked: sheet.close()
            }
            AbstractButton {
                id: confirm
                objectName: "incoming-reject-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 56
                enabled: sheet.reason !== ""
                hoverEnabled: true
                text: "Reject order"
                onClicked: sheet.answer()

                background: Rectangle {
                    radius: TavriloTheme.filledButton.radius
                    color: TavriloTheme.tokens.danger
                    opacity: confirm.enabled ? (confirm.pressed ? 0.85 : 1) : 0.38
                }
                contentItem: PlainText {
                    style: TavriloTheme.filledButton.textStyle
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                    text: confirm.text
                }
            }
        }
    }
}
