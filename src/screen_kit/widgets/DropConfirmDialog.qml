import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The question before something kept on the till is thrown away for good: a title, what is lost,
// "Keep it" and a red "Drop". `confirmed` fires once the dialog has closed. The controls are named
// "<names>-title", "<names>-keep" and "<names>-confirm".
Popup {
    id: dialog

    property string title
    property string body
    property string names: objectName

    signal confirmed()

    parent: T.Overlay.overlay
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
            objectName: dialog.names + "-title"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: dialog.title
        }
        PlainText {
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: text !== ""
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.body
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 12
            DialogButton {
                objectName: dialog.names + "-keep"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Keep it"
                onClicked: dialog.close()
            }
            DialogButton {
                id: confirm
                objectName: dialog.names + "-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Drop"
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
                    dialog.close()
                    dialog.confirmed()
                }
            }
        }
    }
}
