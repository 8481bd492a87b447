import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The note dialog, 420 wide: a line's note for the kitchen and, on a line of several units without
// a note, whether it is for all of them or just one. The controller keeps the text and changes the
// cart; this view shows its state and reports what the cashier does.
Popup {
    id: dialog
    objectName: "note-dialog"

    property NoteDialogController controller: null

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
        objectName: "note-dialog-card"
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    onOpened: field.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            text: "Note for the kitchen"
        }

        PlainText {
            objectName: "note-caption"
            Layout.fillWidth: true
            Layout.topMargin: 6
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.caption : ""
        }

        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 20
            label: "Note"

            BareInput {
                id: field
                objectName: "note-field"
                hint: "No onions, extra spicy…"
                inputMethodHints: Qt.ImhNoPredictiveText
                text: dialog.controller ? dialog.controller.text : ""

                onTextEdited: if (dialog.controller) dialog.controller.edit(text)
                onAccepted: if (dialog.controller) dialog.controller.apply()
            }
        }

        Connections {
            target: dialog.controller
            // The field shows what the controller kept: at most 120 characters.
            function onStateChanged() {
                if (field.text !== dialog.controller.text) field.text = dialog.controller.text
            }
        }

        PlainText {
            objectName: "note-counter"
            Layout.fillWidth: true
            Layout.topMargin: 6
            horizontalAlignment: Text.AlignRight
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkFaint
            text: dialog.controller ? dialog.controller.counter : ""
        }

        PlainText {
            objectName: "note-question"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: dialog.controller !== null && dialog.controller.asksWhich
            style: TavriloTheme.titleSmall
            text: dialog.controller ? dialog.controller.question : ""
        }

        Segmented {
            objectName: "note-which"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: dialog.controller !== null && dialog.controller.asksWhich
            options: dialog.controller ? [{ label: dialog.controller.allLabel, value: false },
                                          { label: "Just one", value: true }] : []
            selected: dialog.controller ? dialog.controller.justOne : false
            // The keyboard stays in the field, so Enter still saves.
            changeAction: (value) => {
                dialog.controller.chooseJustOne(value)
                field.forceActiveFocus()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: "note-remove"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                visible: dialog.controller !== null && dialog.controller.hasNote
                text: "Remove note"
                onClicked: dialog.controller.removeNote()
            }
            DialogButton {
                objectName: "note-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                onClicked: if (dialog.controller) dialog.controller.cancel()
            }
            DialogButton {
                objectName: "note-save"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                text: "Save"
                onClicked: dialog.controller.apply()
            }
        }
    }
}
