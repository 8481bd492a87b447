import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The till screen's strip for a newer build that is not required: what is out, the one way to get
// it, and "Not now", which hides it for as long as the till screen stands.
Rectangle {
    id: banner
    objectName: "update-banner"

    property AppUpdateController controller: null

    visible: controller !== null && controller.bannerShown
    implicitHeight: visible ? Math.max(52, row.implicitHeight + 16) : 0
    color: TavriloTheme.tokens.infoSoft

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: TavriloTheme.tokens.line
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        Glyph {
            name: "upload"
            size: 20
            color: TavriloTheme.tokens.info
        }
        PlainText {
            objectName: "update-banner-text"
            Layout.fillWidth: true
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.ink
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: banner.controller ? banner.controller.bannerText : ""
        }
        TextAction {
            objectName: "update-banner-action"
            text: banner.controller ? banner.controller.actionLabel : ""
            onClicked: banner.controller.act(banner)
        }
        SquareAction {
            objectName: "update-banner-close"
            icon.name: "close"
            tooltip: "Not now"
            size: 36
            tapAction: () => banner.controller.dismissBanner()
        }
    }
}
