import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The printer form as a modal sheet at the foot of the window: dragged by its grip between a
// quarter and nearly all of the height (a quarter closes it), the fields in a scrolling list and
// "Save printer" at the foot. Everything it shows comes from the controller; the close button and
// every other way of closing end it without a printer.
Popup {
    id: sheet
    objectName: "printer-form"

    property PrinterFormController controller: null

    readonly property real room: parent ? parent.height : 0
    readonly property real smallest: 0.25
    readonly property real largest: 0.95
    readonly property bool compact: parent ? Breakpoint.fromSize(parent.width, parent.height) === Breakpoint.Compact
                                           : false
    property real fraction: parent ? Breakpoint.sheetStart(parent.width, parent.height, compact ? 0.9 : 0.75) : 0.95
    property real dragFrom: fraction

    readonly property string transport: controller ? controller.transport : ""

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 720) : 720
    height: room * fraction
    x: parent ? (parent.width - width) / 2 : 0
    y: room - height

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }
    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            objectName: "printer-form-grip"
            Layout.fillWidth: true
            implicitHeight: 16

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

        SheetHeader {
            Layout.fillWidth: true
            title: sheet.controller ? sheet.controller.title : ""
            closeAction: () => sheet.controller.cancel()
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }

        Flickable {
            id: scroller
            objectName: "printer-form-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 24

                SetupField {
                    width: body.width
                    label: "Name"
                    BareInput {
                        objectName: "printer-form-name"
                        hint: "Counter 1"
                        Component.onCompleted: text = sheet.controller ? sheet.controller.name : ""
                        onTextEdited: sheet.controller.setName(text)
                    }
                }

                PrinterChoices {
                    width: body.width
                    key: "printer-form-role"
                    title: "What it prints"
                    options: sheet.controller ? sheet.controller.roleChoices : []
                    chosen: sheet.controller ? sheet.controller.role : ""
                    pickAction: value => sheet.controller.setRole(value)
                }

                PrinterChoices {
                    width: body.width
                    key: "printer-form-transport"
                    title: "How it is reached"
                    options: sheet.controller ? sheet.controller.transportChoices : []
                    chosen: sheet.transport
                    pickAction: value => sheet.controller.setTransport(value)
                }

                Column {
                    objectName: "printer-form-network"
                    width: body.width
                    visible: sheet.transport === "network"
                    spacing: 8

                    Row {
                        width: parent.width
                        spacing: 12

                        SetupField {
                            width: (parent.width - parent.spacing) * 3 / 4
                            label: "IP address"
                            BareInput {
                                objectName: "printer-form-host"
                                hint: "192.168.1.50"
                                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                                Component.onCompleted: text = sheet.controller ? sheet.controller.host : ""
                                onTextEdited: sheet.controller.setHost(text)
                            }
                        }
                        SetupField {
                            width: (parent.width - parent.spacing) / 4
                            label: "Port"
                            BareInput {
                                objectName: "printer-form-port"
                                inputMethodHints: Qt.ImhDigitsOnly
                                Component.onCompleted: text = sheet.controller ? sheet.controller.port : ""
                                onTextEdited: sheet.controller.setPort(text)
                            }
                        }
                    }
                    PlainText {
                        objectName: "printer-form-host-problem"
                        width: parent.width
                        visible: text !== ""
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.danger
                        text: sheet.controller ? sheet.controller.hostProblem : ""
                    }
                }

                Column {
                    objectName: "printer-form-usb"
                    width: body.width
                    visible: sheet.transport === "usb"
                    spacing: 8

                    PlainText {
                        objectName: "printer-form-queue-title"
                        width: parent.width
                        style: TavriloTheme.titleSmall
                        text: sheet.controller ? sheet.controller.queueTitle : ""
                    }
                    InlineNotice {
                        objectName: "printer-form-no-queue"
                        width: parent.width
                        visible: sheet.controller ? sheet.controller.queues.length === 0 : false
                        tone: NoticeTone.Info
                        message: sheet.controller ? sheet.controller.noQueueNotice : ""
                    }
                    Repeater {
                        model: sheet.controller ? sheet.controller.queues : []

                        PrinterRadio {
                            required property string modelData
                            required property int index

                            objectName: "printer-form-queue-" + index
                            width: parent ? parent.width : 0
                            title: modelData
                            chosen: sheet.controller.queue === modelData
                            pickAction: () => sheet.controller.pickQueue(modelData)
                        }
                    }
                }

                Column {
                    objectName: "printer-form-bluetooth"
                    width: body.width
                    visible: sheet.transport === "bluetooth"
                    spacing: 8

                    PlainText {
                        width: parent.width
                        style: TavriloTheme.titleSmall
                        text: "Which paired printer"
                    }
                    InlineNotice {
                        objectName: "printer-form-no-paired"
                        width: parent.width
                        visible: sheet.controller ? sheet.controller.bonded.length === 0 : false
                        tone: NoticeTone.Info
                        message: "No Bluetooth printer is paired with this device yet. Pair it in Android Settings first, then come back — pairing is the phone's job, not the till's."
                    }
                    Repeater {
                        model: sheet.controller ? sheet.controller.bonded : []

                        PrinterRadio {
                            required property var modelData
                            required property int index

                            objectName: "printer-form-paired-" + index
                            width: parent ? parent.width : 0
                            title: modelData.name
                            subtitle: modelData.mac
                            chosen: sheet.controller.mac === modelData.mac
                            pickAction: () => sheet.controller.pickMac(modelData.mac)
                        }
                    }
                }

                Column {
                    objectName: "printer-form-kitchen"
                    width: body.width
                    visible: sheet.controller ? sheet.controller.kitchenSection : false
                    spacing: 8

                    PlainText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: TavriloTheme.titleSmall
                        text: "Which kitchen printer on the panel is this?"
                    }
                    PlainText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.inkMuted
                        text: "Each department sends its slip to a printer chosen on the panel (Departments). Pick that printer here and its slips come out of this one. Slips for a printer no row here is matched to go to the default."
                    }
                    Repeater {
                        model: sheet.controller ? sheet.controller.kitchenChoices : []

                        PrinterRadio {
                            required property var modelData
                            required property int index

                            objectName: "printer-form-kitchen-" + index
                            width: parent ? parent.width : 0
                            title: modelData.title
                            subtitle: modelData.subtitle
                            chosen: sheet.controller.serverPrinterId === modelData.value
                            pickAction: () => sheet.controller.pickServerPrinter(modelData.value)
                        }
                    }
                }

                PrinterChoices {
                    width: body.width
                    key: "printer-form-paper"
                    title: "Paper"
                    options: sheet.controller ? sheet.controller.paperChoices : []
                    chosen: sheet.controller ? sheet.controller.paper : ""
                    pickAction: value => sheet.controller.setPaper(value)
                }

                PrinterChoices {
                    width: body.width
                    key: "printer-form-copies"
                    title: "Copies"
                    options: sheet.controller ? sheet.controller.copyChoices : []
                    chosen: sheet.controller ? sheet.controller.copies : 0
                    pickAction: value => sheet.controller.setCopies(value)
                }

                Column {
                    width: body.width
                    spacing: 4

                    PrinterSwitch {
                        objectName: "printer-form-cut"
                        width: parent.width
                        label: "Cut the paper"
                        on: sheet.controller ? sheet.controller.cut : false
                        toggleAction: on => sheet.controller.setCut(on)
                    }
                    PrinterSwitch {
                        objectName: "printer-form-drawer"
                        width: parent.width
                        label: "Kick the cash drawer"
                        on: sheet.controller ? sheet.controller.drawer : false
                        toggleAction: on => sheet.controller.setDrawer(on)
                    }
                    PrinterSwitch {
                        objectName: "printer-form-default"
                        width: parent.width
                        label: sheet.controller ? sheet.controller.defaultLabel : ""
                        on: sheet.controller ? sheet.controller.isDefault : false
                        toggleAction: on => sheet.controller.setDefault(on)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TavriloTheme.divider.thickness
            color: TavriloTheme.divider.color
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: save.implicitHeight + 32

            SetupSubmit {
                id: save
                objectName: "printer-form-save"
                x: 24
                y: 16
                width: parent.width - 48
                label: "Save printer"
                pressAction: sheet.controller && sheet.controller.complete ? () => sheet.controller.save() : null
            }
        }
    }
}
