import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The in-app update: the download's progress, then where the checked file is; or why it failed,
// with "Try again". A tap outside does not close it.
Popup {
    id: dialog
    objectName: "self-update"

    property SelfUpdateDialogController controller: null

    readonly property bool failed: controller !== null && controller.error !== ""
    readonly property bool finished: controller !== null && controller.done !== ""

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    padding: 24

    // Started once the dialog's first frame is drawn.
    onOpened: Qt.callLater(() => { if (dialog.controller) dialog.controller.run() })

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }
    background: Rectangle {
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    contentItem: ColumnLayout {
        spacing: 12

        PlainText {
            objectName: "self-update-title"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.title : ""
        }
        PlainText {
            objectName: "self-update-status"
            visible: !dialog.failed
            Layout.fillWidth: true
            style: TavriloTheme.bodyMedium
            wrapMode: Text.Wrap
            text: !dialog.controller ? ""
                  : dialog.finished ? dialog.controller.done
                  : dialog.controller.installing ? "Handing over the checked file…" : "Downloading the update…"
        }
        ProgressBar {
            objectName: "self-update-progress"
            visible: !dialog.failed && !dialog.finished
            Layout.fillWidth: true
            from: 0
            to: 1
            value: dialog.controller ? dialog.controller.progress : 0
            indeterminate: dialog.controller !== null
                           && (dialog.controller.installing || !dialog.controller.hasProgress)
        }
        PlainText {
            objectName: "self-update-percent"
            visible: !dialog.failed && !dialog.finished && dialog.controller !== null
                     && dialog.controller.hasProgress && !dialog.controller.installing
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: dialog.controller ? dialog.controller.percent : ""
        }
        PlainText {
            objectName: "self-update-error"
            visible: dialog.failed
            Layout.fillWidth: true
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.dangerInk
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.error : ""
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            TextAction {
                objectName: "self-update-close"
                visible: dialog.controller !== null && !dialog.controller.installing
                text: dialog.failed || dialog.finished ? "Close" : "Stop"
                onClicked: dialog.controller.close()
            }
            DialogButton {
                objectName: "self-update-retry"
                visible: dialog.failed
                implicitWidth: 140
                filled: true
                text: "Try again"
                onClicked: dialog.controller.run()
            }
        }
    }
}
