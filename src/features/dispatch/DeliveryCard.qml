import QtQuick
import QtQuick.Layouts
import Tavrilo

// One delivery on the dispatch board: its number and total, who and where, the promise (or that
// it lives on this till alone), whether its steps wait to go up or were refused, its rider, a
// failed tag, and the steps its status allows. A busy card takes no tap.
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

    // The number and the total side by side while both fit whole, else the total under the number.
    GridLayout {
        width: parent.width
        columns: number.implicitWidth + total.implicitWidth + columnSpacing <= width ? 2 : 1
        columnSpacing: 12
        rowSpacing: 2
        PlainText {
            id: number
            objectName: "delivery-card-number"
            Layout.fillWidth: true
            style: TavriloTheme.figuresStyle
            size: 16
            weight: Font.Bold
            maximumLineCount: 1
            elide: Text.ElideRight
            text: card.order.orderNo || ""
        }
        PlainText {
            id: total
            objectName: "delivery-card-total"
            style: TavriloTheme.figuresStyle
            size: 15
            weight: Font.Bold
            text: card.order.total || ""
        }
    }
    PlainText {
        width: parent.width
        visible: text !== ""
        style: TavriloTheme.bodyMedium
        wrapMode: Text.Wrap
        text: card.order.customerName || ""
    }
    PlainText {
        width: parent.width
        visible: text !== ""
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        wrapMode: Text.Wrap
        text: card.order.address || ""
    }
    PlainText {
        width: parent.width
        visible: text !== ""
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        text: card.order.areaLabel || ""
    }
    Item { width: 1; height: 6 }
    PlainText {
        objectName: "delivery-card-timing"
        width: parent.width
        style: TavriloTheme.bodySmall
        wrapMode: Text.Wrap
        color: card.toneColor(card.order.timingTone)
        text: card.order.timing || ""
    }
    PlainText {
        objectName: "delivery-card-push-error"
        width: parent.width
        visible: (card.order.pushError || "") !== ""
        style: TavriloTheme.bodySmall
        wrapMode: Text.Wrap
        color: TavriloTheme.tokens.danger
        text: "Could not go up: " + (card.order.pushError || "")
    }
    // The two answers to a refused step wrap under each other on a narrow lane. They, the question
    // before a drop and the steps below are made only when the card shows them: a busy board holds
    // hundreds of cards.
    Loader {
        width: parent.width
        active: (card.order.pushError || "") !== ""
        visible: active
        sourceComponent: Flow {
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
    Row {
        visible: (card.order.pushError || "") === "" && card.order.queued > 0
        spacing: 6
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            name: "clock"
            size: 16
            color: TavriloTheme.tokens.inkMuted
        }
        PlainText {
            objectName: "delivery-card-queued"
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: "Waiting to go up"
        }
    }
    Row {
        visible: (card.order.rider || "") !== ""
        spacing: 6
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            name: "bike"
            size: 16
            color: TavriloTheme.tokens.ink
        }
        PlainText {
            objectName: "delivery-card-rider"
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.bodyMedium
            elide: Text.ElideRight
            text: card.order.rider || ""
        }
    }
    StatusTag {
        objectName: "delivery-card-failed"
        visible: card.status === "failed"
        label: card.order.failedTag || ""
        tone: TavriloTheme.tokens.danger
    }
    Item { width: 1; height: card.order.done ? 0 : 8 }
    Flow {
        width: parent.width
        visible: !card.order.done
        spacing: 8
        Loader {
            active: card.status === "pending"
            visible: active
            sourceComponent: DeliveryStepButton {
                objectName: "delivery-card-assign"
                enabled: !card.busy
                text: "Give it to a rider"
                iconName: "bike"
                onClicked: if (card.assignAction) card.assignAction()
            }
        }
        Loader {
            active: card.status === "assigned"
            visible: active
            sourceComponent: DeliveryStepButton {
                objectName: "delivery-card-out"
                enabled: !card.busy
                primary: true
                text: "Out"
                iconName: "bike"
                onClicked: if (card.outAction) card.outAction()
            }
        }
        Loader {
            active: card.status === "assigned"
            visible: active
            sourceComponent: DeliveryStepButton {
                objectName: "delivery-card-take-off"
                enabled: !card.busy
                text: "Take off"
                iconName: "undo"
                onClicked: if (card.unassignAction) card.unassignAction()
            }
        }
        Loader {
            active: card.status === "out"
            visible: active
            sourceComponent: DeliveryStepButton {
                objectName: "delivery-card-delivered"
                enabled: !card.busy
                primary: true
                text: "Delivered"
                iconName: "check"
                onClicked: if (card.deliveredAction) card.deliveredAction()
            }
        }
        Loader {
            active: !card.order.done
            visible: active
            sourceComponent: DeliveryStepButton {
                objectName: "delivery-card-came-back"
                enabled: !card.busy
                tone: TavriloTheme.tokens.danger
                text: "Came back"
                iconName: "arrow_back"
                onClicked: if (card.failAction) card.failAction()
            }
        }
    }
}
