import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// Where a new build comes from: the store, the installer's link (to open or copy), or support when
// the service has published no link.
ColumnLayout {
    id: link
    objectName: "update-link"

    property string url
    property bool fromStore: false
    // The actions of whoever shows the link.
    property var downloadAction: null
    property var storeAction: null
    property var copyAction: null

    spacing: 12

    PlainText {
        objectName: "update-link-text"
        visible: text !== ""
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        color: TavriloTheme.tokens.inkMuted
        text: link.fromStore
              ? "This till was installed from the Microsoft Store, so the Store updates it. A new version reaches the Store a few days after it is released here."
              : link.url === "" ? "Ask support for the new installer — this server has not published a link." : ""
    }
    DialogButton {
        objectName: "update-link-store"
        visible: link.fromStore
        Layout.fillWidth: true
        text: "Open the Microsoft Store"
        onClicked: if (link.storeAction) link.storeAction()
    }
    Rectangle {
        visible: !link.fromStore && link.url !== ""
        Layout.fillWidth: true
        implicitHeight: urlText.implicitHeight + 20
        radius: 8
        color: TavriloTheme.tokens.surfaceAlt
        border.width: 1
        border.color: TavriloTheme.tokens.line

        TextEdit {
            id: urlText
            objectName: "update-link-url"
            x: 10
            y: 10
            width: parent.width - 20
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            color: TavriloTheme.tokens.ink
            font: TavriloTheme.bodySmall.font
            text: link.url
        }
    }
    RowLayout {
        visible: !link.fromStore && link.url !== ""
        Layout.fillWidth: true
        spacing: 12

        DialogButton {
            objectName: "update-link-download"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            filled: true
            text: "Download the installer"
            onClicked: if (link.downloadAction) link.downloadAction()
        }
        DialogButton {
            objectName: "update-link-copy"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: "Copy the download link"
            onClicked: if (link.copyAction) link.copyAction()
        }
    }
}
