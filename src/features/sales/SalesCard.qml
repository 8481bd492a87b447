import QtQuick
import Tavrilo

// One card of a sales lane: a sale the service has, a sale still waiting in the outbox, or the
// button that shows the rest of a cut lane. It shows what the controller worked out; a sale's
// "Print again" and taps go back as signals, the waiting card's tap through `openAction`.
// A busy day makes some thirty of these at once, so a card makes only what its kind shows, with
// as few items and bindings as that look takes.
Loader {
    id: entry

    property string kind: "sale"
    property string orderId
    property string title
    property bool hasTotal: false
    property real total: 0
    property bool voided: false
    // The small line under the title, already joined.
    property string metaLine
    property var chips: []
    property var tags: []
    property string cashier
    property bool printing: false
    property int hidden: 0
    property string symbol: "Rs"
    // A waiting sale's tap: the held sales; none when not given.
    property var openAction: null

    // "Print again" of a sale.
    signal printAsked()
    // A sale's tap: its order page.
    signal saleAsked()
    // "Show n more".
    signal moreAsked()

    function toneColor(tone) {
        const t = TavriloTheme.tokens
        switch (tone) {
        case "success": return t.success
        case "warning": return t.warning
        case "danger": return t.danger
        default: return t.info
        }
    }
    function askSale() { entry.saleAsked() }
    function askPrint() { entry.printAsked() }

    sourceComponent: entry.kind === "more" ? moreButton : card

    Component {
        id: moreButton
        DialogButton {
            objectName: "sales-more"
            text: "Show " + entry.hidden + " more"
            onClicked: entry.moreAsked()
        }
    }

    Component {
        id: card
        ListCard {
            objectName: entry.kind === "waiting" ? "sales-waiting-card" : "sales-sale-card"
            dimmed: entry.voided
            tapAction: entry.kind === "waiting" ? entry.openAction : entry.askSale

            // Title and total on one line, placed on whole pixels as a row layout places them.
            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, money.implicitHeight)
                PlainText {
                    id: titleText
                    objectName: "sales-card-title"
                    y: Math.round((parent.height - implicitHeight) / 2)
                    width: money.visible ? money.x - 12 : Math.round(parent.width)
                    style: TavriloTheme.figuresStyle
                    size: 16
                    weight: Font.Bold
                    color: money.color
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: entry.title
                }
                MoneyText {
                    id: money
                    objectName: "sales-card-total"
                    x: Math.round(parent.width - implicitWidth)
                    y: Math.round((parent.height - implicitHeight) / 2)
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
                text: entry.metaLine
            }
            Flow {
                objectName: "sales-card-chips"
                width: parent.width
                visible: entry.chips.length > 0
                topPadding: 10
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
            // The tags and the cashier, centred beside "Print again" at the foot, 12 below.
            Item {
                id: foot
                readonly property bool prints: entry.kind === "sale"
                readonly property real rowHeight: Math.max(facts.height, prints ? 48 : 0)
                width: parent.width
                height: 12 + rowHeight
                Flow {
                    id: facts
                    y: 12 + Math.round((foot.rowHeight - height) / 2)
                    width: Math.round(parent.width - (foot.prints ? 48 + 8 : 0))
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
                // Made only on a sale's card: a waiting card never shows it.
                Loader {
                    active: foot.prints
                    x: Math.round(parent.width - 48)
                    y: 12 + foot.rowHeight - 48
                    sourceComponent: SquareAction {
                        objectName: "sales-print-again"
                        size: 48
                        outlined: true
                        icon.name: "print"
                        tooltip: "Print again"
                        busy: entry.printing
                        tapAction: entry.askPrint
                    }
                }
            }
        }
    }
}
