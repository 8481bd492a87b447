import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Expenses": what was paid out of the drawer looked at, or on the business day in a shop without
// drawers, with its total; the expenses held on the till come first. The page keeps no state: it
// redraws from the controller.
ScreenScaffold {
    id: screen
    objectName: "expenses-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property ExpensesScreenController controller: ExpensesScreenController {}

    title: "Expenses"
    maxWidth: 720

    actions: [
        ScreenAction {
            objectName: "expenses-refresh"
            visible: !screen.controller.offline
            icon.name: "refresh"
            label: "Refresh"
            pressAction: () => screen.controller.refresh()
        }
    ]

    // Read once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.start())

    Connections {
        target: screen.controller
        function onChoicesReady() {
            drawerSheet.choices = screen.controller.drawerChoices
            drawerSheet.open()
        }
    }

    Flickable {
        id: scroller
        objectName: "expenses-content"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.implicitHeight

        Column {
            id: content
            x: 16
            width: scroller.width - 2 * x
            topPadding: 20
            bottomPadding: 24
            spacing: 12

            InlineNotice {
                objectName: "expenses-offline"
                width: content.width
                visible: screen.controller.offline
                tone: NoticeTone.Info
                message: "No connection. What was paid out is still written down here and goes up by itself when the line is back, on the day it actually left the drawer. What cannot be shown until then is the rest of today — that list is the server's."
            }
            InlineNotice {
                objectName: "expenses-error"
                width: content.width
                visible: screen.controller.error !== ""
                tone: NoticeTone.Danger
                message: screen.controller.error
            }

            SetupSubmit {
                id: recordButton
                objectName: "expenses-record"
                width: content.width
                visible: screen.controller.mayRecord
                label: "Record what was paid out"
                pressAction: () => screen.controller.record(screen)
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 10
                        Glyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "add"
                            size: 22
                            color: recordButton.content
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            style: TavriloTheme.labelLarge
                            size: 19
                            weight: Font.ExtraBold
                            color: recordButton.content
                            text: recordButton.text
                        }
                    }
                }
            }

            // The drawer bar.
            Rectangle {
                objectName: "expenses-drawer-bar"
                width: content.width
                visible: !screen.controller.byDay
                implicitHeight: 56
                radius: 12
                color: TavriloTheme.tokens.surface
                border.width: 1
                border.color: TavriloTheme.tokens.line

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 12
                    Glyph {
                        name: "point_of_sale"
                        color: TavriloTheme.tokens.inkMuted
                    }
                    PlainText {
                        objectName: "expenses-drawer-text"
                        Layout.fillWidth: true
                        style: TavriloTheme.bodyMedium
                        elide: Text.ElideRight
                        text: screen.controller.drawerText
                    }
                    TextAction {
                        objectName: "expenses-older"
                        text: "Older drawers"
                        onClicked: screen.controller.pickDrawer()
                    }
                }
            }

            // The total.
            Rectangle {
                objectName: "expenses-total"
                width: content.width
                visible: !screen.controller.loading && screen.controller.rows.length > 0
                implicitHeight: 64
                radius: 12
                color: TavriloTheme.tokens.muted

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    PlainText {
                        objectName: "expenses-heading"
                        Layout.fillWidth: true
                        style: TavriloTheme.titleSmall
                        elide: Text.ElideRight
                        text: screen.controller.heading
                    }
                    PlainText {
                        objectName: "expenses-total-amount"
                        style: TavriloTheme.titleLarge
                        text: screen.controller.totalText
                    }
                }
            }

            Spinner {
                objectName: "expenses-loading"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !screen.controller.offline && screen.controller.loading
                size: 28
            }

            PlainText {
                objectName: "expenses-empty"
                width: content.width
                topPadding: 24
                visible: screen.controller.emptyText !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: screen.controller.emptyText
            }

            Repeater {
                model: screen.controller.rows

                ListCard {
                    id: card
                    required property var modelData
                    objectName: "expense-row-" + modelData.index
                    // Through the parent: a delegate bound to the column's id leaks its bindings in Qt 6.4.
                    width: parent ? parent.width : 0

                    RowLayout {
                        width: parent ? parent.width : 0
                        spacing: 12

                        Column {
                            Layout.fillWidth: true
                            spacing: 4
                            Row {
                                spacing: 8
                                PlainText {
                                    objectName: "expense-number"
                                    style: TavriloTheme.titleSmall
                                    text: card.modelData.number
                                }
                                Glyph {
                                    objectName: "expense-waiting"
                                    visible: card.modelData.waiting
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "clock"
                                    size: 16
                                    color: TavriloTheme.tokens.warning
                                }
                                StatusTag {
                                    objectName: "expense-voided"
                                    visible: card.modelData.voided
                                    anchors.verticalCenter: parent.verticalCenter
                                    label: "VOIDED"
                                    tone: TavriloTheme.tokens.danger
                                }
                            }
                            PlainText {
                                objectName: "expense-detail"
                                width: parent.width
                                visible: card.modelData.detail !== ""
                                style: TavriloTheme.bodySmall
                                color: TavriloTheme.tokens.inkMuted
                                elide: Text.ElideRight
                                text: card.modelData.detail
                            }
                            PlainText {
                                objectName: "expense-error"
                                width: parent.width
                                visible: card.modelData.error !== ""
                                style: TavriloTheme.bodySmall
                                color: TavriloTheme.tokens.danger
                                wrapMode: Text.Wrap
                                text: card.modelData.error
                            }
                            RefusedRecordActions {
                                names: "expense"
                                visible: card.modelData.refused
                                mayDrop: card.modelData.mayDrop
                                dropTitle: "Drop this expense?"
                                dropBody: "It never reached Tavrilo and will not be sent."
                                onSendAgain: screen.controller.sendAgain(card.modelData.clientUuid)
                                onDrop: screen.controller.drop(card.modelData.clientUuid)
                            }
                        }
                        PlainText {
                            objectName: "expense-amount"
                            style: TavriloTheme.titleMedium
                            font.strikeout: card.modelData.voided
                            color: card.modelData.voided ? TavriloTheme.tokens.inkMuted : TavriloTheme.tokens.ink
                            text: card.modelData.amountText
                        }
                        AbstractButton {
                            id: bin
                            objectName: "expense-void"
                            visible: card.modelData.voidable
                            implicitWidth: 40
                            implicitHeight: 40
                            hoverEnabled: true
                            ToolTip.visible: hovered
                            ToolTip.text: "Void"
                            Accessible.name: "Void"
                            onClicked: voidDialog.ask(card.modelData.id, card.modelData.number)
                            background: Rectangle {
                                radius: 20
                                color: TavriloTheme.tokens.muted
                                opacity: bin.pressed ? 1 : (bin.hovered ? 0.6 : 0)
                            }
                            contentItem: Item {
                                Glyph {
                                    anchors.centerIn: parent
                                    name: "delete"
                                    color: TavriloTheme.tokens.danger
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    SpendVoidDialog {
        id: voidDialog
        voidAction: (id, reason) => screen.controller.voidRow(id, reason)
    }

    SpendDrawerSheet {
        id: drawerSheet
        chooseAction: index => screen.controller.chooseDrawer(index)
    }
}
