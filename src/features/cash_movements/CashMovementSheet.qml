import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The sheet that records a cash in or out, or changes one: a modal sheet at the foot of its parent
// (the window's content when `openCashMovementSheet` shows it), as tall as it needs up to 92 % of
// the room above the on-screen keyboard. It closes itself once the form has saved; the cross,
// Escape or a tap outside dismiss it with what was typed.
Popup {
    id: sheet
    objectName: "cash-movement-sheet"

    // `openCashMovementSheet` gives the sheet its form; without one it shows nothing.
    property CashMovementSheetForm form: null
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real room: parent ? parent.height - keyboardHeight : 0

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, room * 0.92)
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    Connections {
        target: sheet.form
        function onFinished() { sheet.close() }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, TavriloTheme.bottomSheet.topRadius)
            color: TavriloTheme.bottomSheet.background
        }
    }

    contentItem: Loader {
        active: sheet.form !== null
        sourceComponent: ColumnLayout {
            spacing: 0
            implicitHeight: header.implicitHeight + 1 + body.contentHeight + footer.implicitHeight

            SheetHeader {
                id: header
                Layout.fillWidth: true
                title: sheet.form.title
                closeAction: () => sheet.close()
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: TavriloTheme.divider.thickness
                color: TavriloTheme.divider.color
            }

            Flickable {
                id: body
                objectName: "cash-sheet-body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: contentHeight
                contentWidth: width
                contentHeight: column.implicitHeight + 40
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: column
                    x: 24
                    y: 20
                    width: body.width - 48
                    spacing: 16

                    PlainText {
                        objectName: "cash-sheet-subtitle"
                        width: column.width
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodyMedium
                        color: TavriloTheme.tokens.inkMuted
                        text: sheet.form.subtitle
                    }

                    Segmented {
                        objectName: "cash-direction"
                        width: column.width
                        visible: sheet.form.changing
                        options: [{ label: "Cash in", value: true }, { label: "Cash out", value: false }]
                        selected: sheet.form.cashIn
                        changeAction: value => sheet.form.setCashIn(value)
                    }

                    SetupField {
                        width: column.width
                        label: "Amount"
                        plainLabel: true
                        boxHeight: 72
                        prefix: Component {
                            PlainText {
                                style: TavriloTheme.headlineSmall
                                color: TavriloTheme.tokens.inkMuted
                                text: sheet.form.currencySymbol
                            }
                        }

                        BareInput {
                            objectName: "cash-amount"
                            hint: "0.00"
                            text: sheet.form.startAmount
                            font.family: TavriloTheme.figuresStyle.font.family
                            font.pixelSize: TavriloTheme.headlineSmall.font.pixelSize
                            font.bold: true
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            validator: AmountFilter {}
                            focus: !sheet.form.changing
                            onTextChanged: sheet.form.setAmount(text)
                        }
                    }

                    Column {
                        width: column.width
                        spacing: 10

                        PlainText {
                            style: TavriloTheme.labelLarge
                            text: "Why"
                        }
                        WrapRow {
                            objectName: "cash-reasons"
                            width: column.width
                            maxWidth: column.width
                            spacing: 8
                            visible: sheet.form.reasons.length > 0

                            Repeater {
                                model: sheet.form.reasons
                                delegate: ChoiceChip {
                                    required property var modelData
                                    required property int index
                                    objectName: "cash-reason-" + index
                                    text: modelData.name
                                    selected: modelData.selected
                                    tapAction: () => sheet.form.chooseReason(modelData.id)
                                }
                            }
                        }
                        PlainText {
                            objectName: "cash-no-reason"
                            width: column.width
                            visible: sheet.form.reasons.length === 0
                            wrapMode: Text.Wrap
                            style: TavriloTheme.bodyMedium
                            color: TavriloTheme.tokens.inkMuted
                            text: "There is no reason for this way round yet. The owner adds them under Accounts, under Cash in/out reasons; refresh the menu afterwards."
                        }
                    }

                    SetupField {
                        width: column.width
                        label: "Note (optional)"
                        plainLabel: true

                        BareInput {
                            objectName: "cash-note"
                            hint: "Anything worth knowing later"
                            text: sheet.form.startNote
                            maximumLength: 255
                            onTextChanged: sheet.form.setNote(text)
                        }
                    }

                    SetupField {
                        width: column.width
                        visible: sheet.form.changing
                        label: "Why it is being changed"
                        plainLabel: true

                        BareInput {
                            objectName: "cash-why"
                            maximumLength: 200
                            onTextChanged: sheet.form.setWhy(text)
                        }
                    }

                    InlineNotice {
                        objectName: "cash-sheet-error"
                        width: column.width
                        visible: sheet.form.error !== ""
                        tone: NoticeTone.Danger
                        message: sheet.form.error
                    }
                }
            }

            Item {
                id: footer
                Layout.fillWidth: true
                implicitHeight: 80

                SetupSubmit {
                    objectName: "cash-save"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 16
                    implicitHeight: 48
                    label: sheet.form.saveLabel
                    busy: sheet.form.saving
                    pressAction: sheet.form.ready ? () => sheet.form.save(sheet.parent) : null
                }
            }
        }
    }
}
