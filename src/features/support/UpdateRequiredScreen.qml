import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// Shown instead of the whole till while the service marks an update mandatory for this build:
// selling stops, and there is no way back to the till and no sign-out from here. The till asks the
// service again every few minutes and on "Check again", and this screen goes once it no longer
// requires the update.
Rectangle {
    id: screen
    objectName: "update-required"

    property AppUpdateController controller: null

    color: TavriloTheme.tokens.background

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Rectangle {
            id: card
            objectName: "update-required-card"
            anchors.centerIn: parent
            width: Math.min(560, scroller.width - 32)
            implicitHeight: column.implicitHeight + 48
            height: implicitHeight
            radius: 16
            color: TavriloTheme.tokens.surface
            border.width: 1
            border.color: TavriloTheme.tokens.line

            ColumnLayout {
                id: column
                x: 24
                y: 24
                width: card.width - 48
                spacing: 12

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 64
                    implicitHeight: 64
                    radius: 32
                    color: TavriloTheme.tokens.warningSoft
                    Glyph {
                        anchors.centerIn: parent
                        name: "refresh"
                        size: 30
                        color: TavriloTheme.tokens.warningInk
                    }
                }
                PlainText {
                    objectName: "update-required-title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: TavriloTheme.headlineSmall
                    wrapMode: Text.Wrap
                    text: "This till needs updating"
                }
                PlainText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: "Selling is stopped on this build."
                }

                Repeater {
                    model: screen.controller ? [
                        { key: "this", label: "THIS TILL", value: screen.controller.thisBuild },
                        { key: "required", label: "REQUIRED", value: screen.controller.label },
                        { key: "file", label: "FILE", value: screen.controller.fileKind }
                    ] : []
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 12
                        PlainText {
                            Layout.preferredWidth: 110
                            style: TavriloTheme.eyebrowStyle
                            color: TavriloTheme.tokens.inkFaint
                            text: modelData.label
                        }
                        PlainText {
                            objectName: "update-required-" + modelData.key
                            Layout.fillWidth: true
                            style: TavriloTheme.bodyMedium
                            text: modelData.value
                        }
                    }
                }

                PlainText {
                    objectName: "update-required-notes"
                    visible: text !== ""
                    Layout.fillWidth: true
                    style: TavriloTheme.bodyMedium
                    wrapMode: Text.Wrap
                    text: screen.controller ? screen.controller.notes : ""
                }
                DialogButton {
                    objectName: "update-required-now"
                    visible: screen.controller !== null && screen.controller.canInstall
                    Layout.fillWidth: true
                    filled: true
                    text: "Update now"
                    onClicked: screen.controller.updateNow(screen)
                }
                UpdateLink {
                    Layout.fillWidth: true
                    url: screen.controller ? screen.controller.url : ""
                    fromStore: screen.controller ? screen.controller.fromStore : false
                    downloadAction: () => screen.controller.download(screen)
                    storeAction: () => screen.controller.openStore(screen)
                    copyAction: () => screen.controller.copyLink()
                }
                DialogButton {
                    objectName: "update-required-check"
                    Layout.fillWidth: true
                    enabled: screen.controller !== null && !screen.controller.checking
                    text: screen.controller !== null && screen.controller.checking ? "Checking…" : "Check again"
                    onClicked: screen.controller.checkAgain()
                }
                PlainText {
                    objectName: "update-required-check-note"
                    visible: text !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    wrapMode: Text.Wrap
                    text: screen.controller ? screen.controller.checkNote : ""
                }
            }
        }
    }
}
