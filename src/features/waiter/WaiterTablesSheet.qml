import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The open tables of the branch: a modal sheet at the foot of the window with a drag handle. A
// row's tap closes it with that order; the print button beside a row prints the table's bill
// before payment and leaves the sheet open.
Popup {
    id: sheet
    objectName: "waiter-tables-sheet"

    property WaiterScreenController controller: null
    signal chosen(string key)

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, parent ? parent.height * 0.85 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, TavriloTheme.bottomSheet.topRadius)
            color: TavriloTheme.bottomSheet.background
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle {
            objectName: "waiter-tables-handle"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.bottomMargin: 8
            width: 36
            height: 4
            radius: 2
            color: TavriloTheme.tokens.line
        }

        PlainText {
            objectName: "waiter-tables-empty"
            Layout.fillWidth: true
            Layout.margins: 24
            visible: list.count === 0
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.bodyLarge
            color: TavriloTheme.tokens.inkMuted
            text: sheet.controller ? sheet.controller.tablesEmptyText : ""
        }

        ListView {
            id: list
            objectName: "waiter-tables-list"
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            Layout.fillHeight: true
            Layout.bottomMargin: 12
            visible: count > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sheet.controller ? sheet.controller.tables : null

            delegate: AbstractButton {
                id: row
                required property string key
                required property string title
                required property string subtitle

                objectName: "waiter-table-row-" + key
                width: ListView.view.width
                implicitHeight: 68
                hoverEnabled: true
                onClicked: {
                    sheet.chosen(row.key)
                    sheet.close()
                }

                background: Rectangle {
                    color: row.pressed || row.hovered ? TavriloTheme.tokens.muted : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 14

                    Glyph {
                        Layout.leftMargin: 20
                        name: "table_restaurant"
                        size: 22
                        color: TavriloTheme.tokens.inkMuted
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainText {
                            objectName: "waiter-table-title"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            style: TavriloTheme.titleSmall
                            weight: Font.Bold
                            text: row.title
                        }
                        PlainText {
                            objectName: "waiter-table-subtitle"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            style: TavriloTheme.bodySmall
                            color: TavriloTheme.tokens.inkMuted
                            text: row.subtitle
                        }
                    }
                    AbstractButton {
                        id: print
                        objectName: "waiter-table-print"
                        visible: sheet.controller !== null && sheet.controller.printsBills
                        implicitWidth: 44
                        implicitHeight: 44
                        hoverEnabled: true
                        ToolTip.visible: hovered
                        ToolTip.text: "Print bill (pre-payment)"
                        onClicked: sheet.controller.printBill(row.key)

                        background: Rectangle {
                            radius: 22
                            color: print.pressed || print.hovered ? TavriloTheme.tokens.line : "transparent"
                        }
                        contentItem: Item {
                            Glyph {
                                anchors.centerIn: parent
                                name: "print"
                                size: 20
                                color: TavriloTheme.tokens.ink
                            }
                        }
                    }
                    Glyph {
                        Layout.rightMargin: 16
                        name: "chevron_right"
                        size: 20
                        color: TavriloTheme.tokens.inkFaint
                    }
                }
            }
        }
    }
}
