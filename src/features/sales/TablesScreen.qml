import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import QtQuick.Templates as T
import Tavrilo

// "Open orders": every order placed and not yet paid, in lanes by order type, with recall, the
// pre-payment bill, the kitchen slips and decline on each card. The page keeps no state: it
// redraws from the controller; a recall leaves it.
ScreenScaffold {
    id: screen
    objectName: "tables-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property TablesScreenController controller: TablesScreenController {}
    // What a recall does to leave the screen; Back when none is given.
    property var leaveAction: null
    // The lanes the board shows, in the order of the controller's lanes.
    property list<Lane> laneItems

    readonly property bool expanded: Breakpoint.fromSize(screen.windowWidth, screen.windowHeight)
                                     === Breakpoint.Expanded

    function leave() {
        if (screen.leaveAction) screen.leaveAction()
        else screen.goBack()
    }

    title: "Open orders"
    maxWidth: 1760

    actions: [
        ScreenAction {
            objectName: "tables-refresh"
            icon.name: "refresh"
            label: "Refresh"
            busy: screen.controller.loading
            pressAction: () => screen.controller.load()
        }
    ]

    Component.onCompleted: {
        screen.controller.dialogHost = screen
        // Read once the page is built, not while it builds.
        Qt.callLater(() => screen.controller.load())
    }

    Connections {
        target: screen.controller
        function onRecallAsked(key, text) {
            recallQuestion.text = text
            recallQuestion.clearAction = () => screen.controller.take(key)
            recallQuestion.open()
        }
        function onCloseRequested() { screen.leave() }
    }

    Spinner {
        objectName: "tables-spinner"
        anchors.centerIn: parent
        visible: screen.controller.loading
        size: 32
        stroke: 3
        color: TavriloTheme.tokens.primary
    }

    SalesMessage {
        objectName: "tables-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !screen.controller.loading && screen.controller.error !== ""
        icon: "cloud_off"
        title: "Cannot read the tables"
        text: screen.controller.error
        actionLabel: "Try again"
        action: () => screen.controller.load()
    }

    SalesMessage {
        objectName: "tables-empty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !screen.controller.loading && screen.controller.error === "" && !screen.controller.hasOrders
        icon: "table_restaurant"
        title: "Nothing waiting"
        text: "An order placed but not yet paid for shows up here — a table this branch is holding, or a phone order it has accepted."
    }

    Flickable {
        id: scroller
        objectName: "tables-content"
        anchors.fill: parent
        visible: !screen.controller.loading && screen.controller.error === "" && screen.controller.hasOrders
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

            InlineNotice {
                objectName: "tables-notice"
                width: content.width
                visible: screen.controller.notice !== ""
                tone: NoticeTone.Warning
                message: screen.controller.notice
            }

            LaneBoard {
                objectName: "tables-board"
                width: content.width
                sideBySide: screen.expanded
                lanes: screen.laneItems
            }
        }
    }

    Instantiator {
        model: screen.controller.lanes
        delegate: Lane {
            id: lane
            readonly property string laneKey: model.key
            readonly property var laneCards: model.cards
            objectName: "tables-lane-" + laneKey
            title: model.title
            hint: model.hint

            Repeater {
                model: lane.laneCards
                TableCard {
                    id: card
                    readonly property string key: model.key
                    readonly property string label: model.label
                    readonly property bool local: model.local
                    width: parent ? parent.width : 0
                    objectName: "table-card-" + key
                    heading: model.heading
                    amountLabel: model.amountLabel
                    amount: model.amount
                    meta: model.meta
                    tags: model.tags
                    doubled: model.doubled
                    canRecall: model.canRecall
                    canBill: model.canBill
                    canReprintKitchen: model.canReprintKitchen
                    canDecline: model.canDecline
                    symbol: screen.controller.currencySymbol
                    recallAction: () => screen.controller.recall(card.key)
                    billAction: () => screen.controller.printBill(card.key)
                    kitchenAction: () => screen.controller.reprintKitchen(card.key)
                    declineAction: () => {
                        if (card.local) {
                            dropQuestion.heading = "Drop " + card.label + "?"
                            dropQuestion.clearAction = () => screen.controller.drop(card.key)
                            dropQuestion.open()
                        } else {
                            declineDialog.ask(card.label, (reason) => screen.controller.decline(card.key, reason))
                        }
                    }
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

    ClearOrderDialog {
        id: recallQuestion
        objectName: "tables-recall-question"
        heading: "Clear this order first?"
        keepLabel: "Keep them"
        confirmLabel: "Recall anyway"
    }

    ClearOrderDialog {
        id: dropQuestion
        objectName: "tables-drop-question"
        text: "This table is parked on this till alone — the server has never heard of it. Dropping it leaves no record anywhere."
        keepLabel: "Keep it"
        confirmLabel: "Drop it"
    }

    TableDeclineDialog {
        id: declineDialog
    }
}
