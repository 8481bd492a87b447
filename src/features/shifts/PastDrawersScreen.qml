import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Past drawers": the drawers closed on this till in the last 30 days, newest first, with who
// opened and closed each, the difference found at its close, and its slip printed again.
ScreenScaffold {
    id: screen
    objectName: "past-drawers-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property PastDrawersController controller: PastDrawersController {}

    title: "Past drawers"
    maxWidth: 720

    // Read once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.load())

    ListView {
        id: list
        objectName: "past-drawers-list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: screen.controller.cards
        spacing: 12
        topMargin: 16
        bottomMargin: 24

        header: Column {
            width: list.width
            bottomPadding: screen.controller.hasOutcome || empty.visible ? 12 : 0
            spacing: 12

            InlineNotice {
                objectName: "past-drawers-outcome"
                x: 16
                width: parent.width - 32
                visible: screen.controller.hasOutcome
                tone: screen.controller.outcomeOk ? NoticeTone.Success : NoticeTone.Warning
                message: screen.controller.outcome
            }
            PlainText {
                id: empty
                objectName: "past-drawers-none"
                x: 16
                width: parent.width - 32
                topPadding: 48
                visible: screen.controller.loaded && screen.controller.cards.length === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: "No drawer has been closed on this till in the last 30 days."
            }
        }

        delegate: Item {
            id: entry
            required property var modelData
            required property int index
            readonly property bool printingThis: screen.controller.printing === modelData.uuid

            objectName: "past-drawer-" + index
            width: list.width
            implicitHeight: card.implicitHeight

            ListCard {
                id: card
                x: 16
                width: parent.width - 32

                RowLayout {
                    width: parent.width
                    spacing: 16

                    Column {
                        Layout.fillWidth: true
                        spacing: 4

                        PlainText {
                            objectName: "past-drawer-title"
                            width: parent.width
                            style: TavriloTheme.titleSmall
                            elide: Text.ElideRight
                            text: entry.modelData.title
                        }
                        PlainText {
                            objectName: "past-drawer-detail"
                            width: parent.width
                            wrapMode: Text.Wrap
                            style: TavriloTheme.bodySmall
                            color: TavriloTheme.tokens.inkMuted
                            text: entry.modelData.detail
                        }
                        PlainText {
                            objectName: "past-drawer-difference"
                            width: parent.width
                            visible: text !== ""
                            style: TavriloTheme.bodyMedium
                            weight: Font.DemiBold
                            color: entry.modelData.below ? TavriloTheme.tokens.danger : TavriloTheme.tokens.inkMuted
                            text: entry.modelData.difference
                        }
                    }
                    ScreenAction {
                        objectName: "past-drawer-print"
                        icon.name: "print"
                        label: entry.printingThis ? "Printing…" : "Print"
                        pressAction: screen.controller.printing === ""
                                     ? () => screen.controller.print(entry.modelData.uuid) : null
                    }
                }
            }
        }
    }
}
