import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Change how this sale was paid?": the methods the sale may move to as choice chips, the reason,
// "Keep it" and "Change". The controller keeps the choice; this view shows it and reports the taps.
Popup {
    id: dialog
    objectName: "payment-change-dialog"

    property PaymentChangeDialogController controller: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        objectName: "payment-change-dialog-card"
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "Change how this sale was paid?"
        }
        PlainText {
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "The tax follows the method, so the sale is charged again at the new rate. What was taken goes back, and the new total is taken the new way."
        }

        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 8

            Repeater {
                model: dialog.controller ? dialog.controller.options : []

                ChoiceChip {
                    required property int index
                    required property var modelData
                    objectName: "payment-method-" + index
                    text: modelData.label
                    selected: modelData.selected
                    tapAction: () => dialog.controller.select(index)
                }
            }
        }

        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 20
            label: "Reason"

            BareInput {
                objectName: "payment-method-reason"
                hint: "The customer paid by card after all"
                inputMethodHints: Qt.ImhNoPredictiveText
                text: dialog.controller ? dialog.controller.reason : ""
                onTextEdited: if (dialog.controller) dialog.controller.edit(text)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "payment-method-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Keep it"
                onClicked: if (dialog.controller) dialog.controller.cancel()
            }
            DialogButton {
                objectName: "confirm-payment-method"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                enabled: dialog.controller !== null && dialog.controller.canConfirm
                text: "Change"
                onClicked: dialog.controller.confirm()
            }
        }
    }
}
