import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Take items back": each returnable line with its minus and plus keys and, while some of it comes
// back, its condition chips; the reason; the cash to give back; what "Take back" waits for; "Keep
// it" and "Take back". The lines scroll when the window is short; the reason, the cash and the
// buttons stay in view under them. The controller keeps the choice and works out the cash; this
// view shows it and reports the taps.
Popup {
    id: dialog
    objectName: "return-dialog"

    property ReturnDialogController controller: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        objectName: "return-dialog-card"
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "Take items back"
        }

        Flickable {
            id: scroller
            objectName: "return-lines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.preferredHeight: body.implicitHeight
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: scroller.width
                spacing: 0

                PlainText {
                    Layout.fillWidth: true
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    wrapMode: Text.Wrap
                    text: "The money goes back in cash from this till, at what the customer paid for each item."
                }

                Repeater {
                    model: dialog.controller ? dialog.controller.lines : null

                    ColumnLayout {
                        id: line
                        required property int index
                        required property string name
                        required property string detail
                        required property string quantityText
                        required property bool canLess
                        required property bool canMore
                        required property string condition

                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                PlainText {
                                    Layout.fillWidth: true
                                    style: TavriloTheme.titleSmall
                                    wrapMode: Text.Wrap
                                    text: line.name
                                }
                                PlainText {
                                    objectName: "return-detail-" + line.index
                                    Layout.fillWidth: true
                                    style: TavriloTheme.bodySmall
                                    color: TavriloTheme.tokens.inkMuted
                                    wrapMode: Text.Wrap
                                    text: line.detail
                                }
                            }
                            StepButton {
                                objectName: "return-less-" + line.index
                                iconName: "remove"
                                enabled: line.canLess
                                opacity: enabled ? 1 : 0.38
                                tapAction: () => dialog.controller.less(line.index)
                            }
                            PlainText {
                                objectName: "return-quantity-" + line.index
                                Layout.minimumWidth: 36
                                horizontalAlignment: Text.AlignHCenter
                                style: TavriloTheme.figuresStyle
                                text: line.quantityText
                            }
                            StepButton {
                                objectName: "return-more-" + line.index
                                iconName: "add"
                                enabled: line.canMore
                                opacity: enabled ? 1 : 0.38
                                tapAction: () => dialog.controller.more(line.index)
                            }
                        }

                        // The chips keep their room while hidden, so the first plus does not move
                        // the lines below it or the dialog under the cashier's finger.
                        Flow {
                            Layout.fillWidth: true
                            opacity: line.canLess ? 1 : 0
                            enabled: line.canLess
                            spacing: 8

                            Repeater {
                                model: dialog.controller ? dialog.controller.conditions : []

                                ChoiceChip {
                                    required property var modelData
                                    objectName: "return-condition-" + line.index + "-" + modelData.word
                                    text: modelData.label
                                    selected: line.condition === modelData.word
                                    tapAction: () => dialog.controller.setCondition(line.index, modelData.word)
                                }
                            }
                        }
                    }
                }

            }
        }

        // Under the lines rather than after them, so a long sale cannot scroll it out of sight.
        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 16
            label: "Reason"

            BareInput {
                id: reason
                objectName: "return-reason"
                hint: "Rung twice"
                inputMethodHints: Qt.ImhNoPredictiveText
                text: dialog.controller ? dialog.controller.reason : ""
                onTextEdited: if (dialog.controller) dialog.controller.edit(text)
            }
        }

        PlainText {
            objectName: "return-refund"
            Layout.fillWidth: true
            Layout.topMargin: 16
            style: TavriloTheme.titleSmall
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.refundText : ""
        }

        // Why "Take back" cannot be tapped yet.
        PlainText {
            objectName: "return-waiting"
            Layout.fillWidth: true
            Layout.topMargin: 4
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.waitingFor : ""
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 12

            DialogButton {
                objectName: "return-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Keep it"
                onClicked: if (dialog.controller) dialog.controller.cancel()
            }
            DialogButton {
                objectName: "confirm-return"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                enabled: dialog.controller !== null && dialog.controller.canConfirm
                text: "Take back"
                onClicked: dialog.controller.confirm()
            }
        }
    }
}
