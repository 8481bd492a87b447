import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The price dialog: a line's price per unit typed in place of the shelf's, or the shelf's again.
// The controller filters the figures and changes the cart; this view shows its state and reports
// what the cashier does.
Popup {
    id: dialog
    objectName: "price-dialog"

    property PriceDialogController controller: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        objectName: "price-dialog-card"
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
            text: "Set a price"
        }

        PlainText {
            objectName: "price-caption"
            Layout.fillWidth: true
            Layout.topMargin: 6
            style: TavriloTheme.bodyMedium
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.caption : ""
        }

        PlainText {
            objectName: "price-shelf"
            Layout.fillWidth: true
            Layout.topMargin: 4
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.shelfText : ""
        }

        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 20
            label: "Price each"
            prefix: Component {
                PlainText {
                    style: TavriloTheme.figuresStyle
                    size: 18
                    color: TavriloTheme.tokens.inkMuted
                    text: dialog.controller ? dialog.controller.symbol : ""
                }
            }

            BareInput {
                id: field
                objectName: "price-field"
                inputMethodHints: Qt.ImhFormattedNumbersOnly | Qt.ImhNoPredictiveText
                font: Qt.font({ family: TavriloTheme.figuresStyle.font.family, pixelSize: 18,
                                weight: Font.DemiBold })
                text: dialog.controller ? dialog.controller.text : ""

                onTextEdited: if (dialog.controller) dialog.controller.edit(text)
                onAccepted: if (dialog.controller) dialog.controller.apply()
            }
        }

        Connections {
            target: dialog.controller
            // The field shows what the controller kept: digits and points only.
            function onStateChanged() {
                if (field.text !== dialog.controller.text) field.text = dialog.controller.text
            }
        }

        PlainText {
            objectName: "price-options-note"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: dialog.controller !== null && dialog.controller.chargesOptions
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "Options on this line are still charged on top."
        }

        InlineNotice {
            objectName: "price-refusal"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: dialog.controller !== null && dialog.controller.refusal !== ""
            tone: NoticeTone.Warning
            message: dialog.controller ? dialog.controller.refusal : ""
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "price-shelf-price"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                visible: dialog.controller !== null && dialog.controller.overridden
                text: "Use the shelf price"
                onClicked: dialog.controller.useShelfPrice()
            }
            DialogButton {
                objectName: "price-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                onClicked: if (dialog.controller) dialog.controller.cancel()
            }
            DialogButton {
                objectName: "price-set"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                text: "Set"
                onClicked: dialog.controller.apply()
            }
        }
    }
}
