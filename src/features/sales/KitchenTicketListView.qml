import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The kitchen tickets of one order with a "Reprint" each and, for two or more, "Reprint all".
// While the tickets load a spinner shows; a failed read shows its sentence as a warning.
Column {
    id: list

    property KitchenTicketList controller: null

    spacing: 12

    Item {
        width: list.width
        height: 64
        visible: list.controller !== null && list.controller.loading
        Spinner {
            objectName: "kitchen-tickets-loading"
            anchors.centerIn: parent
            size: 28
            stroke: 3
            color: TavriloTheme.tokens.primary
        }
    }

    InlineNotice {
        objectName: "kitchen-tickets-error"
        width: list.width
        visible: list.controller !== null && list.controller.error !== ""
        tone: NoticeTone.Warning
        message: list.controller ? list.controller.error : ""
    }

    PlainText {
        objectName: "kitchen-tickets-empty"
        width: list.width
        visible: list.controller !== null && list.controller.empty
        wrapMode: Text.Wrap
        color: TavriloTheme.tokens.inkMuted
        text: list.controller ? list.controller.emptyText : ""
    }

    Repeater {
        model: list.controller ? list.controller.rows : []

        Column {
            id: entry
            required property var modelData
            objectName: "kitchen-ticket-" + modelData.id
            width: list.width
            spacing: 6

            ListCard {
                width: entry.width
                inset: 16

                RowLayout {
                    width: parent.width
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        PlainText {
                            objectName: "kitchen-ticket-heading"
                            Layout.fillWidth: true
                            style: TavriloTheme.titleSmall
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            text: entry.modelData.heading
                        }
                        PlainText {
                            objectName: "kitchen-ticket-lines"
                            Layout.fillWidth: true
                            visible: text !== ""
                            style: TavriloTheme.bodySmall
                            color: TavriloTheme.tokens.inkMuted
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: entry.modelData.lines
                        }
                        PlainText {
                            objectName: "kitchen-ticket-printer"
                            Layout.fillWidth: true
                            visible: text !== ""
                            style: TavriloTheme.bodySmall
                            color: TavriloTheme.tokens.inkMuted
                            elide: Text.ElideRight
                            text: entry.modelData.printer
                        }
                    }

                    ScreenAction {
                        objectName: "kitchen-ticket-reprint"
                        Layout.alignment: Qt.AlignVCenter
                        icon.name: "print"
                        label: "Reprint"
                        busy: entry.modelData.busy
                        pressAction: () => list.controller.reprint(entry.modelData.id)
                    }
                }
            }

            PlainText {
                objectName: "kitchen-ticket-result"
                x: 4
                width: entry.width - 8
                visible: entry.modelData.hasResult
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                weight: Font.Medium
                color: entry.modelData.printed ? TavriloTheme.tokens.success : TavriloTheme.tokens.danger
                text: entry.modelData.sentence
            }
        }
    }

    Item {
        width: list.width
        height: reprintAll.implicitHeight
        visible: list.controller !== null && list.controller.reprintAllShown

        TextAction {
            id: reprintAll
            objectName: "kitchen-reprint-all"
            anchors.right: parent.right
            enabled: list.controller !== null && list.controller.reprintAllEnabled
            text: "Reprint all"
            icon.name: "print"
            onClicked: list.controller.reprintAll()
        }
    }
}
