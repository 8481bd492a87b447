import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The navigation rail of the expanded till and of every screen the till opens: the drawer, the
// till's places, the theme switch and sign-out. It stands from the window's top on every screen, so
// a spot on it is the same place everywhere; taller than the window, it scrolls and shows so. A place shows only when this till has its screen
// (`navigation.hasScreen`) and the shop or the user allows it (`navigation.allowed`); tapping one
// goes there through the till screen, which never stacks one place's screen on another.
Rectangle {
    id: rail
    objectName: "nav-rail"

    // The place of the screen the rail stands on.
    property string place: "till"
    // The frame state; its own on the current registry when none is given.
    property TillFrameController frame: TillFrameController {}
    // The till screen: goTo, hasScreen, allowed, signOut. Without one only the rail's own place shows.
    property var navigation: null

    readonly property bool dense: height < 960
    readonly property bool menuLoaded: frame.menuStatus === "loaded"

    // The till's places in rail order; "help" and "support" sit at the foot.
    readonly property var places: [
        { place: "till", label: "Till", icon: "point_of_sale" },
        { place: "openOrders", label: "Open", icon: "table_restaurant" },
        { place: "sales", label: "Sales", icon: "receipt_long" },
        { place: "drawers", label: "Drawers", icon: "inventory" },
        { place: "cash", label: "Cash", icon: "swap_vert" },
        { place: "dispatch", label: "Dispatch", icon: "bike" },
        { place: "payables", label: "Suppliers", icon: "local_shipping" },
        { place: "expenses", label: "Expenses", icon: "receipt" },
        { place: "printers", label: "Printers", icon: "print" },
        { place: "held", label: "Held", icon: "cloud_upload" }
    ]
    readonly property var footPlaces: [
        { place: "help", label: "Help", icon: "help" },
        { place: "support", label: "Support", icon: "support_agent" }
    ]

    function shows(entry) {
        if (!navigation) return entry.place === rail.place
        return navigation.hasScreen(entry.place) && navigation.allowed(entry.place, rail.place)
    }
    function toneOf(place) {
        if (place !== "held") return null
        return frame.needsAttention > 0 ? TavriloTheme.tokens.danger : TavriloTheme.tokens.warning
    }
    function countOf(place) {
        if (place !== "held") return 0
        return frame.needsAttention > 0 ? frame.needsAttention : frame.pending
    }

    implicitWidth: 76
    color: TavriloTheme.tokens.surface

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: TavriloTheme.tokens.line
    }

    SignOut {
        id: signOut
        fromAnywhere: true
        onLeaving: if (rail.navigation) rail.navigation.goTo("till")
    }

    Flickable {
        id: scroller
        objectName: "nav-rail-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, top.height + foot.height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: top
            width: scroller.width

            Item {
                width: parent.width
                height: 44
                BrandIcon { anchors.centerIn: parent }
            }

            RailCell {
                objectName: "rail-drawer"
                visible: rail.frame.drawersKept
                dense: rail.dense
                iconName: "point_of_sale"
                iconFilled: !rail.frame.drawerOpen
                label: "Drawer"
                tone: rail.frame.drawerOpen ? null : TavriloTheme.tokens.warning
                tooltip: rail.frame.drawerOpen ? "Close the drawer (F7)" : "Open the drawer (F7)"
                tapAction: () => rail.frame.openDrawerSheet(rail)
            }

            Repeater {
                model: rail.places
                delegate: RailCell {
                    required property var modelData
                    objectName: "rail-" + modelData.place
                    visible: rail.shows(modelData)
                    dense: rail.dense
                    iconName: modelData.icon
                    label: modelData.label
                    selected: modelData.place === rail.place
                    tone: rail.toneOf(modelData.place)
                    count: rail.countOf(modelData.place)
                    tapAction: selected || !rail.menuLoaded ? null : () => rail.navigation.goTo(modelData.place)
                }
            }

        }

        // At the bottom when there is room, else straight under the places.
        Column {
            id: foot
            width: scroller.width
            y: Math.max(top.height, scroller.height - height)

            RailCell {
                objectName: "rail-theme"
                dense: rail.dense
                iconName: "brightness"
                label: TavriloTheme.dark ? "Light" : "Dark"
                tapAction: () => TavriloTheme.toggle()
            }

            Repeater {
                model: rail.footPlaces
                delegate: RailCell {
                    required property var modelData
                    objectName: "rail-" + modelData.place
                    visible: rail.shows(modelData)
                    dense: rail.dense
                    iconName: modelData.icon
                    label: modelData.label
                    selected: modelData.place === rail.place
                    tapAction: selected || !rail.menuLoaded ? null : () => rail.navigation.goTo(modelData.place)
                }
            }

            RailCell {
                objectName: "rail-sign-out"
                dense: rail.dense
                iconName: "logout"
                label: "Sign out"
                tapAction: () => signOut.run()
            }
        }

        ScrollIndicator.vertical: ScrollIndicator {
            objectName: "nav-rail-indicator"
            active: scroller.contentHeight > scroller.height
        }
    }

    // A rail taller than the window says so at its foot; a tap brings up the cells below.
    AbstractButton {
        id: more
        objectName: "nav-rail-more"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 1
        anchors.bottom: parent.bottom
        height: 28
        visible: scroller.contentHeight > scroller.height && !scroller.atYEnd
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        Accessible.name: "More places below"
        onClicked: scroller.contentY = scroller.contentHeight - scroller.height

        background: Rectangle {
            color: TavriloTheme.tokens.surface
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: TavriloTheme.tokens.line
            }
        }
        contentItem: Item {
            Glyph {
                anchors.centerIn: parent
                name: "expand_more"
                size: 20
                color: more.hovered ? TavriloTheme.tokens.ink : TavriloTheme.tokens.inkMuted
            }
        }
    }
}
