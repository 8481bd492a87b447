import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "<name>'s cash": the cashier counts a rider's cash in. The count starts at the last count on a
// recount, else at the cash due; the over/short follows every change. "Settle" hands the count and
// the notes back; Close, Escape or a tap outside settle nothing.
Popup {
    id: sheet
    objectName: "settle-sheet"

    signal settled(string riderId, real counted, string notes)

    property string riderId

    // Opens for one row of the riders' cash.
    function ask(row) {
        sheet.riderId = row.riderId
        form.riderName = row.name
        form.delivered = row.delivered
        form.cash = row.cash
        form.card = row.card
        form.declared = row.declared
        form.counted = form.prefill
        countedField.text = form.prefill
        notesField.text = ""
        sheet.open()
    }

    function settle() {
        if (!form.canSettle) return
        const counted = form.countedValue
        const notes = notesField.text
        sheet.close()
        sheet.settled(sheet.riderId, counted, notes)
    }

    SettleForm { id: form }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 560) : 560
    // Above the on-screen keyboard, and never above 90% of the screen.
    readonly property real room: (parent ? parent.height : 600)
                                 - (Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0)
    height: Math.min(implicitHeight, room * 0.9)
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    onOpened: countedField.forceActiveFocus()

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

    contentItem: Flickable {
        id: scroller
        implicitHeight: body.implicitHeight
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: body
            width: scroller.width
            spacing: 0

            SheetHeader {
                Layout.fillWidth: true
                title: form.title
                closeAction: () => sheet.close()
            }

            Rectangle {
                objectName: "settle-due"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: dueRow.implicitHeight + 28
                radius: 12
                color: TavriloTheme.tokens.surfaceAlt
                RowLayout {
                    id: dueRow
                    anchors.fill: parent
                    anchors.margins: 14
                    PlainText {
                        objectName: "settle-due-caption"
                        Layout.fillWidth: true
                        style: TavriloTheme.bodyMedium
                        text: form.dueCaption
                    }
                    PlainText {
                        objectName: "settle-due-amount"
                        style: TavriloTheme.figuresStyle
                        size: 16
                        weight: Font.Bold
                        text: form.dueText
                    }
                }
            }

            PlainText {
                objectName: "settle-card-note"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 10
                visible: form.cardNote !== ""
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                wrapMode: Text.Wrap
                text: form.cardNote
            }

            SetupField {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 16
                label: "Counted from their hand"
                prefix: Component {
                    PlainText {
                        color: TavriloTheme.tokens.inkMuted
                        text: "Rs "
                    }
                }
                BareInput {
                    id: countedField
                    objectName: "settle-counted"
                    hint: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: AmountFilter {}
                    onTextChanged: form.counted = text
                    onAccepted: sheet.settle()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 12
                PlainText {
                    Layout.fillWidth: true
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: "Over / short"
                }
                PlainText {
                    objectName: "settle-over-short"
                    style: TavriloTheme.figuresStyle
                    size: 15
                    weight: Font.Bold
                    color: form.short ? TavriloTheme.tokens.danger : TavriloTheme.tokens.ink
                    text: form.overShortText
                }
            }

            SetupField {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 16
                label: "Why it is short, if it is"
                BareInput {
                    id: notesField
                    objectName: "settle-notes"
                    hint: "Optional"
                    maximumLength: 500
                }
            }

            SetupSubmit {
                objectName: "settle-submit"
                Layout.fillWidth: true
                Layout.margins: 20
                label: form.settleLabel
                pressAction: form.canSettle ? () => sheet.settle() : null
            }
        }
    }
}
