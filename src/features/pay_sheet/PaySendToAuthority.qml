import QtQuick
import Tavrilo

// Whether this invoice goes to the tax authority. The Y and N keys answer it too, and save.
Column {
    id: fiscal

    property PaySheetController controller: null

    readonly property bool yes: controller ? controller.notes.sendsToAuthority : false

    spacing: 10

    PlainText {
        objectName: "send-to-authority-title"
        width: fiscal.width
        wrapMode: Text.Wrap
        style: TavriloTheme.titleSmall
        text: fiscal.controller ? fiscal.controller.notes.fiscalTitle : ""
    }
    Row {
        width: fiscal.width
        spacing: 10

        PayChoiceOption {
            objectName: "send-to-authority-false"
            width: (fiscal.width - 10) / 2
            implicitHeight: 48
            text: "No  (N)"
            chosen: !fiscal.yes
            onClicked: fiscal.controller.notes.setSendToAuthority(false)
        }
        PayChoiceOption {
            objectName: "send-to-authority-true"
            width: (fiscal.width - 10) / 2
            implicitHeight: 48
            text: "Yes, send  (Y)"
            chosen: fiscal.yes
            onClicked: fiscal.controller.notes.setSendToAuthority(true)
        }
    }
}
