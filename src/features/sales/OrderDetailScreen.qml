import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// One sale the service holds: what was sold, what it came to, how it was paid, what was taken
// back and whether the tax authority has the invoice, with "Print again", the kitchen slips and
// the actions the service allows. The page keeps no state: it redraws from the controller.
ScreenScaffold {
    id: screen
    objectName: "order-detail-screen"

    property OrderDetailController controller: null

    readonly property string symbol: controller ? controller.symbol : "Rs"
    readonly property bool busy: controller !== null && controller.busy

    title: controller ? controller.title : ""
    maxWidth: 720

    actions: [
        ScreenAction {
            objectName: "order-kitchen-slips"
            visible: screen.controller !== null && screen.controller.kitchenSlipsShown
            icon.name: "soup_kitchen"
            label: "Kitchen slips"
            pressAction: () => screen.controller.openKitchenSlips(screen)
        },
        ScreenAction {
            objectName: "order-print-again"
            icon.name: "print"
            label: "Print again"
            busy: screen.controller !== null && screen.controller.printing
            pressAction: () => screen.controller.reprint()
        }
    ]

    Flickable {
        id: scroller
        objectName: "order-detail-content"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: foot.top
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.implicitHeight

        Column {
            id: content
            x: 16
            width: scroller.width - 2 * x
            topPadding: 16
            bottomPadding: 32
            spacing: 12

            // ---- headline
            ListCard {
                objectName: "order-headline"
                width: content.width
                dimmed: screen.controller !== null && screen.controller.voided

                RowLayout {
                    width: parent.width
                    spacing: 10
                    PlainText {
                        objectName: "order-type"
                        Layout.fillWidth: true
                        style: TavriloTheme.titleMedium
                        elide: Text.ElideRight
                        text: screen.controller ? screen.controller.typeLabel : ""
                    }
                    StatusTag {
                        objectName: "order-voided-tag"
                        visible: screen.controller !== null && screen.controller.voided
                        label: "Voided"
                        tone: TavriloTheme.tokens.danger
                    }
                }
                MetaLine {
                    objectName: "order-facts"
                    width: parent.width
                    lineColor: TavriloTheme.tokens.inkMuted
                    parts: screen.controller ? screen.controller.facts : []
                }
                Repeater {
                    model: screen.controller ? screen.controller.notes : []
                    PlainText {
                        required property var modelData
                        objectName: "order-note"
                        width: content.width - 36
                        topPadding: 6
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodySmall
                        color: modelData.tone === "danger" ? TavriloTheme.tokens.danger : TavriloTheme.tokens.inkMuted
                        text: modelData.text
                    }
                }
            }

            // ---- sold lines
            SectionHeading {
                objectName: "order-sold-heading"
                topPadding: 8
                label: screen.controller ? screen.controller.soldHeading : ""
            }
            ListCard {
                objectName: "order-lines"
                width: content.width

                Repeater {
                    model: screen.controller ? screen.controller.lines : []
                    Column {
                        id: lineHolder
                        required property var modelData
                        required property int index
                        width: content.width - 36
                        Rectangle {
                            visible: lineHolder.index > 0
                            width: parent.width
                            height: visible ? 1 : 0
                            color: TavriloTheme.tokens.line
                        }
                        Item { width: 1; height: lineHolder.index > 0 ? 12 : 0 }
                        OrderSoldLine {
                            objectName: "order-line"
                            width: parent.width
                            entry: lineHolder.modelData
                            symbol: screen.symbol
                        }
                        Item { width: 1; height: 12 }
                    }
                }
            }

            // ---- totals
            SectionHeading {
                objectName: "order-totals-heading"
                topPadding: 8
                label: screen.controller ? screen.controller.totalsHeading : ""
            }
            ListCard {
                objectName: "order-totals"
                width: content.width

                Repeater {
                    model: screen.controller ? screen.controller.totals : []
                    Column {
                        id: totalHolder
                        required property var modelData
                        width: content.width - 36
                        Item { width: 1; height: totalHolder.modelData.kind === "total" ? 10 : 0 }
                        Rectangle {
                            visible: totalHolder.modelData.dividerAbove
                            width: parent.width
                            height: visible ? 1 : 0
                            color: TavriloTheme.tokens.line
                        }
                        Item { width: 1; height: totalHolder.modelData.dividerAbove ? 8 : 0 }
                        OrderTotalRow {
                            objectName: "order-total-row"
                            width: parent.width
                            height: implicitHeight + 6
                            label: totalHolder.modelData.label
                            amount: totalHolder.modelData.amount
                            symbol: screen.symbol
                            emphasised: totalHolder.modelData.kind === "total"
                            muted: totalHolder.modelData.kind === "payment" || totalHolder.modelData.kind === "change"
                        }
                    }
                }
            }

            // ---- returns
            SectionHeading {
                objectName: "order-returned-heading"
                topPadding: 8
                visible: screen.controller !== null && screen.controller.returns.length > 0
                label: "Returned"
            }
            Repeater {
                model: screen.controller ? screen.controller.returns : []
                // A card as the delegate itself leaks its shadow's bindings in Qt 6.4; it sits in
                // a plain item instead.
                Item {
                    id: returnHolder
                    required property var modelData
                    width: content.width
                    height: returnCard.implicitHeight
                    OrderReturnCard {
                        id: returnCard
                        objectName: returnHolder.modelData.key
                        width: parent.width
                        entry: returnHolder.modelData
                        symbol: screen.symbol
                    }
                }
            }
            ListCard {
                objectName: "net-after-returns"
                width: content.width
                visible: screen.controller !== null && screen.controller.netShown
                OrderTotalRow {
                    width: parent.width
                    label: "Net after returns"
                    amount: screen.controller ? screen.controller.net : 0
                    symbol: screen.symbol
                    emphasised: true
                }
            }

            // ---- tax authority
            SectionHeading {
                objectName: "order-tax-heading"
                topPadding: 8
                visible: screen.controller !== null && screen.controller.maySend
                label: "Tax authority"
            }
            ListCard {
                objectName: "order-tax-card"
                width: content.width
                visible: screen.controller !== null && screen.controller.maySend

                PlainText {
                    objectName: "order-fiscal-sentence"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: screen.controller ? screen.controller.fiscalSentence : ""
                }
                Item { width: 1; height: 12 }
                AbstractButton {
                    id: send
                    objectName: "send-to-authority-now"
                    enabled: !screen.busy
                    implicitHeight: 48
                    implicitWidth: sendContent.implicitWidth + 36
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    text: screen.busy ? "Sending…" : "Send to the authority"
                    onClicked: screen.controller.sendToAuthority()

                    background: Rectangle {
                        radius: TavriloTheme.filledButton.radius
                        color: send.enabled ? TavriloTheme.filledButton.background
                                            : Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                      TavriloTheme.tokens.ink.b, 0.12)
                        border.width: send.visualFocus ? 2 : 0
                        border.color: TavriloTheme.tokens.primary
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: TavriloTheme.tokens.onPrimary
                            opacity: send.enabled ? (send.pressed ? 0.12 : (send.hovered ? 0.06 : 0)) : 0
                        }
                    }
                    contentItem: Item {
                        Row {
                            id: sendContent
                            anchors.centerIn: parent
                            spacing: 8
                            opacity: send.enabled ? 1 : 0.38
                            Glyph {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "send"
                                size: 18
                                color: TavriloTheme.filledButton.foreground
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                style: TavriloTheme.filledButton.textStyle
                                color: TavriloTheme.filledButton.foreground
                                text: send.text
                            }
                        }
                    }
                }
            }

            // ---- corrections
            Item { width: 1; height: 4 }
            ScreenAction {
                objectName: "change-payment-method"
                visible: screen.controller !== null && screen.controller.mayChangeMethod
                width: content.width
                icon.name: "swap_vert"
                label: "Change payment method"
                enabled: !screen.busy
                pressAction: () => screen.controller.changePaymentMethod(screen)
            }
            ScreenAction {
                objectName: "return-items"
                visible: screen.controller !== null && screen.controller.mayReturn
                width: content.width
                icon.name: "undo"
                label: "Return items"
                enabled: !screen.busy
                pressAction: () => screen.controller.returnItems(screen)
            }
        }
    }

    // The foot's sentence stays under the page rather than at the end of it, so what an action
    // answered ("Give Rs 78.88 back in cash.") is in view however far the page runs.
    Item {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: message.visible ? message.implicitHeight : 0

        Rectangle {
            visible: message.visible
            width: parent.width
            height: 1
            color: TavriloTheme.tokens.line
        }
        PlainText {
            id: message
            objectName: "order-message"
            x: 16
            width: parent.width - 2 * x
            visible: text !== ""
            topPadding: 8
            bottomPadding: 12
            wrapMode: Text.Wrap
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: screen.controller ? screen.controller.message : ""
        }
    }
}
