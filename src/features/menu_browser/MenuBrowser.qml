import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The selling half of the till: the search field (which also takes scanned codes), the category
// strip and the products of the chosen category that match the search. On an expanded window the
// field sits in a header with its F3 chip and a "Refresh" button; otherwise it stands alone and the
// top bar offers the refresh.
Item {
    id: browser
    objectName: "menu-browser"

    readonly property int breakpoint: Breakpoint.fromSize(Window.width, Window.height)
    readonly property bool expanded: breakpoint === Breakpoint.Expanded
    readonly property bool compact: breakpoint === Breakpoint.Compact
    property alias controller: logic
    // The least height that still shows the search, the categories and two rows of products.
    readonly property real floor: header.implicitHeight + categories.implicitHeight + products.floor

    MenuBrowserController {
        id: logic
        Component.onCompleted: setContext(browser)
        onSearchChanged: if (field.text !== search) field.text = search
        onFocusSearchRequested: {
            field.forceActiveFocus()
            field.selectAll()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: header
            objectName: "menu-browser-header"
            Layout.fillWidth: true
            implicitHeight: browser.expanded ? 76 : 64

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: browser.compact ? 12 : 16
                anchors.rightMargin: browser.compact ? 12 : 16
                spacing: 12

                Rectangle {
                    objectName: "menu-search-box"
                    Layout.fillWidth: true
                    implicitHeight: browser.expanded ? 52 : 48
                    radius: 12
                    color: TavriloTheme.tokens.fieldFill
                    border.width: field.activeFocus ? 2 : 1
                    border.color: field.activeFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 12
                        spacing: 10

                        Glyph {
                            name: "search"
                            size: 20
                            color: TavriloTheme.tokens.inkMuted
                        }
                        BareInput {
                            id: field
                            objectName: "menu-search"
                            Layout.fillWidth: true
                            hint: browser.expanded ? "Search a product, or scan a barcode" : "Search or scan…"
                            inputMethodHints: Qt.ImhNoPredictiveText
                            EnterKey.type: Qt.EnterKeySearch
                            onTextEdited: logic.setSearch(text)
                            onAccepted: logic.submitSearch(text)
                        }
                        KeyChip {
                            objectName: "menu-search-key"
                            visible: browser.expanded
                            key: "F3"
                        }
                    }
                }
                AbstractButton {
                    id: refresh
                    objectName: "menu-refresh"
                    visible: browser.expanded
                    enabled: !logic.refreshing
                    implicitHeight: 52
                    implicitWidth: refreshRow.implicitWidth + 32
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true
                    text: "Refresh"
                    onClicked: logic.refresh()

                    background: Rectangle {
                        radius: 12
                        color: refresh.pressed || refresh.hovered ? TavriloTheme.tokens.muted : TavriloTheme.tokens.surface
                        border.width: refresh.visualFocus ? 2 : 1
                        border.color: refresh.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
                    }
                    contentItem: Item {
                        Row {
                            id: refreshRow
                            anchors.centerIn: parent
                            spacing: 8
                            opacity: refresh.enabled ? 1 : 0.5

                            Glyph {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "refresh"
                                size: 18
                                color: TavriloTheme.tokens.ink
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                style: TavriloTheme.labelLarge
                                weight: Font.Bold
                                text: refresh.text
                            }
                        }
                    }
                }
            }
        }

        CategoryStrip {
            id: categories
            objectName: "menu-categories"
            Layout.fillWidth: true
            categories: logic.categories
            selectedId: logic.selectedCategory
            counts: logic.counts
            total: browser.compact ? -1 : logic.total
            selectAction: id => logic.selectCategory(id)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProductBrowser {
                id: products
                objectName: "menu-products"
                anchors.fill: parent
                visible: !logic.nothingFound
                products: logic.products
                symbol: logic.symbol
                compact: browser.compact
                tapAction: product => logic.tap(product)
            }

            Column {
                objectName: "menu-nothing-found"
                anchors.centerIn: parent
                visible: logic.nothingFound
                spacing: 12

                PlainText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: TavriloTheme.titleMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: "Nothing matches that"
                }
                AbstractButton {
                    id: clear
                    objectName: "menu-clear-search"
                    anchors.horizontalCenter: parent.horizontalCenter
                    implicitHeight: 44
                    implicitWidth: clearText.implicitWidth + 24
                    hoverEnabled: true
                    text: "Clear the search"
                    onClicked: logic.clearSearch()

                    background: Rectangle {
                        radius: 8
                        color: clear.pressed || clear.hovered ? TavriloTheme.tokens.muted : "transparent"
                    }
                    contentItem: PlainText {
                        id: clearText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        style: TavriloTheme.labelLarge
                        weight: Font.Bold
                        color: TavriloTheme.tokens.primary
                        text: clear.text
                    }
                }
            }
        }
    }
}
