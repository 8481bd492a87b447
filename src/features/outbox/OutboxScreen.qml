import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Held sales": what the till still holds for the service. Every sale taken offline with its
// status and the kitchen rounds waiting to go up, with "Sync now", "Send again" on a refused sale
// and "Drop" or "Send anyway" on a refused round. The page keeps no state: it redraws from the
// controller's picture.
ScreenScaffold {
    id: screen
    objectName: "outbox-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property OutboxScreenController controller: OutboxScreenController {}

    title: "Held sales"
    maxWidth: 720

    actions: [
        ScreenAction {
            objectName: "outbox-sync"
            icon.name: "upload"
            label: screen.controller.syncing ? "Sending…" : "Sync now"
            busy: screen.controller.syncing
            pressAction: () => screen.controller.sync()
        }
    ]

    // Asked once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.load())

    function toneColor(tone) {
        const t = TavriloTheme.tokens
        switch (tone) {
        case "accent": return t.secondary
        case "success": return t.success
        case "warning": return t.warning
        case "danger": return t.danger
        default: return t.inkMuted
        }
    }

    ListView {
        id: list
        objectName: "outbox-list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: screen.controller.cards
        spacing: 12
        topMargin: 16
        bottomMargin: 24
        // The till lists its newest sales a page at a time: the older ones join at the end.
        onAtYEndChanged: if (atYEnd && count > 0) screen.controller.listOlder()

        header: Column {
            width: list.width
            bottomPadding: 12
            spacing: 12

            InlineNotice {
                objectName: "outbox-empty"
                x: 16
                width: parent.width - 32
                visible: screen.controller.isEmpty
                tone: NoticeTone.Success
                message: "Nothing waiting. Every sale this till has taken is on the server."
            }
            InlineNotice {
                objectName: "outbox-summary"
                x: 16
                width: parent.width - 32
                visible: !screen.controller.isEmpty
                tone: screen.controller.summaryTone
                message: screen.controller.summaryText
            }
            InlineNotice {
                objectName: "outbox-stopped"
                x: 16
                width: parent.width - 32
                visible: !screen.controller.isEmpty && screen.controller.stoppedText !== ""
                tone: NoticeTone.Warning
                message: screen.controller.stoppedText
            }
            InlineNotice {
                objectName: "outbox-foreground"
                x: 16
                width: parent.width - 32
                visible: !screen.controller.isEmpty && screen.controller.foregroundOnly
                tone: NoticeTone.Info
                message: "These go up while Tavrilo is open. Leave the till running until they have — this PC has nothing to send them in the background."
            }
        }

        delegate: Item {
            id: entry

            required property int index
            required property string kind
            required property string itemId
            required property string title
            required property string tag
            required property string tone
            required property var facts
            required property string discrepancy
            required property bool rejected
            required property string rejection
            required property string waits
            required property string text
            required property bool refused
            required property string dropTitle

            objectName: "outbox-card-" + index
            width: list.width
            implicitHeight: loader.implicitHeight

            Loader {
                id: loader
                x: 16
                width: parent.width - 32
                sourceComponent: entry.kind === "round" ? roundCard : saleCard
            }

            Component {
                id: saleCard
                ListCard {
                    objectName: "outbox-sale"
                    borderColor: entry.rejected ? TavriloTheme.tokens.danger : null

                    RowLayout {
                        width: parent.width
                        spacing: 12
                        PlainText {
                            objectName: "outbox-sale-title"
                            Layout.fillWidth: true
                            style: TavriloTheme.figuresStyle
                            size: 16
                            weight: Font.Bold
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            text: entry.title
                        }
                        StatusTag {
                            objectName: "outbox-sale-tag"
                            label: entry.tag
                            tone: screen.toneColor(entry.tone)
                        }
                    }
                    MetaLine {
                        objectName: "outbox-sale-facts"
                        width: parent.width
                        parts: entry.facts
                    }
                    Item { width: 1; height: entry.discrepancy !== "" || entry.rejected || entry.waits !== "" ? 12 : 0 }
                    InlineNotice {
                        objectName: "outbox-sale-waits"
                        width: parent.width
                        visible: entry.waits !== ""
                        tone: NoticeTone.Info
                        message: entry.waits
                    }
                    InlineNotice {
                        objectName: "outbox-sale-discrepancy"
                        width: parent.width
                        visible: entry.discrepancy !== ""
                        tone: NoticeTone.Warning
                        message: entry.discrepancy
                    }
                    InlineNotice {
                        objectName: "outbox-sale-rejection"
                        width: parent.width
                        visible: entry.rejected
                        tone: NoticeTone.Danger
                        message: entry.rejection
                    }
                    Item {
                        width: parent.width
                        height: entry.rejected ? again.implicitHeight + 8 : 0
                        visible: entry.rejected
                        TextAction {
                            id: again
                            objectName: "outbox-send-again"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            text: "Send again"
                            onClicked: screen.controller.retry(entry.itemId)
                        }
                    }
                }
            }

            Component {
                id: roundCard
                ListCard {
                    objectName: "outbox-round"
                    borderColor: entry.refused ? TavriloTheme.tokens.warning : null

                    PlainText {
                        objectName: "outbox-round-title"
                        width: parent.width
                        style: TavriloTheme.titleMedium
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        text: entry.title
                    }
                    PlainText {
                        objectName: "outbox-round-text"
                        width: parent.width
                        topPadding: 6
                        style: TavriloTheme.bodyMedium
                        color: entry.refused ? TavriloTheme.tokens.warning : TavriloTheme.tokens.inkMuted
                        wrapMode: Text.Wrap
                        text: entry.text
                    }
                    PlainText {
                        objectName: "outbox-round-choice"
                        width: parent.width
                        visible: entry.refused
                        topPadding: 10
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.inkMuted
                        wrapMode: Text.Wrap
                        text: "Send anyway puts this till's bill on the table and takes off what the other till added. Drop keeps the other till's bill — what this round added was already sent to the kitchen, so add it there again."
                    }
                    Item { width: 1; height: entry.refused ? 12 : 0 }
                    RowLayout {
                        width: parent.width
                        visible: entry.refused
                        spacing: 12
                        DialogButton {
                            objectName: "outbox-drop"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: "Drop"
                            onClicked: dropDialog.ask(entry.itemId, entry.dropTitle)
                        }
                        DialogButton {
                            objectName: "outbox-send-anyway"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            filled: true
                            text: "Send anyway"
                            onClicked: screen.controller.retryRound(entry.itemId)
                        }
                    }
                }
            }
        }
    }

    DropConfirmDialog {
        id: dropDialog
        objectName: "outbox-drop-dialog"
        names: "outbox-drop"

        property string orderId

        function ask(id, text) {
            orderId = id
            title = text
            open()
        }

        body: "What it added stays off the bill. The kitchen already has it, so add it on the till again if the customer is having it."
        onConfirmed: screen.controller.dropRound(orderId)
    }
}
