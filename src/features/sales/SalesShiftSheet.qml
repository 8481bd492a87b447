import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Which shift": a modal sheet at the foot of its parent, as tall as its rows. A row's tap closes
// it with that drawer's id (-1 for the whole day); dismissed, it chooses nothing.
Popup {
    id: sheet
    objectName: "sales-shift-sheet"

    // [{id, title, subtitle, openNow, selected}], the whole day last.
    property var choices: []
    signal chosen(string id)

    function ask(rows) {
        choices = rows
        open()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 560) : 560
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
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

    contentItem: Flickable {
        id: scroller
        implicitHeight: rows.implicitHeight
        contentWidth: width
        contentHeight: rows.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: rows
            width: scroller.width
            topPadding: 20
            bottomPadding: 16

            PlainText {
                objectName: "sales-shift-heading"
                x: 24
                width: parent.width - 48
                bottomPadding: 12
                style: TavriloTheme.titleLarge
                text: "Which shift"
            }

            Repeater {
                model: sheet.choices
                AbstractButton {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool wholeDay: modelData.wholeDay
                    objectName: wholeDay ? "shift-whole-day" : "shift-" + modelData.id
                    width: rows.width
                    implicitHeight: Math.max(64, texts.implicitHeight + 20)
                    hoverEnabled: true
                    onClicked: {
                        sheet.chosen(row.modelData.id)
                        sheet.close()
                    }

                    background: Rectangle {
                        color: row.modelData.selected ? TavriloTheme.tokens.muted : TavriloTheme.tokens.ink
                        opacity: row.modelData.selected ? 1 : (row.pressed ? 0.08 : (row.hovered ? 0.03 : 0))
                    }
                    contentItem: RowLayout {
                        spacing: 16
                        RowTile {
                            Layout.leftMargin: 24
                            size: 40
                            icon: row.wholeDay ? "calendar" : (row.modelData.openNow ? "point_of_sale" : "lock")
                        }
                        Column {
                            id: texts
                            Layout.fillWidth: true
                            PlainText {
                                objectName: "sales-shift-title"
                                width: parent.width
                                style: TavriloTheme.bodyLarge
                                elide: Text.ElideRight
                                text: row.modelData.title
                            }
                            PlainText {
                                width: parent.width
                                visible: text !== ""
                                style: TavriloTheme.bodySmall
                                color: TavriloTheme.tokens.inkMuted
                                text: row.modelData.subtitle
                            }
                        }
                        Glyph {
                            Layout.rightMargin: 24
                            visible: row.modelData.selected
                            name: "check"
                            size: 20
                            color: TavriloTheme.tokens.primary
                        }
                    }
                }
            }
        }
    }
}
