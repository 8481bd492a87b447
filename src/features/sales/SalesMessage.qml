import QtQuick
import QtQuick.Layouts
import Tavrilo

// A centred message of the sales screen: an icon, a heading, an explanation and, when it has an
// action, one button.
ColumnLayout {
    id: message

    property string icon
    property string title
    property string text
    property string actionLabel
    property var action: null

    spacing: 10

    Glyph {
        Layout.alignment: Qt.AlignHCenter
        name: message.icon
        size: 40
        color: TavriloTheme.tokens.inkFaint
    }
    PlainText {
        objectName: "sales-message-title"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 480
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        style: TavriloTheme.titleMedium
        text: message.title
    }
    PlainText {
        objectName: "sales-message-text"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 480
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        color: TavriloTheme.tokens.inkMuted
        text: message.text
    }
    DialogButton {
        objectName: "sales-message-action"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        Layout.preferredWidth: Math.max(implicitWidth + 48, 180)
        visible: message.action !== null
        filled: true
        text: message.actionLabel
        onClicked: if (message.action) message.action()
    }
}
