import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// "Dispatch": the branch's deliveries in four lanes with the steps of each card, and the riders'
// cash below them. The page keeps no state of its own: it redraws from the controller.
ScreenScaffold {
    id: screen
    objectName: "dispatch-screen"

    property DispatchScreenController controller: DispatchScreenController {}
    property list<Lane> laneItems

    readonly property bool expanded: Breakpoint.fromSize(screen.windowWidth, screen.windowHeight)
                                     === Breakpoint.Expanded

    title: "Dispatch"
    maxWidth: 1760

    actions: [
        ScreenAction {
            objectName: "dispatch-refresh"
            icon.name: "refresh"
            label: "Refresh"
            busy: screen.controller.loading
            pressAction: screen.controller.loading ? null : () => screen.controller.load()
        }
    ]

    Component.onCompleted: {
        screen.controller.dialogHost = screen
        Qt.callLater(() => screen.controller.start())
    }

    Connections {
        target: screen.controller
        function onDeliverAsked(key, text) {
            deliverQuestion.text = text
            deliverQuestion.clearAction = () => screen.controller.takeMoney(key)
            deliverQuestion.open()
        }
    }

    Spinner {
        objectName: "dispatch-spinner"
        anchors.centerIn: parent
        visible: screen.controller.loading && !screen.controller.hasCards && screen.controller.error === ""
        size: 32
        stroke: 3
        color: TavriloTheme.tokens.primary
    }

    SalesMessage {
        objectName: "dispatch-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: screen.controller.error !== "" && !screen.controller.hasCards && !screen.controller.offline
        icon: "cloud_off"
        title: "Cannot read the board"
        text: screen.controller.error
        actionLabel: "Try again"
        action: () => screen.controller.load()
    }

    Flickable {
        id: scroller
        objectName: "dispatch-content"
        anchors.fill: parent
        visible: !(screen.controller.loading && !screen.controller.hasCards && screen.controller.error === "")
                 && !(screen.controller.error !== "" && !screen.controller.hasCards && !screen.controller.offline)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.implicitHeight

        Column {
            id: content
            x: screen.expanded ? 24 : 16
            width: scroller.width - 2 * x
            topPadding: 16
            bottomPadding: 24
            spacing: 16

            MetaLine {
                objectName: "dispatch-meta"
                width: content.width
                visible: screen.controller.metaLine !== ""
                parts: [screen.controller.metaLine]
                lineColor: screen.controller.lateCount > 0 ? TavriloTheme.tokens.danger : null
            }

            InlineNotice {
                objectName: "dispatch-offline"
                width: content.width
                visible: screen.controller.offline
                tone: NoticeTone.Danger
                message: screen.controller.offlineNotice
            }

            InlineNotice {
                objectName: "dispatch-error-notice"
                width: content.width
                visible: screen.controller.error !== ""
                tone: NoticeTone.Danger
                message: screen.controller.error
            }

            LaneBoard {
                objectName: "dispatch-board"
                width: content.width
                sideBySide: screen.expanded
                lanes: screen.laneItems
            }

            RidersCash {
                objectName: "riders-cash"
                width: content.width
                visible: screen.controller.showsCash
                rows: screen.controller.cashRows
                // The table's eight columns need the width; narrower, a card per rider.
                asTable: screen.expanded && width >= 1100
                countAction: (row) => settleSheet.ask(row)
            }
        }
    }

    Instantiator {
        model: screen.controller.laneModels
        delegate: Lane {
            id: lane
            required property var modelData
            required property int index
            objectName: "dispatch-lane-" + index
            title: modelData.title
            hint: modelData.hint

            Repeater {
                model: lane.modelData.cards
                DeliveryCard {
                    id: card
                    required property var model
                    width: parent ? parent.width : 0
                    order: model.order
                    assignAction: () => pickDialog.ask("Who is taking it?", screen.controller.riders,
                                                       screen.controller.riderEmptyText, "", false,
                                                       (rider) => screen.controller.assign(card.order.key, rider.id))
                    unassignAction: () => screen.controller.unassign(card.order.key)
                    outAction: () => screen.controller.sendOut(card.order.key)
                    deliveredAction: () => screen.controller.deliver(card.order.key)
                    failAction: () => pickDialog.ask(
                        "Why did " + card.order.orderNo + " come back?", screen.controller.reasons,
                        screen.controller.reasonEmptyText,
                        "The order is voided — nothing is taken from the till and the stock goes back. The reason is what the failed deliveries report counts.",
                        true, (reason) => screen.controller.fail(card.order.key, reason.id))
                    sendAgainAction: () => screen.controller.sendAgain(card.order.key)
                    dropAction: () => screen.controller.dropRefused(card.order.key)
                }
            }
        }
        onObjectAdded: (index, object) => {
            const items = []
            for (let i = 0; i < screen.laneItems.length; ++i) items.push(screen.laneItems[i])
            items.splice(index, 0, object)
            screen.laneItems = items
        }
        onObjectRemoved: (index, object) => {
            const items = []
            for (let i = 0; i < screen.laneItems.length; ++i)
                if (screen.laneItems[i] !== object) items.push(screen.laneItems[i])
            screen.laneItems = items
        }
    }

    DispatchPickDialog {
        id: pickDialog
    }

    SettleSheet {
        id: settleSheet
        onSettled: (riderId, counted, notes) => screen.controller.settle(riderId, counted, notes)
    }

    ClearOrderDialog {
        id: deliverQuestion
        objectName: "dispatch-deliver-question"
        heading: "Clear this order first?"
        keepLabel: "Keep them"
        confirmLabel: "Take the money"
    }
}
