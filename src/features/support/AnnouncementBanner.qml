import QtQuick
import QtQuick.Layouts
import Tavrilo

// The service's announcements over the till: one strip per announcement in the service's order,
// coloured by its tone. Folded, where the window has no height to spare, the strips stand side by
// side on one line. No strip takes a tap; with none the banner takes no space.
Grid {
    id: banner
    objectName: "announcement-banner"

    // The refresh interval in seconds.
    property int every: 300
    // The banner's logic; its own on the current registry when none is given.
    property AnnouncementBannerController controller: AnnouncementBannerController { every: banner.every }
    property bool folded: false

    // The most the strips take unfolded, two lines each, whatever their words.
    readonly property real unfoldedMost: controller.lines.length * (2 * TavriloTheme.bodyMedium.pixelLineHeight + 16)

    visible: controller.lines.length > 0
    columns: folded ? Math.max(1, controller.lines.length) : 1

    Repeater {
        model: banner.controller.lines
        delegate: Rectangle {
            id: strip
            required property var modelData
            readonly property var look: {
                const t = TavriloTheme.tokens
                switch (modelData.tone) {
                case "danger": return { fill: t.dangerSoft, ink: t.dangerInk, icon: t.danger, glyph: "error" }
                case "warning": return { fill: t.warningSoft, ink: t.warningInk, icon: t.warning, glyph: "campaign" }
                default: return { fill: t.infoSoft, ink: t.ink, icon: t.info, glyph: "info" }
                }
            }
            objectName: "announcement-" + modelData.id
            width: banner.width / banner.columns
            implicitHeight: banner.folded ? row.implicitHeight + 10 : Math.max(48, row.implicitHeight + 16)
            color: look.fill

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Qt.rgba(strip.look.icon.r, strip.look.icon.g, strip.look.icon.b, 0.4)
            }

            RowLayout {
                id: row
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12

                Glyph {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    objectName: "announcement-icon"
                    name: strip.look.glyph
                    size: banner.folded ? 18 : 20
                    color: strip.look.icon
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 0

                    PlainText {
                        objectName: "announcement-title"
                        Layout.alignment: Qt.AlignTop
                        Layout.maximumWidth: row.width * 0.4
                        visible: strip.modelData.title !== ""
                        style: TavriloTheme.bodyMedium
                        weight: Font.DemiBold
                        color: strip.look.ink
                        maximumLineCount: banner.folded ? 1 : 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        // The two blanks the title is followed by.
                        text: strip.modelData.title + "  "
                    }
                    PlainText {
                        objectName: "announcement-message"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        style: TavriloTheme.bodyMedium
                        color: strip.look.ink
                        maximumLineCount: banner.folded ? 1 : 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        text: strip.modelData.message
                    }
                }
            }
        }
    }
}
