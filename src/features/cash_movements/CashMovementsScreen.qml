import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Cash in / out": the open drawer's cash movements, newest first, with the drawer's totals in and
// out, "Cash in" and "Cash out" to record one, and a change of a movement the service allows to be
// changed while the link is up. The page redraws from its controller's state.
ScreenScaffold {
    id: screen
    objectName: "cash-movements-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property CashMovementsScreenController controller: CashMovementsScreenController {}

    title: "Cash in / out"
    maxWidth: 720

    actions: [
        ScreenAction {
            objectName: "cash-refresh"
            icon.name: "refresh"
            label: "Refresh"
            pressAction: () => screen.controller.load()
        }
    ]

    // Asked once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.load())

    Flickable {
        id: scroller
        objectName: "cash-movements-content"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.implicitHeight

        Column {
            id: content
            x: 16
            width: scroller.width - 32
            topPadding: 20
            bottomPadding: 32
            spacing: 12

            InlineNotice {
                objectName: "cash-no-drawer"
                width: content.width
                visible: !screen.controller.drawerOpen
                tone: NoticeTone.Info
                message: "No drawer is open on this till. Open the drawer first — cash in and cash out belong to a drawer."
            }

            Column {
                width: content.width
                visible: screen.controller.drawerOpen
                spacing: 12

                InlineNotice {
                    objectName: "cash-offline"
                    width: content.width
                    visible: screen.controller.offlineText !== ""
                    tone: NoticeTone.Info
                    message: screen.controller.offlineText
                }

                RowLayout {
                    width: content.width
                    spacing: 12

                    CashDirectionButton {
                        objectName: "cash-in"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        filled: true
                        iconName: "south_west"
                        text: "Cash in"
                        onClicked: screen.controller.record(true, screen)
                    }
                    CashDirectionButton {
                        objectName: "cash-out"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "north_east"
                        text: "Cash out"
                        onClicked: screen.controller.record(false, screen)
                    }
                }

                RowLayout {
                    objectName: "cash-totals"
                    width: content.width
                    visible: screen.controller.showsTotals
                    spacing: 12

                    CashTotalTile {
                        objectName: "cash-total-in"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Cash in, this drawer"
                        amount: screen.controller.totalIn
                    }
                    CashTotalTile {
                        objectName: "cash-total-out"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Cash out, this drawer"
                        amount: screen.controller.totalOut
                    }
                }

                Spinner {
                    objectName: "cash-loading"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: screen.controller.loading
                    size: 28
                }

                PlainText {
                    objectName: "cash-empty"
                    width: content.width
                    visible: screen.controller.empty
                    horizontalAlignment: Text.AlignHCenter
                    topPadding: 24
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: "No cash has been put in or taken out of this drawer."
                }

                Repeater {
                    model: screen.controller.rows
                    delegate: CashMoveRow {
                        required property var modelData
                        required property int index
                        objectName: "cash-move-" + index
                        width: content.width
                        row: modelData
                        changeAction: () => screen.controller.change(modelData.at, screen)
                        sendAgainAction: () => screen.controller.sendAgain(modelData.clientUuid)
                        dropAction: () => screen.controller.drop(modelData.clientUuid)
                    }
                }
            }
        }
    }
}
