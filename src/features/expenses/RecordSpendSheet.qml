import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The record-expense sheet: a modal sheet at the foot of its parent (the window's content when
// `openRecordSpendSheet` shows it), at most as tall as the parent, that scrolls and moves up with
// the on-screen keyboard. `outcome` is what it closed with: true once the expense was sent or held,
// false for "Cancel", undefined when it was dismissed otherwise.
Popup {
    id: sheet
    objectName: "record-spend-sheet"

    property var outcome: undefined
    readonly property RecordSpendForm form: RecordSpendForm {
        objectName: "record-spend-form"
        onRecorded: {
            sheet.outcome = true
            sheet.close()
        }
    }

    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real room: parent ? parent.height - keyboardHeight : 0

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, room)
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    Component.onCompleted: form.start()

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
        }
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, TavriloTheme.bottomSheet.topRadius)
            color: TavriloTheme.bottomSheet.background
        }
    }

    contentItem: Flickable {
        id: scroller
        objectName: "record-spend-scroll"
        implicitHeight: column.implicitHeight + 48
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 16

            Column {
                width: column.width
                spacing: 4
                PlainText {
                    objectName: "record-spend-title"
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: TavriloTheme.titleLarge
                    text: "What was paid out"
                }
                PlainText {
                    objectName: "record-spend-drawer-line"
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: sheet.form.drawerLine
                }
            }

            Spinner {
                objectName: "record-spend-loading"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: sheet.form.loading
                running: visible
            }

            Column {
                objectName: "record-spend-fields"
                width: column.width
                spacing: 16
                visible: !sheet.form.loading

                SetupField {
                    width: parent.width
                    label: "Amount (" + sheet.form.symbol + ")"
                    plainLabel: true
                    boxHeight: 72
                    BareInput {
                        id: amountInput
                        objectName: "record-spend-amount"
                        hint: "0"
                        font: TavriloTheme.headlineSmall.font
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: AmountFilter {}
                        readOnly: sheet.form.saving
                        onTextChanged: sheet.form.amount = text
                    }
                }

                PlainText {
                    objectName: "record-spend-no-heads"
                    width: parent.width
                    visible: sheet.form.heads.length === 0
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: "This company has no expense heads yet. They are written in the admin panel under Setup > Expense categories."
                }
                Column {
                    width: parent.width
                    spacing: 8
                    visible: sheet.form.heads.length > 0
                    PlainText {
                        style: TavriloTheme.labelLarge
                        color: TavriloTheme.tokens.inkMuted
                        text: "What for"
                    }
                    WrapRow {
                        maxWidth: parent.width
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: sheet.form.heads
                            ChoiceChip {
                                required property var modelData
                                objectName: "record-spend-head-" + modelData.id
                                text: modelData.name
                                selected: modelData.selected
                                tapAction: () => sheet.form.chooseHead(modelData.id)
                            }
                        }
                    }
                }

                PlainText {
                    objectName: "record-spend-pile-line"
                    width: parent.width
                    visible: sheet.form.pileLine !== ""
                    style: TavriloTheme.bodyMedium
                    text: sheet.form.pileLine
                }
                WrapRow {
                    maxWidth: parent.width
                    width: parent.width
                    spacing: 8
                    visible: sheet.form.piles.length > 0
                    Repeater {
                        model: sheet.form.piles
                        ChoiceChip {
                            required property var modelData
                            objectName: "record-spend-pile-" + modelData.value
                            text: modelData.label
                            selected: modelData.selected
                            tapAction: () => sheet.form.choosePile(modelData.value)
                        }
                    }
                }

                SetupField {
                    width: parent.width
                    label: "Who it went to"
                    plainLabel: true
                    BareInput {
                        objectName: "record-spend-payee"
                        hint: "Chai wala, sabzi wala, rickshaw"
                        readOnly: sheet.form.saving
                        onTextChanged: sheet.form.payee = text
                    }
                }
                SetupField {
                    width: parent.width
                    label: "Bill or slip number"
                    plainLabel: true
                    BareInput {
                        objectName: "record-spend-reference"
                        hint: "Optional"
                        readOnly: sheet.form.saving
                        onTextChanged: sheet.form.reference = text
                    }
                }
                SetupField {
                    width: parent.width
                    label: "Note"
                    plainLabel: true
                    BareInput {
                        objectName: "record-spend-note"
                        hint: "Optional"
                        readOnly: sheet.form.saving
                        onTextChanged: sheet.form.note = text
                    }
                }
            }

            InlineNotice {
                objectName: "record-spend-error"
                width: column.width
                visible: sheet.form.error !== ""
                tone: NoticeTone.Danger
                message: sheet.form.error
            }

            SetupSubmit {
                id: saveButton
                objectName: "record-spend-save"
                width: column.width
                label: "Record it"
                busyLabel: "Recording…"
                busy: sheet.form.saving
                pressAction: sheet.form.loading ? null : () => sheet.form.record(saveButton)
            }
            TextAction {
                objectName: "record-spend-cancel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Cancel"
                enabled: !sheet.form.saving
                onClicked: {
                    sheet.outcome = false
                    sheet.close()
                }
            }
        }
    }

    // The amount takes the focus as soon as the fields show.
    readonly property bool fieldsShown: opened && !form.loading
    onFieldsShownChanged: if (fieldsShown) amountInput.forceActiveFocus()
}
