import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The sale-details sheet over the till: a modal sheet at the foot of the window, as tall as its
// content and at most nearly all of the window, scrolling when taller; it rises with the on-screen
// keyboard. Close and "Done" save the customer fields; Escape or a press outside only closes.
// Which sections show, and everything in them, comes from the controller.
Popup {
    id: sheet
    objectName: "sale-details-sheet"

    property SaleDetailsController controller: null

    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real room: parent ? parent.height - keyboardHeight : 0
    readonly property bool online: controller ? controller.online : false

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

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            title: "This sale"
            closeAction: () => sheet.controller.done()
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }

        Flickable {
            id: scroller
            objectName: "sale-details-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight + 48
            contentWidth: width
            contentHeight: body.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 28

                InlineNotice {
                    objectName: "sale-details-offline"
                    width: body.width
                    visible: !sheet.online
                    tone: NoticeTone.Info
                    message: "A customer, a staff meal and a channel need the internet — they are the server's to answer. The delivery area does not: this till knows each area's charge."
                }

                Column {
                    objectName: "sale-details-accounts"
                    width: body.width
                    visible: sheet.controller ? sheet.controller.showAccounts : false
                    spacing: 10

                    SectionHeading { label: "On account" }
                    SelectRow {
                        objectName: "sale-details-account"
                        width: parent.width
                        icon.name: "store"
                        placeholder: "Not on a khata"
                        options: sheet.controller ? sheet.controller.accountOptions : []
                        value: sheet.controller ? sheet.controller.accountValue : null
                        selectAction: value => sheet.controller.chooseAccount(value)
                    }
                    MetaLine {
                        objectName: "sale-details-account-meta"
                        width: parent.width
                        parts: sheet.controller ? sheet.controller.accountMeta : []
                    }
                    PlainText {
                        objectName: "sale-details-account-note"
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.inkMuted
                        text: sheet.controller ? sheet.controller.accountNote : ""
                    }
                }

                Column {
                    id: staffSection
                    objectName: "sale-details-staff"
                    width: body.width
                    visible: sheet.online
                    spacing: 10

                    readonly property bool found: sheet.controller ? sheet.controller.staffFound : false
                    readonly property bool checking: sheet.controller ? sheet.controller.checking : false

                    SectionHeading { label: "Staff meal" }
                    RowLayout {
                        width: parent.width
                        visible: !staffSection.found
                        spacing: 12

                        SetupField {
                            Layout.fillWidth: true
                            label: "Staff code"
                            icon: "badge"

                            BareInput {
                                objectName: "sale-details-staff-code"
                                hint: "STF-0142"
                                enabled: !staffSection.checking
                                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                                text: sheet.controller ? sheet.controller.staffCode : ""
                                onTextEdited: sheet.controller.editStaffCode(text)
                                onAccepted: sheet.controller.lookUpStaff()
                            }
                        }
                        DialogButton {
                            objectName: "sale-details-staff-find"
                            Layout.alignment: Qt.AlignBottom
                            Layout.preferredWidth: Math.max(112, implicitContentWidth + 40)
                            enabled: !staffSection.checking
                            text: staffSection.checking ? "Checking…" : "Find"
                            onClicked: sheet.controller.lookUpStaff()
                        }
                    }
                    Rectangle {
                        objectName: "sale-details-staff-found"
                        width: parent.width
                        visible: staffSection.found
                        implicitHeight: foundRow.implicitHeight + 24
                        radius: 12
                        color: TavriloTheme.tokens.successSoft
                        border.width: 1
                        border.color: Qt.rgba(TavriloTheme.tokens.success.r, TavriloTheme.tokens.success.g,
                                              TavriloTheme.tokens.success.b, 0.24)

                        RowLayout {
                            id: foundRow
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 8
                            spacing: 12

                            Glyph {
                                name: "badge"
                                size: 22
                                color: TavriloTheme.tokens.success
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0

                                PlainText {
                                    objectName: "sale-details-staff-name"
                                    Layout.fillWidth: true
                                    style: TavriloTheme.titleSmall
                                    color: TavriloTheme.tokens.success
                                    elide: Text.ElideRight
                                    text: sheet.controller ? sheet.controller.staffName : ""
                                }
                                MetaLine {
                                    objectName: "sale-details-staff-meta"
                                    Layout.fillWidth: true
                                    lineColor: TavriloTheme.tokens.success
                                    parts: sheet.controller ? sheet.controller.staffMeta : []
                                }
                            }
                            TextAction {
                                objectName: "sale-details-staff-remove"
                                text: "Remove"
                                onClicked: sheet.controller.clearStaff()
                            }
                        }
                    }
                    InlineNotice {
                        objectName: "sale-details-staff-error"
                        width: parent.width
                        visible: message !== ""
                        tone: NoticeTone.Danger
                        message: sheet.controller ? sheet.controller.staffError : ""
                    }
                }

                Column {
                    objectName: "sale-details-channel"
                    width: body.width
                    visible: sheet.controller ? sheet.controller.showChannels : false
                    spacing: 10

                    SectionHeading { label: "Where it was ordered" }
                    SelectRow {
                        objectName: "sale-details-channel-pick"
                        width: parent.width
                        icon.name: "storefront"
                        placeholder: "Our own counter"
                        options: sheet.controller ? sheet.controller.channelOptions : []
                        value: sheet.controller ? sheet.controller.channelValue : null
                        selectAction: value => sheet.controller.chooseChannel(value)
                    }
                    SetupField {
                        width: parent.width
                        visible: sheet.controller ? sheet.controller.hasChannel : false
                        label: "Their order number"
                        icon: "confirmation_number"

                        BareInput {
                            objectName: "sale-details-channel-ref"
                            inputMethodHints: Qt.ImhNoPredictiveText
                            text: sheet.controller ? sheet.controller.channelRef : ""
                            onTextEdited: sheet.controller.editChannelRef(text)
                        }
                    }
                    PlainText {
                        objectName: "sale-details-channel-note"
                        width: parent.width
                        visible: sheet.controller ? sheet.controller.hasChannel : false
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.inkMuted
                        text: "The platform settles this, so no cash is taken here. The commission and what is coming back are on the payment screen."
                    }
                }

                Column {
                    objectName: "sale-details-delivery"
                    width: body.width
                    visible: sheet.controller ? sheet.controller.showCustomer : false
                    spacing: 10

                    readonly property bool delivery: sheet.controller ? sheet.controller.isDelivery : false

                    SectionHeading {
                        objectName: "sale-details-delivery-heading"
                        label: sheet.controller ? sheet.controller.customerHeading : ""
                    }
                    SelectRow {
                        objectName: "sale-details-area"
                        width: parent.width
                        visible: sheet.controller ? sheet.controller.showAreas : false
                        icon.name: "map"
                        placeholder: "Area (optional)"
                        options: sheet.controller ? sheet.controller.areaOptions : []
                        value: sheet.controller ? sheet.controller.areaValue : null
                        selectAction: value => sheet.controller.chooseArea(value)
                    }
                    MetaLine {
                        objectName: "sale-details-area-summary"
                        width: parent.width
                        parts: sheet.controller && sheet.controller.showAreas ? [sheet.controller.areaSummary] : []
                    }
                    SetupField {
                        width: parent.width
                        visible: sheet.controller ? sheet.controller.showCharge : false
                        label: "Delivery charge"
                        icon: "local_shipping"

                        BareInput {
                            objectName: "sale-details-charge"
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                            text: sheet.controller ? sheet.controller.charge : ""
                            onTextEdited: sheet.controller.editCharge(text)
                        }
                    }
                    SetupField {
                        width: parent.width
                        label: "Customer name"
                        icon: "person"

                        BareInput {
                            objectName: "sale-details-name"
                            text: sheet.controller ? sheet.controller.name : ""
                            onTextEdited: sheet.controller.editName(text)
                        }
                    }
                    SetupField {
                        width: parent.width
                        label: "Phone"
                        icon: "phone"

                        BareInput {
                            objectName: "sale-details-phone"
                            hint: "0300 1234567"
                            inputMethodHints: Qt.ImhPreferNumbers
                            text: sheet.controller ? sheet.controller.phone : ""
                            onTextEdited: sheet.controller.editPhone(text)
                        }
                    }
                    SetupField {
                        width: parent.width
                        visible: parent.delivery
                        label: "Address"
                        icon: "place"
                        boxHeight: 104

                        TextArea {
                            objectName: "sale-details-address"
                            height: 80
                            padding: 0
                            leftPadding: 0
                            rightPadding: 0
                            topPadding: 0
                            bottomPadding: 0
                            background: null
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: TavriloTheme.tokens.ink
                            selectionColor: TavriloTheme.tokens.primary
                            selectedTextColor: TavriloTheme.tokens.onPrimary
                            font: TavriloTheme.bodyLarge.font
                            text: sheet.controller ? sheet.controller.address : ""
                            onTextChanged: if (sheet.controller && text !== sheet.controller.address)
                                               sheet.controller.editAddress(text)
                        }
                    }
                }

                SetupSubmit {
                    objectName: "sale-details-done"
                    width: body.width
                    label: "Done"
                    pressAction: sheet.controller ? () => sheet.controller.done() : null
                }
            }
        }
    }
}
