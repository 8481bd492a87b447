import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "This till cannot be reset yet": why, with one line per kind of thing still held, and "OK".
Popup {
    id: dialog
    objectName: "reset-blocked"

    property ResetDialogController controller: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }
    background: Rectangle {
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    contentItem: ColumnLayout {
        spacing: 0

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: "This till cannot be reset yet"
        }
        PlainText {
            objectName: "reset-blocked-text"
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.text : ""
        }
        DialogButton {
            objectName: "reset-blocked-ok"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 24
            Layout.preferredWidth: 120
            filled: true
            text: "OK"
            onClicked: dialog.controller.cancel()
        }
    }
}
