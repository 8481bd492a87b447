import QtQuick
import Tavrilo

// One delivery on the dispatch board: its number and total, who and where, the promise (or that
// it lives on this till alone), whether its steps wait to go up or were refused, its rider, a
// failed tag, and the steps its status allows. A busy card takes no tap.
//
// A busy evening's board makes a card for each delivery scrolled near, so a card is kept light:
// its lines are texts of one theme style each, placed without layouts, and what only some cards
// show (a refused step and its answers, queued steps, a failed tag, the steps) is made only on the
// cards that show it.
ListCard {
    id: card

    // The controller's card map.
    property var order: ({})
    property var assignAction: null
    property var unassignAction: null
    property var outAction: null
    property var deliveredAction: null
    property var failAction: null
    property var sendAgainAction: null
    property var dropAction: null

    readonly property bool busy: order.busy === true
    readonly property string status: order.status || ""
    readonly property string pushError: order.pushError || ""

    function toneColor(tone) {
        const t = TavriloTheme.tokens
        switch (tone) {
        case "danger": return t.danger
        case "warning": return t.warning
        default: return t.inkMuted
        }
    }

    objectName: "delivery-card-" + (order.key || "")
    implicitWidth: 300
    borderColor: order.late ? TavriloTheme.tokens.danger : null

    // The order's number and total, in the figures' face.
    component Figure: Text {
        textFormat: Text.PlainText
        font.family: TavriloTheme.figuresStyle.font.family
        font.weight: Font.Bold
        color: TavriloTheme.tokens.ink
    }
    // A line in the theme's small body style.
    component SmallLine: Text {
        textFormat: Text.PlainText
        font: TavriloTheme.bodySmall.font
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.round(TavriloTheme.bodySmall.lineHeight * TavriloTheme.bodySmall.font.pixelSize)
        color: TavriloTheme.tokens.inkMuted
    }
    // A line in the theme's body style.
    component BodyLine: Text {
        textFormat: Text.PlainText
        font: TavriloTheme.bodyMedium.font
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.round(TavriloTheme.bodyMedium.lineHeight * TavriloTheme.bodyMedium.font.pixelSize)
        color: TavriloTheme.tokens.ink
    }

    // The number and the total side by side while both fit whole, else the total under the number;
    // placed on whole pixels, as a layout places them.
    Item {
        id: head
        readonly property bool sideBySide: number.implicitWidth + total.implicitWidth + 12 <= width
        width: parent.width
        height: sideBySide ? Math.max(number.height, total.height) : number.height + 2 + total.height

        Figure {
            id: number
            objectName: "delivery-card-number"
            y: head.sideBySide ? Math.round((head.height - height) / 2) : 0
            width: head.sideBySide ? head.width - total.width - 12 : head.width
            font.pixelSize: 16
            maximumLineCount: 1
            elide: Text.ElideRight
            text: card.order.orderNo || ""
        }
        Figure {
            id: total
            objectName: "delivery-card-total"
            x: head.sideBySide ? Math.round(head.width - width) : 0
            y: head.sideBySide ? Math.round((head.height - height) / 2) : number.height + 2
            font.pixelSize: 15
            text: card.order.total || ""
        }
    }
    BodyLine {
        width: parent.width
        visible: text !== ""
        wrapMode: Text.Wrap
        text: card.order.customerName || ""
    }
    SmallLine {
        width: parent.width
        visible: text !== ""
        wrapMode: Text.Wrap
        text: card.order.address || ""
    }
    SmallLine {
        width: parent.width
        visible: text !== ""
        text: card.order.areaLabel || ""
    }
    SmallLine {
        objectName: "delivery-card-timing"
        width: parent.width
        topPadding: 6
        wrapMode: Text.Wrap
        color: card.toneColor(card.order.timingTone)
        text: card.order.timing || ""
    }
    // A refused step: what the service said, and its two answers, wrapping under each other on a
    // narrow lane; "Drop" asks first.
    Loader {
        width: parent.width
        active: card.pushError !== ""
        visible: active
        sourceComponent: Column {
            SmallLine {
                objectName: "delivery-card-push-error"
                width: parent.width
                wrapMode: Text.Wrap
                color: TavriloTheme.tokens.danger
                text: "Could not go up: " + card.pushError
            }
            Flow {
                width: parent.width
                spacing: 8
                DeliveryStepButton {
                    objectName: "delivery-card-send-again"
                    text: "Send again"
                    iconName: "send"
                    enabled: !card.busy
                    onClicked: if (card.sendAgainAction) card.sendAgainAction()
                }
                DeliveryStepButton {
                    objectName: "delivery-card-drop"
                    text: "Drop"
                    iconName: "delete"
                    tone: TavriloTheme.tokens.danger
                    enabled: !card.busy
                    onClicked: {
                        dropQuestion.active = true
                        dropQuestion.item.open()
                    }
                }
            }
            Loader {
                id: dropQuestion
                active: false
                sourceComponent: DropConfirmDialog {
                    objectName: "delivery-card-drop-dialog"
                    names: "delivery-card-drop"
                    title: "Drop this step of " + (card.order.orderNo || "this order") + "?"
                    body: "Tavrilo refused it and it will not be sent. The steps taken after it go up without it."
                    onConfirmed: if (card.dropAction) card.dropAction()
                }
            }
        }
    }
    Loader {
        active: card.pushError === "" && card.order.queued > 0
        visible: active
        sourceComponent: Row {
            spacing: 6
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                name: "clock"
                size: 16
                color: TavriloTheme.tokens.inkMuted
            }
            SmallLine {
                objectName: "delivery-card-queued"
                anchors.verticalCenter: parent.verticalCenter
                text: "Waiting to go up"
            }
        }
    }
    // The rider after a bike: most cards have one, so the line is made on every card rather than
    // loaded, and the bike sits in the text's left padding.
    BodyLine {
        objectName: "delivery-card-rider"
        visible: text !== ""
        leftPadding: 22
        text: card.order.rider || ""
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            name: "bike"
            size: 16
            color: TavriloTheme.tokens.ink
        }
    }
    Loader {
        active: card.status === "failed"
        visible: active
        sourceComponent: StatusTag {
            objectName: "delivery-card-failed"
            label: card.order.failedTag || ""
            tone: TavriloTheme.tokens.danger
        }
    }
    // The steps the card's status allows, 8 below what stands above them; none once it is done.
    Loader {
        width: parent.width
        active: sourceComponent !== null
        visible: active
        sourceComponent: card.order.done ? null
                       : card.status === "pending" ? waitingSteps
                       : card.status === "assigned" ? withRiderSteps
                       : card.status === "out" ? outSteps : otherSteps
    }

    component Steps: Flow {
        topPadding: 8
        spacing: 8
    }
    component CameBack: DeliveryStepButton {
        objectName: "delivery-card-came-back"
        enabled: !card.busy
        tone: TavriloTheme.tokens.danger
        text: "Came back"
        iconName: "arrow_back"
        onClicked: if (card.failAction) card.failAction()
    }
    Component {
        id: waitingSteps
        Steps {
            DeliveryStepButton {
                objectName: "delivery-card-assign"
                enabled: !card.busy
                text: "Give it to a rider"
                iconName: "bike"
                onClicked: if (card.assignAction) card.assignAction()
            }
            CameBack {}
        }
    }
    Component {
        id: withRiderSteps
        Steps {
            DeliveryStepButton {
                objectName: "delivery-card-out"
                enabled: !card.busy
                primary: true
                text: "Out"
                iconName: "bike"
                onClicked: if (card.outAction) card.outAction()
            }
            DeliveryStepButton {
                objectName: "delivery-card-take-off"
                enabled: !card.busy
                text: "Take off"
                iconName: "undo"
                onClicked: if (card.unassignAction) card.unassignAction()
            }
            CameBack {}
        }
    }
    Component {
        id: outSteps
        Steps {
            DeliveryStepButton {
                objectName: "delivery-card-delivered"
                enabled: !card.busy
                primary: true
                text: "Delivered"
                iconName: "check"
                onClicked: if (card.deliveredAction) card.deliveredAction()
            }
            CameBack {}
        }
    }
    Component {
        id: otherSteps
        Steps {
            CameBack {}
        }
    }
}
