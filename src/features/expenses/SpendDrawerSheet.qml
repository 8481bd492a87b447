import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Older drawers": a sheet at the foot of the window with a drag handle, listing the open drawer
// and this till's drawers closed in the last 30 days. A tap on a line runs `chooseAction` with its
// place in the list; closing it otherwise changes nothing.
Popup {
    id: sheet
    objectName: "spend-drawer-sheet"

    property var choices: []
    property var chooseAction: null

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: parent ? Math.min(implicitHeight, parent.height * 0.8) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }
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
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: scroller.width
            bottomPadding: 16

            // The drag handle.
            Item {
                width: parent.width
                height: 28
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 4
                    radius: 2
                    color: TavriloTheme.tokens.line
                }
            }

            PlainText {
                objectName: "spend-drawer-none"
                x: 24
                width: parent.width - 48
                topPadding: 8
                bottomPadding: 16
                visible: sheet.choices.length === 0
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: "No drawer on this till in the last 30 days."
            }

            Repeater {
                model: sheet.choices
                delegate: AbstractButton {
                    id: line
                    required property int index
                    required property var modelData
                    objectName: "spend-drawer-" + index
                    width: column.width
                    implicitHeight: lineText.implicitHeight + 24
                    hoverEnabled: true
                    checked: modelData.selected
                    onClicked: {
                        const choose = sheet.chooseAction
                        sheet.close()
                        if (choose) choose(index)
                    }
                    background: Rectangle {
                        color: line.modelData.selected ? TavriloTheme.tokens.muted
                               : line.pressed || line.hovered ? TavriloTheme.tokens.muted : "transparent"
                    }
                    contentItem: Item {
                        Column {
                            id: lineText
                            x: 24
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 48
                            spacing: 2
                            PlainText {
                                width: parent.width
                                style: TavriloTheme.titleSmall
                                weight: line.modelData.selected ? Font.Bold : Font.DemiBold
                                color: line.modelData.selected ? TavriloTheme.tokens.primary : TavriloTheme.tokens.ink
                                elide: Text.ElideRight
                                text: line.modelData.title
                            }
                            PlainText {
                                width: parent.width
                                style: TavriloTheme.bodySmall
                                color: TavriloTheme.tokens.inkMuted
                                elide: Text.ElideRight
                                text: line.modelData.subtitle
                            }
                        }
                    }
                }
            }
        }
    }
}
