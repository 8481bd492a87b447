import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// Call-centre orders waiting at this till: the print note of the last accepted order's kitchen
// tickets, the word that an accept whose answer was lost was taken, the waiting title with the last failure, and a row per waiting order with "Reject" and
// "Accept". While it stands on the till screen the poller runs for the till's branch; when nothing
// waits and there is nothing to report it takes no space.
ColumnLayout {
    id: banner
    objectName: "incoming-banner"

    // The currency symbol totals are shown with.
    property string symbol: "Rs"

    readonly property bool compact: Breakpoint.fromSize(banner.Window.width, banner.Window.height) === Breakpoint.Compact

    visible: incoming.shown
    spacing: 0

    IncomingBannerController { id: incoming }

    IncomingRejectSheet { id: rejectSheet }

    // The last kitchen print that went wrong.
    Rectangle {
        objectName: "incoming-print-note"
        Layout.fillWidth: true
        visible: incoming.printNote !== ""
        implicitHeight: visible ? noteRow.implicitHeight + 12 : 0
        color: TavriloTheme.tokens.warningSoft

        RowLayout {
            id: noteRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12

            Glyph {
                name: "print_disabled"
                size: 20
                color: TavriloTheme.tokens.warningInk
            }
            PlainText {
                objectName: "incoming-print-note-text"
                Layout.fillWidth: true
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.warningInk
                wrapMode: Text.Wrap
                text: incoming.printNote
            }
            TextAction {
                objectName: "incoming-print-retry"
                text: "Try again"
                onClicked: incoming.retryPrint()
            }
            SquareAction {
                objectName: "incoming-print-dismiss"
                icon.name: "close"
                tooltip: "Dismiss"
                size: 36
                color: TavriloTheme.tokens.warningInk
                tapAction: () => incoming.dismissNote()
            }
        }
    }

    // An accept whose answer was lost, read back as taken.
    Rectangle {
        objectName: "incoming-accepted-note"
        Layout.fillWidth: true
        visible: incoming.acceptedNote !== ""
        implicitHeight: visible ? acceptedRow.implicitHeight + 12 : 0
        color: TavriloTheme.tokens.successSoft

        RowLayout {
            id: acceptedRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12

            Glyph {
                name: "check_circle"
                size: 20
                color: TavriloTheme.tokens.successInk
            }
            PlainText {
                objectName: "incoming-accepted-note-text"
                Layout.fillWidth: true
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.successInk
                wrapMode: Text.Wrap
                text: incoming.acceptedNote
            }
            SquareAction {
                objectName: "incoming-accepted-dismiss"
                icon.name: "close"
                tooltip: "Dismiss"
                size: 36
                color: TavriloTheme.tokens.successInk
                tapAction: () => incoming.dismissAccepted()
            }
        }
    }

    // The orders that wait.
    Rectangle {
        objectName: "incoming-waiting"
        Layout.fillWidth: true
        visible: incoming.waitingCount > 0
        implicitHeight: visible ? waiting.implicitHeight + 24 : 0
        color: Qt.rgba(TavriloTheme.tokens.primary.r, TavriloTheme.tokens.primary.g, TavriloTheme.tokens.primary.b, 0.08)

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: TavriloTheme.tokens.primary
        }

        ColumnLayout {
            id: waiting
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Glyph {
                    name: "notifications_active"
                    size: 22
                    color: TavriloTheme.tokens.primary
                }
                PlainText {
                    objectName: "incoming-title"
                    Layout.fillWidth: true
                    style: TavriloTheme.titleMedium
                    color: TavriloTheme.tokens.ink
                    text: incoming.title
                }
            }
            PlainText {
                objectName: "incoming-error"
                Layout.fillWidth: true
                visible: incoming.error !== ""
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.danger
                wrapMode: Text.Wrap
                text: incoming.error
            }
            ListView {
                id: list
                objectName: "incoming-list"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 240)
                clip: true
                interactive: contentHeight > 240
                spacing: 8
                model: incoming.rows
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    id: row
                    objectName: "incoming-row-" + model.orderId

                    required property var model
                    readonly property bool busy: model.busy

                    width: ListView.view.width
                    implicitHeight: rowLayout.implicitHeight + 24
                    radius: 11
                    color: TavriloTheme.tokens.surface
                    border.width: 1
                    border.color: TavriloTheme.tokens.line

                    GridLayout {
                        id: rowLayout
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 14
                        anchors.rightMargin: 12
                        columns: banner.compact ? 2 : 4
                        columnSpacing: 12
                        rowSpacing: 8

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            PlainText {
                                objectName: "incoming-row-title"
                                Layout.fillWidth: true
                                style: TavriloTheme.titleSmall
                                font.weight: Font.Bold
                                color: TavriloTheme.tokens.ink
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: row.model.title
                            }
                            PlainText {
                                objectName: "incoming-row-detail"
                                Layout.fillWidth: true
                                visible: text !== ""
                                style: TavriloTheme.bodySmall
                                color: TavriloTheme.tokens.inkMuted
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: row.model.detail
                            }
                        }
                        MoneyText {
                            objectName: "incoming-row-total"
                            amount: row.model.total
                            symbol: banner.symbol
                            size: 15
                            weight: Font.DemiBold
                        }
                        RowLayout {
                            Layout.columnSpan: banner.compact ? 2 : 2
                            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                            spacing: 8

                            DialogButton {
                                objectName: "incoming-reject-" + row.model.orderId
                                implicitHeight: 40
                                implicitWidth: 96
                                enabled: !row.busy
                                text: "Reject"
                                onClicked: rejectSheet.ask(row.model.reference,
                                                           reason => incoming.reject(row.model.orderId, reason))
                            }
                            DialogButton {
                                objectName: "incoming-accept-" + row.model.orderId
                                implicitHeight: 40
                                implicitWidth: 112
                                filled: true
                                enabled: !row.busy
                                text: row.busy ? "Accepting…" : "Accept"
                                onClicked: incoming.accept(row.model.orderId)
                            }
                        }
                    }
                }
            }
        }
    }
}
