import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The quantity dialog, 280 wide: a typed whole number for a cart line. The controller keeps the
// digits and gives the answer; this view shows its state and reports what the cashier does.
Popup {
    id: dialog
    objectName: "quantity-dialog"

    property QuantityDialogController controller: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: 280
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        objectName: "quantity-dialog-card"
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    onOpened: {
        field.forceActiveFocus()
        field.selectAll()
    }

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            text: "Quantity"
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 20
            implicitHeight: 60
            radius: TavriloTheme.input.border.radius
            color: TavriloTheme.input.fill
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

            BareInput {
                id: field
                objectName: "quantity-field"
                anchors.fill: parent
                anchors.margins: 8
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                font: Qt.font({ family: TavriloTheme.figuresStyle.font.family, pixelSize: 22,
                                weight: Font.Bold })
                text: dialog.controller ? dialog.controller.text : ""

                onTextEdited: if (dialog.controller) dialog.controller.edit(text)
                onAccepted: if (dialog.controller) dialog.controller.apply()
            }
        }

        Connections {
            target: dialog.controller
            // The field shows what the controller kept: digits only, at most four.
            function onStateChanged() {
                if (field.text !== dialog.controller.text) field.text = dialog.controller.text
            }
        }

        PlainText {
            objectName: "quantity-zero-hint"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: dialog.controller !== null && dialog.controller.removes
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "0 takes this line off the bill"
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 12

            DialogButton {
                objectName: "quantity-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                onClicked: if (dialog.controller) dialog.controller.cancel()
            }
            DialogButton {
                objectName: "quantity-save"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                enabled: dialog.controller !== null && dialog.controller.hasValue
                text: "Save"
                onClicked: dialog.controller.apply()
            }
        }
    }
}
