import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The close-drawer sheet over the selling screen: a modal sheet at the foot of its parent (the
// window's content when `openCloseShiftSheet` shows it), at most 92 % of its height on compact
// windows and 86 % otherwise, that moves up with the on-screen keyboard. Before the close it shows
// the drawer's figures, the count and its warnings; after it, the declaration the close gave and
// its slip. The cross and Escape close it at any time.
Popup {
    id: sheet
    objectName: "close-shift-sheet"

    readonly property CloseShiftForm form: CloseShiftForm {
        objectName: "close-shift-form"
    }
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property bool compact: parent ? Breakpoint.fromSize(parent.width, parent.height) === Breakpoint.Compact
                                           : false
    readonly property real room: parent ? parent.height - keyboardHeight : 0

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, room * (compact ? 0.92 : 0.86))
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    Component.onCompleted: form.start()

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

    contentItem: ColumnLayout {
        spacing: 0
        implicitHeight: header.implicitHeight + 1 + body.contentHeight + footer.implicitHeight

        SheetHeader {
            id: header
            Layout.fillWidth: true
            title: sheet.form.title
            subtitle: sheet.form.subtitle
            closeAction: () => sheet.close()
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }

        Flickable {
            id: body
            objectName: "close-shift-body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // Scrolls just enough to show `item` whole.
            function reveal(item) {
                const top = item.mapToItem(column, 0, 0).y + column.y - 16
                const bottom = top + item.height + 32
                if (top < contentY)
                    contentY = Math.max(0, top)
                else if (bottom > contentY + height)
                    contentY = Math.max(0, Math.min(bottom - height, contentHeight - height))
            }

            Column {
                id: column
                x: 24
                y: 24
                width: body.width - 48
                spacing: 16

                PlainText {
                    objectName: "close-shift-loading"
                    width: column.width
                    visible: !sheet.form.figuresKnown
                    horizontalAlignment: Text.AlignHCenter
                    style: TavriloTheme.titleMedium
                    text: "…"
                }
                DeclarationView {
                    objectName: "close-shift-declaration"
                    width: column.width
                    visible: sheet.form.figuresKnown
                    sections: sheet.form.sections
                    banner: sheet.form.banner
                }

                DrawerButton {
                    objectName: "change-opening-float"
                    outlined: false
                    iconName: "edit"
                    visible: sheet.form.mayChangeFloat
                    enabled: !sheet.form.busy
                    text: "Change the opening amount"
                    onClicked: {
                        floatDialog.startText = sheet.form.floatStartText()
                        floatDialog.open()
                    }
                }

                InlineNotice {
                    objectName: "close-shift-pending"
                    width: column.width
                    visible: sheet.form.pendingText !== ""
                    tone: NoticeTone.Warning
                    message: sheet.form.pendingText
                }

                SetupField {
                    id: countField
                    objectName: "close-shift-count-field"
                    width: column.width
                    visible: !sheet.form.closed
                    label: "Count the drawer"
                    plainLabel: true
                    boxHeight: 76
                    prefix: Component {
                        PlainText {
                            style: TavriloTheme.headlineSmall
                            color: TavriloTheme.tokens.inkMuted
                            text: "Rs"
                        }
                    }

                    BareInput {
                        objectName: "close-shift-count"
                        hint: "0.00"
                        font: TavriloTheme.headlineSmall.font
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: AmountFilter {}
                        onTextChanged: sheet.form.count = text
                        onActiveFocusChanged: if (activeFocus) body.reveal(countField)
                        onAccepted: if (sheet.form.maySubmit) sheet.form.closeDrawer()
                    }
                }

                InlineNotice {
                    objectName: "close-shift-readiness"
                    width: column.width
                    visible: sheet.form.readinessText !== ""
                    tone: NoticeTone.Warning
                    message: sheet.form.readinessText
                }
                DrawerButton {
                    objectName: "close-shift-check-again"
                    iconName: "refresh"
                    visible: sheet.form.readinessText !== ""
                    enabled: !sheet.form.busy
                    text: "Check again"
                    onClicked: sheet.form.checkAgain()
                }

                InlineNotice {
                    objectName: "close-shift-printing"
                    width: column.width
                    visible: sheet.form.closed && sheet.form.printing
                    tone: NoticeTone.Info
                    message: "Printing the declaration…"
                }
                InlineNotice {
                    objectName: "close-shift-printed"
                    width: column.width
                    visible: sheet.form.closed && !sheet.form.printing && sheet.form.printedText !== ""
                    tone: sheet.form.printedOk ? NoticeTone.Success : NoticeTone.Warning
                    message: sheet.form.printedText
                }
                InlineNotice {
                    objectName: "close-shift-error"
                    width: column.width
                    visible: sheet.form.error !== ""
                    tone: NoticeTone.Danger
                    message: sheet.form.error
                }
                InlineNotice {
                    objectName: "close-shift-offline"
                    width: column.width
                    visible: sheet.form.closedOffline
                    tone: NoticeTone.Info
                    message: "No connection. The drawer is closed on this till and goes up as soon as the network is back."
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }
        Item {
            id: footer
            Layout.fillWidth: true
            implicitHeight: 88

            SetupSubmit {
                objectName: "close-shift-submit"
                anchors.fill: parent
                anchors.margins: 16
                visible: !sheet.form.closed
                label: sheet.form.submitLabel
                busyLabel: "Closing…"
                busy: sheet.form.busy
                pressAction: sheet.form.maySubmit ? () => sheet.form.closeDrawer() : null
            }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                visible: sheet.form.closed
                spacing: 12

                DrawerButton {
                    objectName: "close-shift-print"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    iconName: "print"
                    enabled: !sheet.form.printing
                    text: sheet.form.printLabel
                    onClicked: sheet.form.print()
                }
                SetupSubmit {
                    objectName: "close-shift-done"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 2
                    label: "Done"
                    pressAction: () => sheet.close()
                }
            }
        }
    }

    OpeningFloatDialog {
        id: floatDialog
        parent: sheet.parent
        form: sheet.form
        onSaved: (amount, reason) => sheet.form.changeOpeningFloat(amount, reason, sheet.parent)
    }
}
