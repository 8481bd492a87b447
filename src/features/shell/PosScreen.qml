import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The till: the boot screen's selling stage. It shows the menu's loading placeholder, the menu
// error with "Try again", or the selling frame: the standing strip over one of three layouts
// chosen by the window size, inside the till's keys (scanner and shortcuts) and the customer
// display mirror. It is also the navigator of the till's places: the till is its first screen and
// a place's screen is the only one ever above it.
Item {
    id: pos
    objectName: "pos-screen"

    // The boot screen's sign-out handler.
    signal signedOut()

    // The place whose screen stands above the till ("till" while none does).
    property string currentPlace: "till"

    // Each place's screen, by place; a place without one here is not offered anywhere. They are
    // named by file, so each is compiled when its place first opens rather than with the till.
    readonly property var screens: ({
        "held": Qt.resolvedUrl("../outbox/OutboxScreen.qml"),
        "sales": Qt.resolvedUrl("../sales/SalesScreen.qml"),
        "printers": Qt.resolvedUrl("../printing/PrintersScreen.qml"),
        "openOrders": Qt.resolvedUrl("../sales/TablesScreen.qml"),
        "dispatch": Qt.resolvedUrl("../dispatch/DispatchScreen.qml"),
        "support": Qt.resolvedUrl("../support/SupportScreen.qml"),
        "expenses": Qt.resolvedUrl("../expenses/ExpensesScreen.qml"),
        "help": Qt.resolvedUrl("../support/HelpScreen.qml"),
        "drawers": Qt.resolvedUrl("../shifts/PastDrawersScreen.qml"),
        "cash": Qt.resolvedUrl("../cash_movements/CashMovementsScreen.qml"),
        "payables": Qt.resolvedUrl("../payables/PayablesScreen.qml")
    })

    // What a place's screen is given besides the rail.
    readonly property var screenProperties: ({
        // The sales screen's held-sales link opens that place.
        "sales": { openOutbox: () => pos.goTo("held") },
        // A recalled order is on the till.
        "openOrders": { leaveAction: () => pos.goTo("till") }
    })

    readonly property alias frame: tillFrame
    readonly property alias navigator: navigator

    function hasScreen(place) {
        return place === "till" || pos.screens[place] !== undefined
    }

    // Whether the shop, the user and the outbox let `place` show; `railPlace` is where the asking
    // rail stands.
    function allowed(place, railPlace) {
        switch (place) {
        case "drawers": return tillFrame.drawersRequired
        case "dispatch": return tillFrame.dispatches
        case "cash": return tillFrame.movesCash
        case "payables": return tillFrame.paysSuppliers
        case "expenses": return spendRights.mayRecord
        case "held": return tillFrame.pending > 0 || tillFrame.needsAttention > 0 || railPlace === "held"
        default: return true
        }
    }

    // Back to the till, then, for any other place, its screen above it.
    function goTo(place) {
        if (navigator.depth > 1) navigator.pop(null, StackView.Immediate)
        pos.currentPlace = "till"
        if (place === "till" || !pos.hasScreen(place)) return
        pos.currentPlace = place
        navigator.push(pos.screens[place], Object.assign({ rail: pushedRail }, pos.screenProperties[place]),
                       StackView.Immediate)
    }

    function signOut() { pos.signedOut() }

    TillFrameController { id: tillFrame }
    SpendRights { id: spendRights }
    // The version answer: the banner over the selling area, and the screen that takes the whole
    // till's place while an update is required.
    AppUpdateController { id: updates }

    StackView {
        id: navigator
        objectName: "pos-navigator"
        anchors.fill: parent
        visible: !updates.requiresUpdate
        enabled: visible
        initialItem: till
        onDepthChanged: if (depth === 1) pos.currentPlace = "till"
    }

    Component {
        id: pushedRail
        NavRail {
            place: pos.currentPlace
            frame: tillFrame
            navigation: pos
        }
    }

    Loader {
        anchors.fill: parent
        active: updates.requiresUpdate
        sourceComponent: UpdateRequiredScreen { controller: updates }
    }

    Component {
        id: till
        Rectangle {
            objectName: "pos-till"
            color: TavriloTheme.tokens.background

            // Nothing of the selling area lives under the required-update screen: no banner
            // rings or polls behind it.
            Loader {
                anchors.fill: parent
                active: !updates.requiresUpdate
                sourceComponent: tillFrame.menuView === "loaded" ? selling
                               : tillFrame.menuView === "failed" ? menuError : loading
            }
        }
    }

    Component {
        id: loading
        Item {
            objectName: "pos-loading"
            ProductGridSkeleton {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: menuError
        Item {
            objectName: "pos-menu-error"

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(440, parent.width - 48)
                spacing: 0

                PlainText {
                    objectName: "pos-menu-error-title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    style: TavriloTheme.titleLarge
                    text: "The menu could not be loaded"
                }
                PlainText {
                    objectName: "pos-menu-error-text"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: tillFrame.menuError
                }
                SetupSubmit {
                    objectName: "pos-menu-retry"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 220
                    Layout.topMargin: 20
                    label: "Try again"
                    pressAction: () => tillFrame.retryMenu()
                }
            }
        }
    }

    Component {
        id: selling
        TillKeys {
            objectName: "pos-selling"

            CustomerDisplayBridge {}

            // The rail of the expanded till stands beside the banners, from the window's top, as
            // it does on every screen the till opens.
            Loader {
                id: sellingRail
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                active: Breakpoint.fromSize(pos.Window.width, pos.Window.height) === Breakpoint.Expanded
                visible: active
                sourceComponent: NavRail {
                    place: "till"
                    frame: tillFrame
                    navigation: pos
                }
            }

            ColumnLayout {
                id: sellingColumn
                anchors.left: sellingRail.active ? sellingRail.right : parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                spacing: 0

                StandingStrip {
                    id: standing
                    Layout.fillWidth: true
                }
                UpdateBanner {
                    id: updateBanner
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    controller: updates
                }
                PassBanner {
                    id: passBanner
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    branchId: tillFrame.branchId
                    mine: true
                }
                AnnouncementBanner {
                    Layout.fillWidth: true
                    every: 300
                    // The products keep two rows: the strips give way to them first.
                    folded: sellingColumn.height - unfoldedMost
                            - [standing, updateBanner, passBanner, incomingBanner].reduce(
                                (sum, banner) => sum + (banner.visible ? banner.height : 0), 0)
                            < (layout.item ? layout.item.floor : 0)
                }
                // Call-centre orders take their own room: the search, the categories and the order
                // type stay in reach while an order waits.
                IncomingBanner {
                    id: incomingBanner
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    symbol: tillFrame.symbol
                }
                ResponsiveLayout {
                    id: layout
                    objectName: "pos-layout"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    compact: compactLayout
                    medium: mediumLayout
                    expanded: expandedLayout
                }
            }
        }
    }

    Component {
        id: expandedLayout
        ColumnLayout {
            objectName: "pos-expanded"
            spacing: 0

            // The least height that leaves the products two rows.
            readonly property real floor: expandedBrowser.floor + statusStrip.implicitHeight

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                MenuBrowser {
                    id: expandedBrowser
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                Loader {
                    objectName: "pos-cart-column"
                    Layout.fillHeight: true
                    Layout.preferredWidth: pos.Window.width >= 1440 ? 440 : 400
                    sourceComponent: cartColumn
                }
            }
            // Across the menu and the cart: its cells and key hints need the width.
            StatusStrip {
                id: statusStrip
                Layout.fillWidth: true
                frame: tillFrame
                navigation: pos
            }
        }
    }

    Component {
        id: mediumLayout
        ColumnLayout {
            id: mediumPos
            objectName: "pos-medium"
            spacing: 0

            // The least height that leaves the products two rows: the cart then stands as the strip.
            readonly property real floor: mediumBar.implicitHeight + mediumBrowser.floor + cartFoot.implicitHeight
            // The docked cart gives way to the products' two rows; where too little of it would be
            // left to show a line with its totals and action, the strip and its sheet take its place.
            readonly property real cartHeight: Math.min(420, pos.Window.height / 2,
                                                        height - mediumBar.height - mediumBrowser.floor)
            readonly property bool docked: cartHeight >= 300

            TopBar {
                id: mediumBar
                Layout.fillWidth: true
                frame: tillFrame
                navigation: pos
            }
            MenuBrowser {
                id: mediumBrowser
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            Loader {
                objectName: "pos-cart-docked"
                Layout.fillWidth: true
                Layout.preferredHeight: mediumPos.cartHeight
                visible: mediumPos.docked
                active: visible
                sourceComponent: cartColumn
            }
            CartFoot {
                id: cartFoot
                Layout.fillWidth: true
                visible: !mediumPos.docked
            }
        }
    }

    Component {
        id: compactLayout
        ColumnLayout {
            objectName: "pos-compact"
            spacing: 0

            readonly property real floor: compactBar.implicitHeight + compactBrowser.floor + compactFoot.implicitHeight

            TopBar {
                id: compactBar
                Layout.fillWidth: true
                compact: true
                frame: tillFrame
                navigation: pos
            }
            MenuBrowser {
                id: compactBrowser
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            CartFoot {
                id: compactFoot
                Layout.fillWidth: true
            }
        }
    }

    // The cart as a strip with the main action at the foot of the window, opening the cart sheet.
    component CartFoot: CartStrip {
        id: foot
        frame: tillFrame
        // A notice ("Cola — Can added.") floats above the strip, never over its main action.
        readonly property real noticeClearance: visible ? height : 0
        onNoticeClearanceChanged: Notices.keepClear = noticeClearance
        Component.onCompleted: Notices.keepClear = noticeClearance
        Component.onDestruction: Notices.keepClear = 0
        action: Component {
            PrimaryAction { inPanel: false }
        }
        onOpenRequested: {
            foot.sheetOpen = true
            sheet.open()
        }

        CartSheet {
            id: sheet
            frame: tillFrame
            content: cartColumn
            onClosed: foot.sheetOpen = false
        }
    }

    // The cart panel, in the wide layout's side column, docked under the menu or in the cart sheet.
    Component {
        id: cartColumn
        Rectangle {
            objectName: "pos-cart"
            color: TavriloTheme.tokens.surface
            CartPanel {
                anchors.fill: parent
                anchors.leftMargin: 1
                anchors.topMargin: 1
            }
            Rectangle {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 1
                color: TavriloTheme.tokens.line
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: TavriloTheme.tokens.line
            }
        }
    }
}
