import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The whole screen of a waiter's device: a table, the menu to ring it from, and the order sent to
// the counter. The counter cooks and takes the money; this screen only sends, recalls and prints a
// table's bill. The kitchen pass banner, for every plate of the branch, stands at the top.
Item {
    id: screen
    objectName: "waiter-screen"

    property alias controller: logic
    signal signedOut()

    readonly property bool compact: Breakpoint.fromSize(Window.width, Window.height) === Breakpoint.Compact

    WaiterScreenController {
        id: logic
        onTablesReady: tablesSheet.open()
        onSignedOut: screen.signedOut()
    }

    MenuBrowserController {
        id: menuBrowser
        Component.onCompleted: setContext(screen)
    }

    ScreenScaffold {
        anchors.fill: parent
        title: "Take an order"
        maxWidth: 720
        actions: [
            ScreenAction {
                objectName: "waiter-sign-out"
                icon.name: "logout"
                label: "Sign out"
                busy: logic.signingOut
                pressAction: () => logic.signOut()
            }
        ]

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: screen.compact ? 12 : 16
            spacing: 12

            // The kitchen pass banner stands here, for every plate of the waiter's branch.
            Item {
                id: passSlot
                objectName: "waiter-pass-slot"
                Layout.fillWidth: true
                Layout.bottomMargin: implicitHeight > 0 ? 0 : -12
                implicitHeight: childrenRect.height

                PassBanner {
                    width: parent.width
                    branchId: logic.passBranchId
                    mine: false
                }
            }

            InlineNotice {
                objectName: "waiter-offline"
                Layout.fillWidth: true
                visible: logic.offline
                tone: NoticeTone.Warning
                message: "No connection. An order has to reach the counter to be cooked and paid for, so it cannot be taken until the network is back."
            }

            InlineNotice {
                objectName: "waiter-sent"
                Layout.fillWidth: true
                visible: logic.sentNotice !== ""
                tone: NoticeTone.Success
                message: logic.sentNotice
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    SetupField {
                        objectName: "waiter-table-field"
                        Layout.fillWidth: true
                        label: "Table"
                        icon: "table_restaurant"

                        BareInput {
                            id: tableInput
                            objectName: "waiter-table"
                            hint: "4"
                            readOnly: logic.bound
                            font.family: TavriloTheme.figuresStyle.font.family
                            font.pixelSize: TavriloTheme.bodyLarge.font.pixelSize
                            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                            text: logic.table
                            onTextEdited: {
                                const at = cursorPosition
                                logic.setTable(text)
                                if (text !== logic.table) text = logic.table
                                cursorPosition = Math.min(at, text.length)
                            }
                        }
                    }
                    PlainText {
                        objectName: "waiter-table-bound"
                        visible: logic.bound
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.inkMuted
                        text: "This order is on this table."
                    }
                }

                ScreenAction {
                    objectName: "waiter-tables"
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: logic.bound ? 22 : 6
                    icon.name: "table_restaurant"
                    label: "Tables"
                    busy: logic.loadingTables
                    pressAction: logic.canOpenTables || logic.loadingTables ? () => logic.openTables() : null
                }
            }

            Loader {
                objectName: "waiter-menu-pane"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: logic.menuView === "loaded" ? menuPane
                               : logic.menuView === "failed" ? menuFailed : menuLoading
            }

            InlineNotice {
                objectName: "waiter-message"
                Layout.fillWidth: true
                visible: logic.message !== ""
                tone: NoticeTone.Danger
                message: logic.message
            }

            OrderStrip {
                Layout.fillWidth: true
            }

            PlainText {
                objectName: "waiter-no-prices"
                Layout.fillWidth: true
                visible: logic.menuView === "loaded" && !logic.showsPrices
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                text: "Prices are not shown on this device. The counter takes the money."
            }
        }
    }

    Component {
        id: menuLoading
        ProductGridSkeleton {
            objectName: "waiter-menu-loading"
        }
    }

    Component {
        id: menuFailed
        Item {
            objectName: "waiter-menu-error"

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(440, parent.width)
                spacing: 12

                InlineNotice {
                    objectName: "waiter-menu-error-notice"
                    Layout.fillWidth: true
                    tone: NoticeTone.Danger
                    message: logic.menuError
                }
                SetupSubmit {
                    objectName: "waiter-menu-retry"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 220
                    label: "Try again"
                    pressAction: () => logic.retryMenu()
                }
            }
        }
    }

    Component {
        id: menuPane
        ColumnLayout {
            objectName: "waiter-menu"
            spacing: 8

            CategoryStrip {
                objectName: "waiter-categories"
                Layout.fillWidth: true
                categories: menuBrowser.categories
                selectedId: menuBrowser.selectedCategory
                counts: menuBrowser.counts
                total: menuBrowser.total
                selectAction: id => menuBrowser.selectCategory(id)
            }
            ProductBrowser {
                objectName: "waiter-products"
                Layout.fillWidth: true
                Layout.fillHeight: true
                products: menuBrowser.products
                symbol: menuBrowser.symbol
                compact: screen.compact
                tapAction: product => menuBrowser.tap(product)
            }
        }
    }

    // What the order holds, line by line with what it comes to, and the way to the counter. The
    // lines scroll within a few rows' height, so the menu above keeps its room.
    component OrderStrip: Rectangle {
        objectName: "waiter-cart-strip"
        implicitHeight: stripColumn.implicitHeight + 24
        radius: 14
        color: TavriloTheme.tokens.surface
        border.width: 1
        border.color: TavriloTheme.tokens.line

        ColumnLayout {
            id: stripColumn
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 8

            ListView {
                id: lineList
                objectName: "waiter-lines"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, screen.compact ? 96 : 150)
                visible: count > 0
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                model: logic.cartLines
                ScrollBar.vertical: ScrollBar {}
                // The newest line in view as it is rung.
                onCountChanged: positionViewAtEnd()

                delegate: RowLayout {
                    id: lineRow
                    required property var modelData
                    required property int index
                    objectName: "waiter-line-" + index
                    width: lineList.width
                    spacing: 8

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        PlainText {
                            objectName: "waiter-line-" + lineRow.index + "-text"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            style: TavriloTheme.bodyMedium
                            text: lineRow.modelData.text
                        }
                        PlainText {
                            Layout.fillWidth: true
                            visible: text !== ""
                            elide: Text.ElideRight
                            style: TavriloTheme.bodySmall
                            color: TavriloTheme.tokens.inkMuted
                            text: lineRow.modelData.detail
                        }
                    }
                    PlainText {
                        objectName: "waiter-line-" + lineRow.index + "-amount"
                        Layout.alignment: Qt.AlignTop
                        visible: text !== ""
                        style: TavriloTheme.figuresStyle
                        text: lineRow.modelData.amount
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                visible: lineList.visible
                color: TavriloTheme.tokens.line
            }

            GridLayout {
                id: stripRow
                Layout.fillWidth: true
                // A narrow window gives the send button a row of its own, so its label reads whole.
                columns: screen.compact ? 3 : 4
                columnSpacing: 8
                rowSpacing: 8

                PlainText {
                    objectName: "waiter-cart-summary"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    style: TavriloTheme.titleSmall
                    weight: logic.cartEmpty ? Font.Normal : Font.Bold
                    color: logic.cartEmpty ? TavriloTheme.tokens.inkMuted : TavriloTheme.tokens.ink
                    text: logic.cartSummary
                }
                PlainText {
                    objectName: "waiter-cart-total"
                    visible: text !== ""
                    style: TavriloTheme.figuresStyle
                    weight: Font.Bold
                    text: logic.cartTotal
                }
                TextAction {
                    objectName: "waiter-clear"
                    visible: !logic.cartEmpty || logic.bound
                    enabled: !logic.sending
                    text: logic.bound ? "Done" : "Clear"
                    onClicked: logic.clear()
                }
                SetupSubmit {
                    objectName: "waiter-send"
                    Layout.columnSpan: screen.compact ? 3 : 1
                    Layout.fillWidth: screen.compact
                    Layout.preferredWidth: screen.compact ? 0 : 260
                    implicitHeight: 52
                    label: logic.sendLabel
                    busy: logic.sending
                    pressAction: logic.canSend || logic.sending ? () => logic.send() : null
                }
            }
        }
    }

    WaiterTablesSheet {
        id: tablesSheet
        parent: T.Overlay.overlay
        controller: logic
        onChosen: key => logic.recall(key)
        onClosed: logic.sheetClosed()
    }
}
