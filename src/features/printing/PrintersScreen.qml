import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// "Printers": this till's printers with their live state, the add row, and the branch's printers
// this till may take on. The page keeps no state: it redraws from the controller.
ScreenScaffold {
    id: screen
    objectName: "printers-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property PrintersScreenController controller: PrintersScreenController {}

    readonly property bool expanded: Breakpoint.fromSize(screen.windowWidth, screen.windowHeight)
                                     === Breakpoint.Expanded

    title: "Printers"
    maxWidth: 720

    // Read once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.start())

    Flickable {
        id: scroller
        objectName: "printers-content"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.implicitHeight

        Column {
            id: content
            x: screen.expanded ? 24 : 16
            width: scroller.width - 2 * x
            topPadding: 20
            bottomPadding: 24
            spacing: 12

            PlainText {
                objectName: "printers-intro"
                width: content.width
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: "Which printer this till prints on. Kept on this computer, so it is nobody else's business, and it works with the network down."
            }

            InlineNotice {
                objectName: "printers-none"
                width: content.width
                visible: screen.controller.noPrinter
                tone: NoticeTone.Warning
                message: "No printer set up yet. Add one below — until then a sale is saved but nothing prints."
            }

            Repeater {
                model: screen.controller.rows

                PrinterRowCard {
                    objectName: "printer-row-" + printerId
                    // Through the parent: a delegate bound to the column's id leaks its bindings in Qt 6.4.
                    width: parent ? parent.width : 0
                    printerId: model.printerId
                    name: model.name
                    icon: model.icon
                    isDefault: model.isDefault
                    meta: model.meta
                    statusText: model.statusText
                    statusTone: model.statusTone
                    testing: model.testing
                    testAction: () => screen.controller.testPrint(printerId)
                    editAction: () => screen.controller.edit(screen, printerId)
                    removeAction: () => removeDialog.ask(printerId, name)
                }
            }

            AddPrinterRow {
                objectName: "printers-add"
                width: content.width
                tapAction: () => screen.controller.edit(screen, "")
            }

            Column {
                objectName: "printers-branch"
                width: content.width
                visible: screen.controller.suggestions.length > 0
                topPadding: 16
                spacing: 12

                SectionHeading {
                    label: "This branch also owns"
                }
                PlainText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: "Already known to Tavrilo. Confirm one to print on it from this till."
                }
                Repeater {
                    model: screen.controller.suggestions

                    PrinterSuggestionCard {
                        required property var modelData

                        objectName: "printer-suggestion-" + modelData.id
                        width: parent ? parent.width : 0
                        name: modelData.name
                        icon: modelData.icon
                        meta: modelData.meta
                        tapAction: () => screen.controller.adopt(screen, modelData.id)
                    }
                }
            }
        }
    }

    RemovePrinterDialog {
        id: removeDialog
        removeAction: id => screen.controller.remove(id)
    }
}
