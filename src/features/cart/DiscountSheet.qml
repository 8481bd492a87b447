import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The discount sheet over the till: a modal sheet at the foot of the window, as tall as its content
// and at most most of the window, scrolling when taller. Everything it shows comes from its
// controller, which also says when it is to close.
Popup {
    id: sheet
    objectName: "discount-sheet"

    property DiscountSheetController controller: null

    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real room: parent ? parent.height - keyboardHeight : 0

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, room * 0.95)
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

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
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            SheetHeader {
                Layout.fillWidth: true
                title: "Discount"
                closeAction: () => sheet.close()
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: TavriloTheme.divider.thickness
                color: TavriloTheme.divider.color
            }

            Column {
                id: body
                Layout.fillWidth: true
                Layout.margins: 24
                Layout.bottomMargin: 28
                spacing: 16

                readonly property bool writtenOff: sheet.controller ? sheet.controller.writtenOff : false

                SheetStrip {
                    objectName: "discount-written-off"
                    width: body.width
                    visible: body.writtenOff
                    danger: true
                    text: sheet.controller ? sheet.controller.writtenOffText : ""
                    removeAction: () => sheet.controller.removeWriteOff()
                }
                SheetStrip {
                    objectName: "discount-current"
                    width: body.width
                    visible: !body.writtenOff && text !== ""
                    text: sheet.controller ? sheet.controller.currentText : ""
                    removeAction: () => sheet.controller.removeDiscount()
                }
                Segmented {
                    objectName: "discount-mode"
                    width: body.width
                    visible: !body.writtenOff
                    options: [{ label: "Percent", value: "percent" }, { label: "Amount", value: "flat" }]
                    selected: sheet.controller ? sheet.controller.mode : "percent"
                    changeAction: value => sheet.controller.setMode(value)
                }
                Component {
                    id: symbolPrefix
                    PlainText {
                        objectName: "discount-value-symbol"
                        style: TavriloTheme.headlineSmall
                        color: TavriloTheme.tokens.inkMuted
                        text: sheet.controller ? sheet.controller.symbol : "Rs"
                    }
                }
                Component {
                    id: percentTrailing
                    PlainText {
                        objectName: "discount-value-percent"
                        style: TavriloTheme.headlineSmall
                        color: TavriloTheme.tokens.inkMuted
                        text: "%"
                    }
                }
                SetupField {
                    objectName: "discount-value-field"
                    width: body.width
                    visible: !body.writtenOff
                    label: sheet.controller ? sheet.controller.valueLabel : ""
                    boxHeight: 76
                    prefix: sheet.controller && sheet.controller.mode === "flat" ? symbolPrefix : null
                    trailing: sheet.controller && sheet.controller.mode === "percent" ? percentTrailing : null

                    BareInput {
                        id: valueInput
                        objectName: "discount-value"
                        hint: "0"
                        font: TavriloTheme.headlineSmall.font
                        focus: true
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                        text: sheet.controller ? sheet.controller.value : ""
                        onTextEdited: sheet.controller.editValue(text)
                        onAccepted: sheet.controller.apply()
                        Component.onCompleted: forceActiveFocus()
                    }
                }
                PlainText {
                    objectName: "discount-cap"
                    width: body.width
                    visible: !body.writtenOff
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: sheet.controller ? sheet.controller.capText : ""
                }
                SetupField {
                    objectName: "discount-reason-field"
                    width: body.width
                    visible: !body.writtenOff
                    label: "Reason (optional)"

                    BareInput {
                        objectName: "discount-reason"
                        hint: "Regular customer"
                        inputMethodHints: Qt.ImhNoPredictiveText
                        text: sheet.controller ? sheet.controller.reason : ""
                        onTextEdited: sheet.controller.editReason(text)
                    }
                }
                InlineNotice {
                    objectName: "discount-error"
                    width: body.width
                    visible: message !== ""
                    tone: NoticeTone.Danger
                    message: sheet.controller ? sheet.controller.error : ""
                }
                SetupSubmit {
                    objectName: "discount-apply"
                    width: body.width
                    visible: !body.writtenOff
                    label: "Apply"
                    busyLabel: "Working…"
                    busy: sheet.controller ? sheet.controller.busy : false
                    pressAction: sheet.controller && sheet.controller.hasLines ? () => sheet.controller.apply() : null
                }
                AbstractButton {
                    id: writeOff
                    objectName: "discount-write-off"
                    width: body.width
                    visible: !body.writtenOff
                    implicitHeight: 56
                    enabled: sheet.controller ? sheet.controller.hasLines && !sheet.controller.busy : false
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true
                    text: "Write the whole bill off"
                    onClicked: sheet.controller.writeOff()

                    background: Rectangle {
                        radius: 12
                        color: writeOff.pressed || writeOff.hovered ? TavriloTheme.tokens.dangerSoft : "transparent"
                        border.width: writeOff.visualFocus ? 2 : 1
                        border.color: TavriloTheme.tokens.danger
                        opacity: writeOff.enabled ? 1 : 0.4
                    }
                    contentItem: PlainText {
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        style: TavriloTheme.labelLarge
                        size: 17
                        weight: Font.Bold
                        color: TavriloTheme.tokens.danger
                        opacity: writeOff.enabled ? 1 : 0.4
                        text: writeOff.text
                    }
                }
            }
        }
    }
}
