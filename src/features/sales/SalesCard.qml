import QtQuick
import QtQuick.Layouts
import Tavrilo

// One card of a sales lane: a sale the service has, a sale still waiting in the outbox, or the
// button that shows the rest of a cut lane. It shows what the controller worked out; a sale's
// "Print again" and the waiting card's tap go back through the callbacks.
Item {
    id: entry

    property string kind: "sale"
    property string orderId
    property string title
    property bool hasTotal: false
    property real total: 0
    property bool voided: false
    property var meta: []
    property var chips: []
    property var tags: []
    property string cashier
    property bool printing: false
    property int hidden: 0
    property string symbol: "Rs"
    property var printAction: null
    property var openAction: null
    // A sale's tap: its order page.
    property var saleAction: null
    property var moreAction: null

    function toneColor(tone) {
        const t = TavriloTheme.tokens
        switch (tone) {
        case "success": return t.success
        case "warning": return t.warning
        case "danger": return t.danger
        default: return t.info
        }
    }

    implicitWidth: 320
    implicitHeight: entry.kind === "more" ? more.implicitHeight : card.implicitHeight

    DialogButton {
        id: more
        objectName: entry.kind === "more" ? "sales-more" : ""
        visible: entry.kind === "more"
        width: parent.width
        text: "Show " + entry.hidden + " more"
        onClicked: if (entry.moreAction) entry.moreAction()
    }

    ListCard {
        id: card
        objectName: entry.kind === "waiting" ? "sales-waiting-card" : "sales-sale-card"
        visible: entry.kind !== "more"
        width: parent.width
        dimmed: entry.voided
        tapAction: entry.kind === "waiting" ? entry.openAction
                                            : (entry.kind === "sale" ? entry.saleAction : null)

        RowLayout {
            width: parent.width
            spacing: 12
            PlainText {
                objectName: "sales-card-title"
                Layout.fillWidth: true
                style: TavriloTheme.figuresStyle
                size: 16
                weight: Font.Bold
                color: entry.voided ? TavriloTheme.tokens.inkFaint : TavriloTheme.tokens.ink
                maximumLineCount: 1
                elide: Text.ElideRight
                text: entry.title
            }
            MoneyText {
                objectName: "sales-card-total"
                visible: entry.hasTotal
                amount: entry.total
                symbol: entry.symbol
                size: 16
                weight: Font.Bold
                smallDecimals: true
                color: entry.voided ? TavriloTheme.tokens.inkFaint : TavriloTheme.tokens.ink
            }
        }
        MetaLine {
            objectName: "sales-card-meta"
            width: parent.width
            parts: entry.meta
        }
        Item { width: 1; height: entry.chips.length > 0 ? 10 : 0 }
        Flow {
            objectName: "sales-card-chips"
            width: parent.width
            visible: entry.chips.length > 0
            spacing: 6
            Repeater {
                model: entry.chips
                Rectangle {
                    required property string modelData
                    width: Math.min(chipText.implicitWidth + 16, parent.width)
                    height: chipText.implicitHeight + 8
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: TavriloTheme.tokens.line
                    PlainText {
                        id: chipText
                        objectName: "sales-card-chip"
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 16
                        style: TavriloTheme.bodySmall
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        text: parent.modelData
                    }
                }
            }
        }
        Item { width: 1; height: 12 }
        RowLayout {
            width: parent.width
            spacing: 8
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: entry.tags
                    StatusTag {
                        required property var modelData
                        objectName: "sales-card-tag"
                        label: modelData.label
                        tone: entry.toneColor(modelData.tone)
                    }
                }
                PlainText {
                    objectName: "sales-card-cashier"
                    visible: entry.cashier !== ""
                    height: 22
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: entry.cashier
                }
            }
            SquareAction {
                objectName: "sales-print-again"
                visible: entry.kind === "sale"
                Layout.alignment: Qt.AlignBottom
                size: 48
                outlined: true
                icon.name: "print"
                tooltip: "Print again"
                busy: entry.printing
                tapAction: () => { if (entry.printAction) entry.printAction() }
            }
        }
    }
}
