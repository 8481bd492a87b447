import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The options sheet: a modal sheet at the foot of the window in which the cashier completes a
// product before it becomes a cart line. It opens at the breakpoints' sheet start, can be dragged
// by its grip between a quarter and nearly the whole height, and closes when dragged down to a
// quarter. Everything it shows comes from its controller; taps go back to it by row and chip.
Popup {
    id: sheet
    objectName: "options-sheet"

    property OptionsSheetController controller: null

    readonly property real room: parent ? parent.height : 0
    readonly property real smallest: 0.25
    readonly property real largest: 0.95
    // The share of the window height the sheet takes; the grip moves it.
    property real fraction: parent ? Breakpoint.sheetStart(parent.width, parent.height, 0.9) : 0.95
    property real dragFrom: fraction

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 720) : 720
    height: room * fraction
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    Connections {
        target: sheet.controller
        function onAdded() { sheet.close() }
    }

    background: Item {
        clip: true
        // Rounded at the top only: the lower corners reach past the clip.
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
            objectName: "options-grip"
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
                id: grip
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
            objectName: "options-header"
            Layout.fillWidth: true
            title: sheet.controller ? sheet.controller.title : ""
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
            objectName: "options-list"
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

                Repeater {
                    model: sheet.controller ? sheet.controller.rows : []

                    Column {
                        id: section
                        required property var modelData
                        required property int index

                        objectName: "options-" + modelData.key
                        width: sections.width
                        spacing: 10

                        OptionsGroupHeading {
                            width: parent.width
                            visible: section.modelData.kind !== "included"
                            key: section.modelData.key
                            title: section.modelData.title
                            required: section.modelData.required
                            trailing: section.modelData.trailing
                            hint: section.modelData.hint
                            done: section.modelData.done
                        }
                        OptionsChoices {
                            width: parent.width
                            visible: section.modelData.kind === "group"
                            key: section.modelData.key
                            chips: section.modelData.chips
                            multi: section.modelData.multi
                            enabled: !section.modelData.waiting
                            opacity: enabled ? 1 : 0.45
                            tapAction: index => sheet.controller.tap(section.index, index)
                        }
                        OptionsIncluded {
                            width: parent.width
                            visible: section.modelData.kind === "included"
                            key: section.modelData.key
                            label: section.modelData.title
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
        OptionsFooter {
            objectName: "options-footer"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 16
            missingText: sheet.controller ? sheet.controller.missingText : ""
            quantity: sheet.controller ? sheet.controller.quantity : 1
            canAdd: sheet.controller ? sheet.controller.canAdd : false
            showsPrice: sheet.controller ? sheet.controller.showsPrice : false
            priced: sheet.controller ? sheet.controller.addPriced : false
            amount: sheet.controller ? sheet.controller.addAmount : 0
            quantityAction: value => { if (sheet.controller) sheet.controller.setQuantity(value) }
            confirmAction: () => { if (sheet.controller) sheet.controller.confirm() }
        }
    }
}
