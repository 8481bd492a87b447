import QtQuick
import QtQuick.Layouts
import Tavrilo

// "Riders' cash": each rider's day, as one table on wide screens and as cards elsewhere, with the
// count button that opens the settle sheet. Figures come written from the controller.
Column {
    id: section

    // The controller's cash rows.
    property var rows: []
    property bool asTable: true
    property var countAction: null

    spacing: 12

    PlainText {
        objectName: "riders-cash-title"
        style: TavriloTheme.titleSmall
        text: "Riders' cash"
    }

    component CountButton: DeliveryStepButton {
        required property var row
        objectName: "riders-cash-count-" + row.riderId
        implicitWidth: 120
        enabled: row.countEnabled
        primary: !row.settled
        text: row.countLabel
        iconName: "payments"
        onClicked: if (section.countAction) section.countAction(row)
    }

    component Cell: PlainText {
        Layout.preferredWidth: 1
        Layout.fillWidth: true
        style: TavriloTheme.figuresStyle
        size: 14
        elide: Text.ElideRight
    }

    component Head: PlainText {
        Layout.preferredWidth: 1
        Layout.fillWidth: true
        style: TavriloTheme.eyebrowStyle
        size: 10
        weight: Font.Bold
        color: TavriloTheme.tokens.inkFaint
    }

    Rectangle {
        objectName: "riders-cash-table"
        visible: section.asTable
        width: section.width
        implicitHeight: table.implicitHeight
        radius: 14
        color: TavriloTheme.tokens.surface
        border.width: 1
        border.color: TavriloTheme.tokens.line

        Column {
            id: table
            width: parent.width

            RowLayout {
                x: 16
                width: parent.width - 32
                height: 40
                spacing: 12
                Head { Layout.preferredWidth: 2; text: "RIDER" }
                Head { text: "DELIVERED" }
                Head { text: "FAILED" }
                Head { Layout.preferredWidth: 1.4; text: "CASH DUE" }
                Head { text: "CARD" }
                Head { text: "DECLARED" }
                Head { text: "OVER / SHORT" }
                Item { Layout.preferredWidth: 120 }
            }
            Repeater {
                model: section.rows
                Column {
                    required property var modelData
                    required property int index
                    width: table.width
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: TavriloTheme.tokens.line
                    }
                    RowLayout {
                        x: 16
                        width: parent.width - 32
                        height: 56
                        spacing: 12
                        Cell {
                            Layout.preferredWidth: 2
                            style: TavriloTheme.bodyMedium
                            maximumLineCount: 1
                            text: modelData.name
                        }
                        Cell { text: modelData.delivered }
                        Cell {
                            color: modelData.failed > 0 ? TavriloTheme.tokens.danger : TavriloTheme.tokens.ink
                            text: modelData.failedText
                        }
                        Cell {
                            Layout.preferredWidth: 1.4
                            color: modelData.cashDueWarning ? TavriloTheme.tokens.warning : TavriloTheme.tokens.ink
                            text: modelData.cashDue
                        }
                        Cell { text: modelData.cardText }
                        Cell { text: modelData.declaredText }
                        Cell {
                            weight: modelData.varianceSettled ? Font.Bold : Font.Normal
                            color: !modelData.varianceSettled ? TavriloTheme.tokens.inkMuted
                                 : modelData.varianceShort ? TavriloTheme.tokens.danger : TavriloTheme.tokens.ink
                            text: modelData.varianceText
                        }
                        CountButton { row: modelData }
                    }
                }
            }
        }
    }

    Repeater {
        model: section.asTable ? [] : section.rows
        ListCard {
            required property var modelData
            width: section.width
            RowLayout {
                width: parent.width
                spacing: 12
                PlainText {
                    Layout.fillWidth: true
                    style: TavriloTheme.titleSmall
                    elide: Text.ElideRight
                    text: modelData.name
                }
                CountButton { row: modelData }
            }
            PlainText {
                style: TavriloTheme.eyebrowStyle
                size: 11
                color: modelData.failed > 0 ? TavriloTheme.tokens.danger : TavriloTheme.tokens.inkMuted
                text: modelData.deliveredLine
            }
            Item { width: 1; height: 8 }
            RowLayout {
                width: parent.width
                spacing: 16
                Column {
                    Layout.fillWidth: true
                    PlainText {
                        style: TavriloTheme.eyebrowStyle
                        size: 10
                        color: TavriloTheme.tokens.inkFaint
                        text: "CASH DUE"
                    }
                    PlainText {
                        style: TavriloTheme.figuresStyle
                        size: 15
                        color: modelData.cashDueWarning ? TavriloTheme.tokens.warning : TavriloTheme.tokens.ink
                        text: modelData.cashDue
                    }
                }
                Column {
                    Layout.fillWidth: true
                    PlainText {
                        style: TavriloTheme.eyebrowStyle
                        size: 10
                        color: TavriloTheme.tokens.inkFaint
                        text: "OVER / SHORT"
                    }
                    PlainText {
                        style: TavriloTheme.figuresStyle
                        size: 15
                        weight: modelData.varianceSettled ? Font.Bold : Font.Normal
                        color: !modelData.varianceSettled ? TavriloTheme.tokens.inkMuted
                             : modelData.varianceShort ? TavriloTheme.tokens.danger : TavriloTheme.tokens.ink
                        text: modelData.varianceText
                    }
                }
            }
        }
    }
}
