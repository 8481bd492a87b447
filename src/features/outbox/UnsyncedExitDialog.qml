import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The question before closing with unsent sales: a modal card that a tap outside does not close.
// The controller decides; this view shows its state and reports the answer.
Popup {
    id: dialog
    objectName: "exit-guard-dialog"

    property ExitGuardController controller: null

    readonly property bool busy: controller !== null && controller.syncing

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(600, (parent ? parent.width : 600) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    component TextAction: AbstractButton {
        id: action
        implicitHeight: TavriloTheme.textButton.minHeight
        implicitWidth: leftPadding + label.implicitWidth + rightPadding
        leftPadding: TavriloTheme.textButton.horizontalPadding
        rightPadding: TavriloTheme.textButton.horizontalPadding
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus

        background: Rectangle {
            radius: TavriloTheme.textButton.radius
            color: TavriloTheme.textButton.foreground
            opacity: action.enabled ? (action.pressed ? 0.12 : (action.hovered || action.visualFocus ? 0.06 : 0)) : 0
        }
        contentItem: PlainText {
            id: label
            style: TavriloTheme.textButton.textStyle
            color: TavriloTheme.textButton.foreground
            opacity: action.enabled ? 1 : 0.38
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: action.text
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            objectName: "exit-guard-title"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.title : ""
        }

        PlainText {
            objectName: "exit-guard-text"
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.text : ""
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            TextAction {
                objectName: "exit-guard-stay"
                text: "Stay open"
                enabled: !dialog.busy
                onClicked: dialog.controller.stayOpen()
            }
            TextAction {
                objectName: "exit-guard-close"
                text: "Close anyway"
                enabled: !dialog.busy
                onClicked: dialog.controller.closeAnyway()
            }
            SetupSubmit {
                objectName: "exit-guard-sync"
                Layout.preferredWidth: 248
                label: "Sync now, then close"
                busy: dialog.busy
                pressAction: () => dialog.controller.syncThenClose()
            }
        }
    }
}
