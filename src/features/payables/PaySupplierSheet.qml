import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The pay-supplier sheet: a modal sheet at the foot of its parent (the window's content when
// `openSupplierPaySheet` shows it), as tall as it needs up to 92 % of the room above the on-screen
// keyboard. It closes once the payment is recorded or on "Cancel"; the cross, Escape or a tap
// outside dismiss it with what was typed. A payment recorded with something of it not kept on the
// till stays shown with why, and "Close" ends it.
Popup {
    id: sheet
    objectName: "pay-supplier-sheet"

    // `openSupplierPaySheet` gives the sheet its form; without one it shows nothing.
    property PaySupplierSheetForm form: null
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

    Component.onCompleted: if (form) form.start()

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
            implicitHeight: header.implicitHeight + 1 + body.contentHeight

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
                objectName: "pay-supplier-body"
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
                        objectName: "pay-supplier-balance"
                        width: column.width
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodyMedium
                        color: TavriloTheme.tokens.inkMuted
                        text: sheet.form.balanceLine
                    }

                    Spinner {
                        objectName: "pay-supplier-loading"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: sheet.form.loading
                        size: 28
                    }

                    Column {
                        width: column.width
                        visible: !sheet.form.loading
                        spacing: 16

                        SetupField {
                            width: column.width
                            label: "Amount handed over"
                            plainLabel: true
                            boxHeight: 72

                            BareInput {
                                objectName: "pay-supplier-amount"
                                readOnly: sheet.form.locked
                                hint: "0"
                                font.family: TavriloTheme.figuresStyle.font.family
                                font.pixelSize: TavriloTheme.headlineSmall.font.pixelSize
                                font.bold: true
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: AmountFilter {}
                                focus: true
                                onTextChanged: sheet.form.setAmount(text)
                                // A payment whose outcome is unknown shows as it was sent.
                                Binding on text {
                                    value: sheet.form.amount
                                    when: sheet.form.locked
                                    restoreMode: Binding.RestoreNone
                                }
                            }
                        }

                        PlainText {
                            objectName: "pay-supplier-one-pile"
                            width: column.width
                            visible: text !== ""
                            style: TavriloTheme.bodyMedium
                            text: sheet.form.onePileText
                        }
                        WrapRow {
                            objectName: "pay-supplier-piles"
                            width: column.width
                            maxWidth: column.width
                            spacing: 8
                            visible: sheet.form.piles.length > 0

                            Repeater {
                                model: sheet.form.piles
                                delegate: ChoiceChip {
                                    required property var modelData
                                    objectName: "pay-supplier-pile-" + modelData.value
                                    text: modelData.label
                                    selected: modelData.selected
                                    tapAction: () => sheet.form.choosePile(modelData.value)
                                }
                            }
                        }

                        PlainText {
                            objectName: "pay-supplier-nothing-open"
                            width: column.width
                            visible: sheet.form.bills.length === 0
                            style: TavriloTheme.bodyMedium
                            color: TavriloTheme.tokens.inkMuted
                            text: "Nothing is open on this account."
                        }
                        Column {
                            width: column.width
                            visible: sheet.form.bills.length > 0
                            spacing: 8

                            PlainText {
                                style: TavriloTheme.labelLarge
                                text: "Against"
                            }
                            SupplierBillOption {
                                objectName: "pay-supplier-account"
                                width: column.width
                                text: "The account"
                                caption: "Oldest bill first"
                                selected: sheet.form.accountChosen
                                onClicked: sheet.form.chooseBill("")
                            }
                            Repeater {
                                model: sheet.form.bills
                                delegate: SupplierBillOption {
                                    required property var modelData
                                    required property int index
                                    objectName: "pay-supplier-bill-" + index
                                    width: column.width
                                    text: modelData.label
                                    caption: modelData.caption
                                    pastDue: modelData.pastDue
                                    selected: modelData.selected
                                    onClicked: sheet.form.chooseBill(modelData.ref)
                                }
                            }
                        }

                        SetupField {
                            width: column.width
                            label: "Their reference"
                            plainLabel: true

                            BareInput {
                                objectName: "pay-supplier-reference"
                                hint: "Cheque or slip number"
                                readOnly: sheet.form.locked
                                onTextChanged: sheet.form.setReference(text)
                                Binding on text {
                                    value: sheet.form.reference
                                    when: sheet.form.locked
                                    restoreMode: Binding.RestoreNone
                                }
                            }
                        }
                    }

                    InlineNotice {
                        objectName: "pay-supplier-error"
                        width: column.width
                        visible: sheet.form.error !== ""
                        tone: NoticeTone.Danger
                        message: sheet.form.error
                    }

                    // A payment recorded with its cash not kept in this till's drawer figures.
                    InlineNotice {
                        objectName: "pay-supplier-recorded"
                        width: column.width
                        visible: sheet.form.recordedNote !== ""
                        tone: NoticeTone.Warning
                        message: sheet.form.recordedNote
                    }

                    SetupSubmit {
                        objectName: "pay-supplier-pay"
                        visible: sheet.form.recordedNote === ""
                        width: column.width
                        implicitHeight: 48
                        label: "Record the payment"
                        busyLabel: "Recording…"
                        busy: sheet.form.paying
                        pressAction: sheet.form.loading ? null : () => sheet.form.pay()
                    }
                    TextAction {
                        objectName: "pay-supplier-cancel"
                        anchors.horizontalCenter: parent.horizontalCenter
                        implicitHeight: 48
                        enabled: !sheet.form.paying
                        text: sheet.form.recordedNote === "" ? "Cancel" : "Close"
                        onClicked: sheet.form.cancel()
                    }
                }
            }
        }
    }
}
