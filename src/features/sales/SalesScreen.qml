import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import QtQuick.Templates as T
import Tavrilo

// "Sales on this till": the sales of one business day, or of one drawer of it, in lanes by order
// type, with the sales still waiting to go up, the drawer's figures and "Print again" on each
// sale. The page keeps no state: it redraws from the controller.
ScreenScaffold {
    id: screen
    objectName: "sales-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property SalesScreenController controller: SalesScreenController {}
    // What a waiting sale's tap opens (the held sales); nothing when not given.
    property var openOutbox: null
    // The lanes the board shows, in the order of the controller's lanes.
    property list<Lane> laneItems

    readonly property bool expanded: Breakpoint.fromSize(screen.windowWidth, screen.windowHeight)
                                     === Breakpoint.Expanded

    title: "Sales on this till"
    maxWidth: 1760

    actions: [
        ScreenAction {
            objectName: "sales-day"
            icon.name: "calendar"
            label: screen.controller.dayLabel
            pressAction: () => dateDialog.ask(screen.controller.firstShownDay)
        },
        ScreenAction {
            objectName: "sales-shift"
            icon.name: "clock"
            label: screen.controller.shiftLabel
            pressAction: () => shiftSheet.ask(screen.controller.shiftChoices)
        },
        ScreenAction {
            objectName: "sales-refresh"
            icon.name: "refresh"
            label: "Refresh"
            busy: screen.controller.reading
            pressAction: () => screen.controller.load()
        }
    ]

    // Read once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.start())

    Spinner {
        objectName: "sales-spinner"
        anchors.centerIn: parent
        visible: screen.controller.firstRead
        size: 32
        stroke: 3
        color: TavriloTheme.tokens.primary
    }

    SalesMessage {
        objectName: "sales-problem"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !screen.controller.firstRead && screen.controller.readProblem !== ""
        icon: "cloud_off"
        title: "Cannot read the sales"
        text: screen.controller.readProblem
        actionLabel: "Try again"
        action: () => screen.controller.load()
    }

    Flickable {
        id: scroller
        objectName: "sales-content"
        anchors.fill: parent
        visible: !screen.controller.firstRead && screen.controller.readProblem === ""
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

            WrapRow {
                objectName: "sales-till-line"
                maxWidth: content.width
                spacing: 12
                StatusTag {
                    objectName: "sales-till-name"
                    visible: screen.controller.tillName !== ""
                    label: screen.controller.tillName
                    tone: TavriloTheme.tokens.success
                }
                PlainText {
                    objectName: "sales-cashier"
                    visible: screen.controller.cashierName !== ""
                    height: 22
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: "Cashier: " + screen.controller.cashierName
                }
                PlainText {
                    objectName: "sales-drawer"
                    height: 22
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.bodySmall
                    weight: Font.Medium
                    color: screen.controller.drawerOpen ? TavriloTheme.tokens.success : TavriloTheme.tokens.warning
                    text: screen.controller.drawerText
                }
            }

            InlineNotice {
                objectName: "sales-copy-notice"
                width: content.width
                visible: screen.controller.copyNotice !== ""
                tone: NoticeTone.Warning
                message: screen.controller.copyNotice
            }

            SalesFigures {
                objectName: "sales-figures"
                width: content.width
                visible: screen.controller.figures.length > 0
                cells: screen.controller.figures
                symbol: screen.controller.currencySymbol
                copyNote: screen.controller.figuresCopyNote
            }

            PlainText {
                objectName: "sales-whole-day-note"
                width: content.width
                visible: text !== ""
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                text: screen.controller.wholeDayNote
            }

            PlainText {
                objectName: "sales-print-sentence"
                width: content.width
                visible: text !== ""
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                text: screen.controller.printSentence
            }

            LaneBoard {
                id: board
                objectName: "sales-board"
                width: content.width
                visible: screen.controller.boardShown
                sideBySide: screen.expanded
                lanes: screen.laneItems
            }

            SalesMessage {
                objectName: "sales-empty"
                width: content.width
                visible: !screen.controller.boardShown
                icon: "receipt"
                title: "Nothing rung on this day"
                text: screen.controller.emptyText
            }
        }
    }

    Instantiator {
        model: screen.controller.lanes
        delegate: Lane {
            id: lane
            readonly property string laneKey: model.key
            readonly property var laneCards: model.cards
            objectName: "sales-lane-" + laneKey
            title: model.title
            hint: model.hint

            Repeater {
                model: lane.laneCards
                SalesCard {
                    width: parent ? parent.width : 0
                    kind: model.kind
                    orderId: model.orderId
                    title: model.title
                    hasTotal: model.hasTotal
                    total: model.total
                    voided: model.voided
                    metaLine: model.metaLine
                    chips: model.chips
                    tags: model.tags
                    cashier: model.cashier
                    printing: model.printing
                    hidden: model.hidden
                    symbol: screen.controller.currencySymbol
                    openAction: screen.openOutbox
                    onPrintAsked: screen.controller.reprint(orderId)
                    onSaleAsked: screen.controller.openSale(screen, lane.laneKey, model.cardKey)
                    onMoreAsked: screen.controller.openLane(lane.laneKey)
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

    SalesShiftSheet {
        id: shiftSheet
        parent: T.Overlay.overlay
        onChosen: (id) => screen.controller.pickShift(id)
    }

    SalesDateDialog {
        id: dateDialog
        earliest: screen.controller.earliestDay
        latest: screen.controller.latestDay
        offers: (day) => screen.controller.offersDay(day)
        onChosen: (day) => screen.controller.pickDay(day)
    }
}
