import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Dispatch": the branch's deliveries in four lanes with the steps of each card, and the riders'
// cash below them. The page keeps no state of its own: it redraws from the controller.
ScreenScaffold {
    id: screen
    objectName: "dispatch-screen"

    property DispatchScreenController controller: DispatchScreenController {}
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
            const question = dialogs.made(deliverQuestion)
            question.text = text
            question.clearAction = () => screen.controller.takeMoney(key)
            question.open()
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

    // The board is long on a busy evening, so its cards are made only near the view: side by side
    // each lane is its own list, as tall as its cards up to the window's height; one under another
    // the page is a single list of the lanes' cards under their lane's head.
    Loader {
        id: page
        anchors.fill: parent
        visible: !(screen.controller.loading && !screen.controller.hasCards && screen.controller.error === "")
                 && !(screen.controller.error !== "" && !screen.controller.hasCards && !screen.controller.offline)
        sourceComponent: screen.expanded ? sideBySide : oneUnderAnother
    }

    // The branch's line and the notices over the lanes.
    component BoardTop: Column {
        spacing: 16

        MetaLine {
            objectName: "dispatch-meta"
            width: parent.width
            visible: screen.controller.metaLine !== ""
            parts: [screen.controller.metaLine]
            lineColor: screen.controller.lateCount > 0 ? TavriloTheme.tokens.danger : null
        }

        InlineNotice {
            objectName: "dispatch-offline"
            width: parent.width
            visible: screen.controller.offline
            tone: NoticeTone.Danger
            message: screen.controller.offlineNotice
        }

        InlineNotice {
            objectName: "dispatch-error-notice"
            width: parent.width
            visible: screen.controller.error !== ""
            tone: NoticeTone.Danger
            message: screen.controller.error
        }
    }

    // A lane's title and count over its rule.
    component LaneHead: Column {
        property string title
        property int count

        RowLayout {
            width: parent.width
            spacing: 12

            PlainText {
                objectName: "lane-title"
                Layout.fillWidth: true
                style: TavriloTheme.titleSmall
                elide: Text.ElideRight
                text: title
            }
            PlainText {
                objectName: "lane-count"
                style: TavriloTheme.figuresStyle
                size: 14
                weight: Font.Bold
                color: TavriloTheme.tokens.inkFaint
                text: count
            }
        }
        Item { width: 1; height: 12 }
        Rectangle {
            width: parent.width
            height: 1
            color: TavriloTheme.tokens.line
        }
    }

    // What an empty lane shows in place of cards.
    component LaneHint: DashedOutline {
        property alias text: hintText.text

        implicitHeight: hintText.implicitHeight + 48

        PlainText {
            id: hintText
            x: 12
            y: 24
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
        }
    }

    component BoardCard: DeliveryCard {
        id: card
        assignAction: () => dialogs.made(pickDialog).ask("Who is taking it?", screen.controller.riders,
                                           screen.controller.riderEmptyText, "", false,
                                           (rider) => screen.controller.assign(card.order.key, rider.id))
        unassignAction: () => screen.controller.unassign(card.order.key)
        outAction: () => screen.controller.sendOut(card.order.key)
        deliveredAction: () => screen.controller.deliver(card.order.key)
        failAction: () => dialogs.made(pickDialog).ask(
            "Why did " + card.order.orderNo + " come back?", screen.controller.reasons,
            screen.controller.reasonEmptyText,
            "The order is voided — nothing is taken from the till and the stock goes back. The reason is what the failed deliveries report counts.",
            true, (reason) => screen.controller.fail(card.order.key, reason.id))
        sendAgainAction: () => screen.controller.sendAgain(card.order.key)
        dropAction: () => screen.controller.dropRefused(card.order.key)
    }

    component Cash: RidersCash {
        objectName: "riders-cash"
        visible: screen.controller.showsCash
        rows: screen.controller.cashRows
        // The table's eight columns need the width; narrower, a card per rider.
        asTable: screen.expanded && width >= 1100
        countAction: (row) => dialogs.made(settleSheet).ask(row)
    }

    Component {
        id: sideBySide

        Flickable {
            id: scroller
            objectName: "dispatch-content"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: content.implicitHeight

            Column {
                id: content
                x: 24
                width: scroller.width - 2 * x
                topPadding: 16
                bottomPadding: 24
                spacing: 16

                BoardTop {
                    width: content.width
                }

                Row {
                    id: board
                    objectName: "dispatch-board"
                    width: content.width
                    spacing: 16

                    Repeater {
                        model: screen.controller.laneModels

                        Column {
                            id: lane
                            required property var modelData
                            required property int index
                            objectName: "dispatch-lane-" + index
                            width: (board.width - 3 * board.spacing) / 4
                            spacing: 12

                            LaneHead {
                                width: lane.width
                                title: lane.modelData.title
                                count: lane.modelData.cards.count
                            }
                            LaneHint {
                                objectName: "lane-hint"
                                width: lane.width
                                visible: lane.modelData.cards.count === 0
                                text: lane.modelData.hint
                            }
                            ListView {
                                id: cards
                                objectName: "lane-cards"
                                width: lane.width
                                visible: count > 0
                                // Short lanes show all their cards and leave the page to scroll;
                                // a long one scrolls its own cards within the window.
                                height: Math.min(contentHeight, Math.max(240, scroller.height - 96))
                                interactive: contentHeight > height
                                boundsBehavior: Flickable.StopAtBounds
                                clip: interactive
                                spacing: 12
                                model: lane.modelData.cards
                                delegate: BoardCard {
                                    required property var model
                                    width: cards.width
                                    order: model.order
                                }
                            }
                        }
                    }
                }

                Cash {
                    width: content.width
                }
            }
        }
    }

    Component {
        id: oneUnderAnother

        ListView {
            id: scroller
            objectName: "dispatch-content"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: screen.controller.boardCards
            // A list keeps its first row where it is when the head above it grows (the branch's
            // line comes with the board), so the page holds its top until the dispatcher scrolls.
            property bool atTop: true
            onMovementStarted: atTop = false
            onOriginYChanged: if (atTop) contentY = originY

            header: Item {
                objectName: "dispatch-board"
                width: scroller.width
                height: top.height + 32
                BoardTop {
                    id: top
                    x: 16
                    y: 16
                    width: parent.width - 2 * x
                }
            }

            section.property: "lane"
            section.delegate: Item {
                required property string section
                readonly property var lane: screen.controller.laneModels[Number(section)]
                width: scroller.width
                // Lanes one under another stand 24 apart.
                height: head.height + 12 + (Number(section) > 0 ? 24 : 0)
                LaneHead {
                    id: head
                    x: 16
                    y: parent.height - height - 12
                    width: parent.width - 2 * x
                    title: parent.lane.title
                    count: parent.lane.cards.count
                }
            }

            delegate: Item {
                id: row
                required property var model
                width: scroller.width
                height: (row.model.hint === "" ? 12 : 0) + (shown.item ? shown.item.height : 0)
                Loader {
                    id: shown
                    x: 16
                    width: parent.width - 2 * x
                    sourceComponent: row.model.hint === "" ? cardRow : hintRow
                }
                Component {
                    id: cardRow
                    BoardCard {
                        order: row.model.order
                    }
                }
                Component {
                    id: hintRow
                    LaneHint {
                        objectName: "lane-hint"
                        text: row.model.hint
                    }
                }
            }

            footer: Item {
                width: scroller.width
                height: cash.visible ? cash.height + 40 : 24
                Cash {
                    id: cash
                    x: 16
                    y: 16
                    width: parent.width - 2 * x
                }
            }
        }
    }

    // The dialogs are made the first time they open, not with the board, and kept after.
    Item {
        id: dialogs
        anchors.fill: parent

        // The dialog of that Loader, made now if it was not yet.
        function made(loader) {
            loader.active = true
            return loader.item
        }

        Loader {
            id: pickDialog
            active: false
            sourceComponent: DispatchPickDialog {
                parent: dialogs
            }
        }

        Loader {
            id: settleSheet
            active: false
            sourceComponent: SettleSheet {
                parent: dialogs
                onSettled: (riderId, counted, notes) => screen.controller.settle(riderId, counted, notes)
            }
        }

        Loader {
            id: deliverQuestion
            active: false
            sourceComponent: ClearOrderDialog {
                objectName: "dispatch-deliver-question"
                heading: "Clear this order first?"
                keepLabel: "Keep them"
                confirmLabel: "Take the money"
            }
        }
    }
}
