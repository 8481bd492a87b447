import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Clear this order?": "Keep it" closes and keeps the cart; only "Clear" runs `clearAction`. Any
// other way of closing keeps the cart too. Its controls are named after the dialog: "<name>-keep",
// "<name>-confirm", "<name>-text", "<name>-heading". Other questions that end in giving an order up
// (recalling a table over the cart, dropping a parked table) ask in its words.
Popup {
    id: dialog
    objectName: "clear-order"

    property string heading: "Clear this order?"
    property string text
    property string keepLabel: "Keep it"
    property string confirmLabel: "Clear"
    property var clearAction: null

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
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
            objectName: dialog.objectName + "-heading"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: dialog.heading
        }
        PlainText {
            objectName: dialog.objectName + "-text"
            Layout.fillWidth: true
            Layout.topMargin: 12
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.text
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12

            DialogButton {
                objectName: dialog.objectName + "-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: dialog.keepLabel
                onClicked: dialog.close()
            }
            DialogButton {
                id: confirm
                objectName: dialog.objectName + "-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: dialog.confirmLabel
                contentItem: PlainText {
                    style: TavriloTheme.filledButton.textStyle
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: TavriloTheme.tokens.onDanger
                    text: confirm.text
                }
                background: Rectangle {
                    radius: TavriloTheme.filledButton.radius
                    color: TavriloTheme.tokens.danger
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: TavriloTheme.tokens.onDanger
                        opacity: confirm.pressed ? 0.12 : (confirm.hovered ? 0.06 : 0)
                    }
                }
                onClicked: {
                    const clear = dialog.clearAction
                    dialog.close()
                    if (clear) clear()
                }
            }
        }
    }
}
