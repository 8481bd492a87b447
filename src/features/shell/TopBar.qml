import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The top bar of the medium and compact till: who is signed in, whether the till is online, the
// held-sales and drawer buttons and the "More" menu that opens the till's other screens. The
// places of the menu come from `navigation` (the till screen), which leaves out a place whose
// screen this till does not have.
Rectangle {
    id: bar
    objectName: "top-bar"

    // The frame state; its own on the current registry when none is given.
    property TillFrameController frame: TillFrameController {}
    // The till screen: goTo, hasScreen, allowed, signOut. Without one the bar offers no place.
    property var navigation: null
    property bool compact: false

    implicitHeight: compact ? 60 : 68
    color: TavriloTheme.tokens.surface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: TavriloTheme.tokens.line
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.compact ? 12 : 16
        anchors.rightMargin: bar.compact ? 12 : 16
        spacing: 0

        BrandIcon {
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 8
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            PlainText {
                objectName: "top-bar-title"
                Layout.fillWidth: true
                style: TavriloTheme.titleMedium
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
                text: bar.frame.title
            }
            PlainText {
                objectName: "top-bar-subtitle"
                Layout.fillWidth: true
                visible: bar.frame.hasSession && text !== ""
                style: TavriloTheme.figuresStyle
                size: 11
                color: TavriloTheme.tokens.inkMuted
                maximumLineCount: 1
                elide: Text.ElideRight
                text: bar.frame.roleLine
            }
        }

        OnlineChip {
            objectName: "top-bar-online"
            Layout.alignment: Qt.AlignVCenter
            offline: bar.frame.offline
        }

        BarButton {
            objectName: "top-bar-held"
            Layout.leftMargin: 8
            visible: bar.navigation !== null && (bar.frame.pending > 0 || bar.frame.needsAttention > 0)
            iconName: "cloud_upload"
            label: "Held sales"
            tone: bar.frame.needsAttention > 0 ? TavriloTheme.tokens.danger : TavriloTheme.tokens.warning
            count: bar.frame.needsAttention > 0 ? bar.frame.needsAttention : bar.frame.pending
            tapAction: () => bar.navigation.goTo("held")
        }

        BarButton {
            objectName: "top-bar-drawer"
            Layout.leftMargin: 8
            visible: bar.frame.drawersKept
            iconName: "point_of_sale"
            iconFilled: !bar.frame.drawerOpen
            label: bar.frame.drawerOpen ? "Close the drawer" : "Open the drawer"
            tone: bar.frame.drawerOpen ? TavriloTheme.tokens.inkMuted : TavriloTheme.tokens.warning
            tapAction: () => bar.frame.openDrawerSheet(bar)
        }

        BarButton {
            id: more
            objectName: "top-bar-more"
            Layout.leftMargin: 8
            iconName: "more_vert"
            label: "More"
            tapAction: () => menu.show()
        }
    }

    SignOut {
        id: signOut
        onSignedOut: if (bar.navigation) bar.navigation.signOut()
    }

    // The menu is made the first time it opens, not with the bar.
    Loader {
        id: menu
        active: false
        function show() {
            menu.active = true
            menu.item.open()
        }

        sourceComponent: Popup {
            id: popup
            objectName: "top-bar-menu"

            readonly property var entries: [
                { key: "open-orders", label: "Open orders", icon: "table_restaurant", place: "openOrders" },
                { key: "dispatch", label: "Dispatch", icon: "bike", place: "dispatch" },
                { key: "sales", label: "Sales on this till", icon: "receipt_long", place: "sales" },
                { key: "past-drawers", label: "Past drawers", icon: "inventory", place: "drawers" },
                { key: "cash", label: "Cash in / out", icon: "swap_vert", place: "cash" },
                { key: "suppliers", label: "Suppliers", icon: "local_shipping", place: "payables" },
                { key: "expenses", label: "Expenses", icon: "receipt", place: "expenses" },
                { key: "printers", label: "Printers", icon: "print", place: "printers" },
                { key: "refresh", label: "Refresh menu", icon: "refresh", run: () => bar.frame.refreshMenu() },
                { key: "help", label: "Help", icon: "help", place: "help" },
                { key: "support", label: "Support", icon: "support_agent", place: "support" },
                { key: "theme", label: TavriloTheme.dark ? "Light mode" : "Dark mode", icon: "brightness",
                  run: () => TavriloTheme.toggle() },
                { key: "sign-out", label: "Sign out", icon: "logout", run: () => signOut.run() }
            ]

            parent: more
            y: more.height + 4
            x: more.width - width
            width: 248
            // Kept inside the window; a window too short for every entry scrolls them.
            margins: 8
            padding: 6
            modal: false
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

            background: Rectangle {
                radius: 12
                color: TavriloTheme.tokens.surface
                border.width: 1
                border.color: TavriloTheme.tokens.line
            }

            contentItem: Flickable {
                objectName: "top-bar-menu-entries"
                implicitHeight: entryColumn.implicitHeight
                contentHeight: entryColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollIndicator.vertical: ScrollIndicator { active: true }

                Column {
                    id: entryColumn
                    Repeater {
                        model: popup.entries.filter(e => !e.place || (bar.navigation !== null
                                                   && bar.navigation.hasScreen(e.place) && bar.navigation.allowed(e.place)))
                        delegate: AbstractButton {
                            id: entry
                            required property var modelData
                            objectName: "more-" + modelData.key
                            width: 236
                            implicitHeight: 44
                            hoverEnabled: true
                            text: modelData.label
                            onClicked: {
                                popup.close()
                                if (modelData.run) modelData.run()
                                else bar.navigation.goTo(modelData.place)
                            }
                            background: Rectangle {
                                radius: 8
                                color: entry.pressed || entry.hovered ? TavriloTheme.tokens.muted : "transparent"
                            }
                            contentItem: Row {
                                leftPadding: 10
                                spacing: 12
                                Glyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: entry.modelData.icon
                                    size: 20
                                    color: TavriloTheme.tokens.inkMuted
                                }
                                PlainText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    style: TavriloTheme.bodyMedium
                                    text: entry.text
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
