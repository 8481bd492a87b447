import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The free item sheet over the pay sheet: a modal sheet at the foot of the window, starting at
// most of the height and dragged by its grip between a quarter and nearly all of it (a quarter
// closes it). Its sections and chips come from the controller; a chip's tap goes back to it.
Popup {
    id: sheet
    objectName: "free-item-sheet"

    property FreeItemSheetController controller: null

    readonly property real room: parent ? parent.height : 0
    readonly property real smallest: 0.25
    readonly property real largest: 0.95
    property real fraction: parent ? (Breakpoint.fromSize(parent.width, parent.height) === Breakpoint.Compact
                                      ? Breakpoint.sheetStart(parent.width, parent.height, 0.85)
                                      : Breakpoint.sheetStart(parent.width, parent.height, 0.65)) : 0.65
    property real dragFrom: fraction

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 720) : 720
    height: room * fraction
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
            border.width: 1
            border.color: TavriloTheme.tokens.line
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            objectName: "free-item-grip"
            Layout.fillWidth: true
            implicitHeight: 20

            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: TavriloTheme.tokens.line
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (active) {
                        sheet.dragFrom = sheet.fraction
                    } else if (sheet.fraction <= sheet.smallest + 0.001) {
                        sheet.close()
                    }
                }
                onTranslationChanged: {
                    if (!active || sheet.room <= 0) return
                    const next = sheet.dragFrom - translation.y / sheet.room
                    sheet.fraction = Math.max(sheet.smallest, Math.min(sheet.largest, next))
                }
            }
        }

        SheetHeader {
            Layout.fillWidth: true
            title: "Free item"
            subtitle: sheet.controller ? sheet.controller.subtitle : ""
            closeAction: () => sheet.close()
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }

        Flickable {
            id: scroller
            objectName: "free-item-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: sections.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: sections
                x: 20
                y: 20
                width: scroller.width - 40
                spacing: 18

                PlainText {
                    objectName: "free-item-lead"
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: "The item is free. An option with a price is paid on top of it."
                }

                Repeater {
                    model: sheet.controller ? sheet.controller.sections : []

                    Column {
                        id: section
                        required property var modelData
                        objectName: "free-item-" + modelData.key
                        width: sections.width
                        spacing: 10

                        PlainText {
                            objectName: "free-item-" + section.modelData.key + "-title"
                            width: parent.width
                            style: TavriloTheme.eyebrowStyle
                            color: TavriloTheme.tokens.inkFaint
                            elide: Text.ElideRight
                            text: section.modelData.title
                        }
                        Flow {
                            width: parent.width
                            spacing: 8

                            Repeater {
                                model: section.modelData.chips

                                AbstractButton {
                                    id: chip
                                    required property var modelData
                                    readonly property bool chosen: modelData.selected
                                    readonly property bool filter: section.modelData.kind === "group"

                                    objectName: modelData.key
                                    checked: chosen
                                    implicitHeight: 44
                                    implicitWidth: Math.min(chipRow.implicitWidth + 28, sections.width)
                                    focusPolicy: Qt.StrongFocus
                                    text: modelData.label
                                    onClicked: sheet.controller.tap(section.modelData.kind, section.modelData.index,
                                                                    modelData.id)

                                    background: Rectangle {
                                        radius: 10
                                        color: chip.chosen ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
                                        border.width: chip.chosen ? 0 : 1
                                        border.color: chip.visualFocus ? TavriloTheme.tokens.primary
                                                                       : TavriloTheme.tokens.line
                                    }
                                    contentItem: Item {
                                        Row {
                                            id: chipRow
                                            anchors.verticalCenter: parent.verticalCenter
                                            x: 14
                                            spacing: 8

                                            Glyph {
                                                anchors.verticalCenter: parent.verticalCenter
                                                visible: chip.filter && chip.chosen
                                                name: "check"
                                                size: 16
                                                color: TavriloTheme.tokens.onPrimary
                                            }
                                            PlainText {
                                                anchors.verticalCenter: parent.verticalCenter
                                                style: TavriloTheme.labelLarge
                                                weight: chip.chosen ? Font.Bold : Font.DemiBold
                                                color: chip.chosen ? TavriloTheme.tokens.onPrimary
                                                                   : TavriloTheme.tokens.ink
                                                text: chip.modelData.label
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 16
            spacing: 10

            PlainText {
                objectName: "free-item-missing"
                Layout.fillWidth: true
                visible: text !== ""
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                weight: Font.DemiBold
                color: TavriloTheme.tokens.danger
                text: sheet.controller ? sheet.controller.missingText : ""
            }
            SetupSubmit {
                objectName: "free-item-done"
                Layout.fillWidth: true
                label: sheet.controller ? sheet.controller.confirmText : "Choose"
                pressAction: sheet.controller && sheet.controller.canConfirm ? () => sheet.controller.confirm() : null
            }
        }
    }
}
