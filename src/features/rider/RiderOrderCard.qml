import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// One of the rider's orders, or an order waiting for a rider: where to go, whom to call, what to
// collect, what is in the bag, whether its last step still waits on the phone or was refused, and
// the one next step that fits it. The card does nothing itself: the screen's actions run.
Rectangle {
    id: card

    // The order as the screen's controller shows it.
    property var order: ({})
    property bool busy: false
    property var onOut: null
    property var onDelivered: null
    property var onFailed: null
    property var onClaim: null
    property var onCall: null
    property var onNavigate: null
    property var onRetry: null
    property var onDrop: null

    objectName: "rider-order-" + order.id
    implicitHeight: column.implicitHeight + 36
    radius: 14
    color: TavriloTheme.tokens.surface
    border.width: order.isOut ? 2 : 1
    border.color: order.isOut ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

    function toneColor(tone) {
        const t = TavriloTheme.tokens
        switch (tone) {
        case "info": return t.info
        case "warning": return t.warning
        case "success": return t.success
        case "danger": return t.danger
        default: return t.inkMuted
        }
    }

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PlainText {
                objectName: "rider-order-number"
                Layout.fillWidth: true
                style: TavriloTheme.titleMedium
                elide: Text.ElideRight
                text: card.order.orderNo ?? ""
            }
            StatusTag {
                objectName: "rider-order-badge"
                label: card.order.badge ?? ""
                tone: card.toneColor(card.order.badgeTone)
            }
        }
        PlainText {
            objectName: "rider-order-promised"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyMedium
            color: card.order.late ? TavriloTheme.tokens.danger : TavriloTheme.tokens.inkMuted
            text: card.order.promised ?? ""
        }
        PlainText {
            objectName: "rider-order-customer"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyLarge
            weight: Font.DemiBold
            text: card.order.customer ?? ""
        }
        PlainText {
            objectName: "rider-order-address"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyMedium
            text: card.order.address ?? ""
        }
        PlainText {
            objectName: "rider-order-area"
            visible: text !== ""
            Layout.fillWidth: true
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: card.order.area ?? ""
        }
        PlainText {
            objectName: "rider-order-notes"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyMedium
            font.italic: true
            text: card.order.notes ?? ""
        }

        // What to collect.
        Rectangle {
            objectName: "rider-order-collect"
            Layout.fillWidth: true
            implicitHeight: 52
            radius: 10
            color: TavriloTheme.tokens.muted
            PlainText {
                objectName: "rider-collect-label"
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: card.order.collectLabel ?? ""
            }
            PlainText {
                objectName: "rider-collect-figure"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.figuresStyle
                size: 20
                weight: Font.Bold
                color: card.order.collectNothing ? TavriloTheme.tokens.success : TavriloTheme.tokens.ink
                text: card.order.collectFigure ?? ""
            }
        }

        Repeater {
            model: card.order.items ?? []
            delegate: ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 2
                PlainText {
                    objectName: "rider-item-line"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    weight: Font.Medium
                    text: modelData.line
                }
                Repeater {
                    model: modelData.details
                    delegate: PlainText {
                        required property string modelData
                        objectName: "rider-item-detail"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.inkMuted
                        text: modelData
                    }
                }
                PlainText {
                    visible: text !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodySmall
                    font.italic: true
                    text: modelData.notes
                }
            }
        }

        // A refused step, or one still kept on the phone.
        ColumnLayout {
            visible: (card.order.error ?? "") !== ""
            Layout.fillWidth: true
            spacing: 4
            InlineNotice {
                objectName: "rider-order-error"
                Layout.fillWidth: true
                tone: NoticeTone.Danger
                message: card.order.error ?? ""
            }
            RowLayout {
                spacing: 8
                TextAction {
                    objectName: "rider-order-retry"
                    visible: card.onRetry !== null
                    text: "Send again"
                    onClicked: card.onRetry()
                }
                TextAction {
                    objectName: "rider-order-drop"
                    visible: card.onDrop !== null
                    text: "Drop"
                    onClicked: card.onDrop()
                }
            }
        }
        RowLayout {
            objectName: "rider-order-pending"
            visible: (card.order.error ?? "") === "" && card.order.pending === true
            Layout.fillWidth: true
            spacing: 8
            Glyph { name: "clock"; size: 16; color: TavriloTheme.tokens.inkMuted }
            PlainText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                text: "Kept on this phone — goes up when there is a signal."
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            RiderButton {
                objectName: "rider-call"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "phone"
                text: "Call"
                enabled: card.order.hasPhone === true && card.onCall !== null
                onClicked: card.onCall()
            }
            RiderButton {
                objectName: "rider-navigate"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "map"
                text: "Navigate"
                enabled: card.order.hasAddress === true && card.onNavigate !== null
                onClicked: card.onNavigate()
            }
        }

        RiderButton {
            objectName: "rider-claim"
            visible: card.order.next === "claim" && card.onClaim !== null
            Layout.fillWidth: true
            filled: true
            iconName: "add"
            text: "Take this order"
            enabled: !card.busy
            onClicked: card.onClaim()
        }
        RiderButton {
            objectName: "rider-out"
            visible: card.order.next === "out"
            Layout.fillWidth: true
            filled: true
            iconName: "bike"
            text: "Picked up — on my way"
            enabled: !card.busy && card.onOut !== null
            onClicked: card.onOut()
        }
        RiderButton {
            objectName: "rider-delivered"
            visible: card.order.next === "delivered"
            Layout.fillWidth: true
            filled: true
            iconName: "check"
            text: "Delivered"
            enabled: !card.busy && card.onDelivered !== null
            onClicked: card.onDelivered()
        }
        RiderButton {
            objectName: "rider-failed"
            visible: card.order.next === "delivered"
            Layout.fillWidth: true
            text: "Could not deliver"
            enabled: !card.busy && card.onFailed !== null
            onClicked: card.onFailed()
        }
    }
}
