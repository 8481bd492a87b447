import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// "Suppliers": the company's active suppliers, owed the most first, each opening the pay sheet.
// Online only: with the link down it says why and asks nothing.
ScreenScaffold {
    id: screen
    objectName: "payables-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property PayablesScreenController controller: PayablesScreenController {}

    title: "Suppliers"
    maxWidth: 720

    actions: [
        ScreenAction {
            objectName: "payables-refresh"
            icon.name: "refresh"
            label: "Refresh"
            visible: screen.controller.online
            pressAction: () => screen.controller.load()
        }
    ]

    // Asked once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.load())

    Flickable {
        id: scroller
        objectName: "payables-content"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.implicitHeight

        Column {
            id: content
            x: 16
            width: scroller.width - 32
            topPadding: 20
            bottomPadding: 32
            spacing: 12

            InlineNotice {
                objectName: "payables-offline"
                width: content.width
                visible: !screen.controller.online
                tone: NoticeTone.Info
                message: "Paying a supplier needs the internet. What they are owed is counted from rows another till changes while this one is dark, so nothing here can be trusted offline. Pay them when the connection is back."
            }
            InlineNotice {
                objectName: "payables-error"
                width: content.width
                visible: screen.controller.error !== ""
                tone: NoticeTone.Danger
                message: screen.controller.error
            }
            Spinner {
                objectName: "payables-loading"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: screen.controller.loading
                size: 28
            }
            PlainText {
                objectName: "payables-empty"
                width: content.width
                visible: screen.controller.empty
                horizontalAlignment: Text.AlignHCenter
                topPadding: 24
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: "No suppliers yet. They are added in the admin panel."
            }

            Repeater {
                model: screen.controller.rows
                delegate: SupplierRow {
                    required property var modelData
                    required property int index
                    objectName: "supplier-" + index
                    width: content.width
                    row: modelData
                    onClicked: screen.controller.pay(index, screen)
                }
            }
        }
    }
}
