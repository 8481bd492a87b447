import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Support": this till at a glance, the app's update row, the report to support with "Copy
// report", and the till reset at the foot. The page keeps no state of its own but the typed report.
ScreenScaffold {
    id: screen
    objectName: "support-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property SupportScreenController controller: SupportScreenController {}

    readonly property bool expanded: Breakpoint.fromSize(screen.windowWidth, screen.windowHeight)
                                     === Breakpoint.Expanded

    title: "Support"
    maxWidth: 720

    Flickable {
        id: scroller
        objectName: "support-content"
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
            bottomPadding: 32
            spacing: 12

            SectionHeading {
                label: "This till"
            }
            PlainText {
                objectName: "support-intro"
                width: content.width
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: screen.controller.intro
            }

            // The headlines: label in a fixed column, the value beside it, dividers between rows.
            Rectangle {
                objectName: "support-headlines"
                width: content.width
                implicitHeight: lines.implicitHeight
                radius: 12
                color: TavriloTheme.tokens.surface
                border.width: 1
                border.color: TavriloTheme.tokens.line

                Column {
                    id: lines
                    readonly property int rows: screen.controller.headlines.length
                    width: parent.width

                    Repeater {
                        model: screen.controller.headlines
                        delegate: Item {
                            required property var modelData
                            required property int index
                            width: lines.width
                            implicitHeight: Math.max(48, value.implicitHeight + 24)

                            PlainText {
                                x: 16
                                width: 150
                                anchors.verticalCenter: parent.verticalCenter
                                style: TavriloTheme.eyebrowStyle
                                color: TavriloTheme.tokens.inkFaint
                                text: modelData.label.toUpperCase()
                            }
                            PlainText {
                                id: value
                                objectName: "support-line-" + index
                                x: 174
                                width: parent.width - x - 16
                                anchors.verticalCenter: parent.verticalCenter
                                wrapMode: Text.Wrap
                                style: TavriloTheme.bodyMedium
                                color: modelData.flagged ? TavriloTheme.tokens.warningInk : TavriloTheme.tokens.ink
                                text: modelData.value
                            }
                            Rectangle {
                                visible: index < lines.rows - 1
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 1
                                color: TavriloTheme.tokens.line
                            }
                        }
                    }
                }
            }

            // The app's version check and what it offers.
            RowLayout {
                objectName: "support-update-row"
                width: content.width
                spacing: 12

                PlainText {
                    Layout.preferredWidth: 150
                    style: TavriloTheme.eyebrowStyle
                    color: TavriloTheme.tokens.inkFaint
                    text: "APP"
                }
                PlainText {
                    objectName: "support-update-status"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    color: screen.controller.updateFlagged ? TavriloTheme.tokens.warningInk : TavriloTheme.tokens.ink
                    text: screen.controller.updateStatus
                }
                TextAction {
                    objectName: "support-update-action"
                    visible: screen.controller.updateAction !== ""
                    text: screen.controller.updateAction
                    onClicked: screen.controller.runUpdateAction(screen)
                }
                TextAction {
                    objectName: "support-update-check"
                    text: "Check"
                    onClicked: screen.controller.check()
                }
            }

            SetupField {
                id: reportField
                objectName: "support-report-field"
                width: content.width
                label: "What went wrong?"
                boxHeight: 88

                TextArea {
                    id: report
                    objectName: "support-report"
                    // Fills the box, so a report starts at its top and wraps down.
                    height: 68
                    padding: 0
                    background: null
                    wrapMode: TextEdit.Wrap
                    verticalAlignment: TextEdit.AlignTop
                    color: TavriloTheme.tokens.ink
                    placeholderText: "Kitchen printer stopped mid-service."
                    placeholderTextColor: TavriloTheme.tokens.inkFaint
                    font: TavriloTheme.bodyLarge.font
                    onTextChanged: if (length > 500) remove(500, length)
                }
            }

            RowLayout {
                width: content.width
                spacing: 12

                DialogButton {
                    objectName: "support-send"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    filled: true
                    enabled: !screen.controller.sending
                    text: screen.controller.sending ? "Sending…" : "Send to support"
                    onClicked: screen.controller.send(report.text)
                }
                DialogButton {
                    objectName: "support-copy"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Copy report"
                    onClicked: screen.controller.copyReport()
                }
            }

            PlainText {
                objectName: "support-result"
                width: content.width
                visible: text !== ""
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: screen.controller.result
            }

            ResetTillSection {
                width: content.width
                topPadding: 28
                controller: screen.controller
            }
        }
    }
}
