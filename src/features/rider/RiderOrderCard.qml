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
            TextAction {
                objectName: "rider-order-retry"
                visible: card.onRetry !== null
                text: "Send again"
                onClicked: card.onRetry()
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
            CardButton {
                objectName: "rider-call"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "phone"
                text: "Call"
                enabled: card.order.hasPhone === true && card.onCall !== null
                onClicked: card.onCall()
            }
            CardButton {
                objectName: "rider-navigate"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "map"
                text: "Navigate"
                enabled: card.order.hasAddress === true && card.onNavigate !== null
                onClicked: card.onNavigate()
            }
        }

        CardButton {
            objectName: "rider-claim"
            visible: card.order.next === "claim" && card.onClaim !== null
            Layout.fillWidth: true
            filled: true
            iconName: "add"
            text: "Take this order"
            enabled: !card.busy
            onClicked: card.onClaim()
        }
        CardButton {
            objectName: "rider-out"
            visible: card.order.next === "out"
            Layout.fillWidth: true
            filled: true
            iconName: "bike"
            text: "Picked up — on my way"
            enabled: !card.busy && card.onOut !== null
            onClicked: card.onOut()
        }
        CardButton {
            objectName: "rider-delivered"
            visible: card.order.next === "delivered"
            Layout.fillWidth: true
            filled: true
            iconName: "check"
            text: "Delivered"
            enabled: !card.busy && card.onDelivered !== null
            onClicked: card.onDelivered()
        }
        CardButton {
            objectName: "rider-failed"
            visible: card.order.next === "delivered"
            Layout.fillWidth: true
            text: "Could not deliver"
            enabled: !card.busy && card.onFailed !== null
            onClicked: card.onFailed()
        }
    }

    // A card's button: filled for the next step, outlined otherwise, with an optional icon.
    component CardButton: AbstractButton {
        id: button

        property bool filled: false
        property string iconName

        readonly property var look: filled ? TavriloTheme.filledButton : TavriloTheme.outlinedButton
        readonly property color ink: !enabled ? TavriloTheme.tokens.inkFaint
                                              : (filled ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink)

        implicitHeight: 48
        implicitWidth: leftPadding + row.implicitWidth + rightPadding
        leftPadding: 16
        rightPadding: 16
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus

        background: Rectangle {
            radius: button.look.radius
            color: button.filled ? (button.enabled ? button.look.background
                                                   : Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                             TavriloTheme.tokens.ink.b, 0.12))
                                 : "transparent"
            border.width: button.visualFocus ? 2 : button.look.borderWidth
            border.color: button.visualFocus ? TavriloTheme.tokens.primary : button.look.borderColor
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.filled ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                opacity: button.enabled ? (button.pressed ? 0.12 : (button.hovered ? 0.06 : 0)) : 0
            }
        }
        contentItem: Item {
            implicitWidth: row.implicitWidth
            implicitHeight: row.implicitHeight
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 8
                Glyph {
                    visible: button.iconName !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    name: button.iconName
                    size: 18
                    color: button.ink
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    style: button.look.textStyle
                    color: button.ink
                    text: button.text
                }
            }
        }
    }
}
