import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The cart of the compact till as a modal sheet at the foot of the window. It opens at the
// breakpoints' sheet start for three quarters, can be dragged by its grip between a quarter and
// nearly the whole height, and closes when dragged down to a quarter. It closes itself when the
// cart empties (paid, cleared, its last line removed) while it is shown.
Popup {
    id: sheet
    objectName: "cart-sheet"

    // The frame state; its own on the current registry when none is given.
    property TillFrameController frame: TillFrameController {}
    // What fills the sheet under the grip.
    property Component content: null

    readonly property real room: parent ? parent.height : 0
    readonly property real smallest: 0.25
    readonly property real largest: 0.95
    property real fraction: parent ? Breakpoint.sheetStart(parent.width, parent.height, 0.75) : 0.95
    property real dragFrom: fraction

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? parent.width : 0
    height: room * fraction
    x: 0
    y: room - height

    Connections {
        target: sheet.frame
        function onCartEmptyChanged() {
            if (sheet.frame.cartEmpty && sheet.visible) sheet.close()
        }
    }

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
            objectName: "cart-sheet-grip"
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
                    if (active) sheet.dragFrom = sheet.fraction
                    else if (sheet.fraction <= sheet.smallest + 0.001) sheet.close()
                }
                onTranslationChanged: {
                    if (!active || sheet.room <= 0) return
                    const next = sheet.dragFrom - translation.y / sheet.room
                    sheet.fraction = Math.max(sheet.smallest, Math.min(sheet.largest, next))
                }
            }
        }

        // Built only while the sheet is shown: a closed sheet's cart panel would be a second main
        // action on the till, and costs the start its build.
        Loader {
            objectName: "cart-sheet-content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: sheet.visible
            sourceComponent: sheet.content
        }
    }
}
