import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Opening amount": what the drawer really started with and why it changes. Save follows every
// edit and hands the amount and the reason back; Cancel, Escape and a tap outside give nothing.
Popup {
    id: dialog
    objectName: "opening-float-dialog"

    property CloseShiftForm form: null
    property string startText

    signal saved(string amount, string reason)

    readonly property bool savable: form ? form.floatSavable(amountField.text, reasonField.text) : false

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    onOpened: {
        amountField.text = dialog.startText
        reasonField.text = ""
        amountField.forceActiveFocus()
    }

    function save() {
        if (!dialog.savable) return
        const amount = amountField.text
        const reason = reasonField.text
        dialog.close()
        dialog.saved(amount, reason)
    }

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            text: "Opening amount"
        }

        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 20
            label: "The drawer really started with"
            prefix: Component {
                PlainText {
                    color: TavriloTheme.tokens.inkMuted
                    text: "Rs "
                }
            }

            BareInput {
                id: amountField
                objectName: "opening-float-amount"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: AmountFilter {}
                onAccepted: dialog.save()
            }
        }

        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 16
            label: "Why"

            BareInput {
                id: reasonField
                objectName: "opening-float-reason"
                hint: "Typed 1,000 for 700"
                maximumLength: 200
                onAccepted: dialog.save()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "opening-float-cancel"
                Layout.fillWidth: true
                text: "Cancel"
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "opening-float-save"
                Layout.fillWidth: true
                filled: true
                enabled: dialog.savable
                text: "Save"
                onClicked: dialog.save()
            }
        }
    }
}
