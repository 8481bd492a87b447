import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// "Tavrilo <version> (<build>)": the notes of the update and where to get it.
Popup {
    id: dialog
    objectName: "update-details"

    property UpdateDetailsController controller: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    padding: 24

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
            objectName: "update-details-title"
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.title : ""
        }
        PlainText {
            objectName: "update-details-text"
            Layout.fillWidth: true
            style: TavriloTheme.bodyMedium
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.text : ""
        }
        UpdateLink {
            Layout.fillWidth: true
            url: dialog.controller ? dialog.controller.url : ""
            fromStore: dialog.controller ? dialog.controller.fromStore : false
            downloadAction: () => dialog.controller.download(dialog.contentItem)
            storeAction: () => dialog.controller.openStore(dialog.contentItem)
            copyAction: () => dialog.controller.copyLink()
        }
        TextAction {
            objectName: "update-details-close"
            Layout.alignment: Qt.AlignRight
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
