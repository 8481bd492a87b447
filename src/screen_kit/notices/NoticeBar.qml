import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// One notice as the cashier sees it: an ink bar with the tone badge, the message and a close
// button. The message is shown as plain text whatever it holds.
Control {
    id: bar

    property string message
    property int tone: NoticeTone.Info
    signal closeClicked()

    readonly property var badge: {
        const t = TavriloTheme.tokens
        switch (tone) {
        case NoticeTone.Success: return { fill: t.success, icon: "check", ink: t.onSuccess }
        case NoticeTone.Warning: return { fill: t.warning, icon: "priority_high", ink: t.onWarning }
        case NoticeTone.Danger: return { fill: t.danger, icon: "close", ink: t.onDanger }
        default: return { fill: t.info, icon: "info", ink: t.onInfo }
        }
    }

    leftPadding: 16
    topPadding: 12
    rightPadding: 8
    bottomPadding: 12

    background: Item {
        BoxShadow {
            anchors.fill: parent
            anchors.margins: -extent
            radius: TavriloTheme.noticeBar.radius
            shadows: TavriloTheme.tokens.raisedShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: TavriloTheme.noticeBar.radius
            color: TavriloTheme.noticeBar.background
            border.width: TavriloTheme.noticeBar.borderWidth
            border.color: TavriloTheme.noticeBar.borderColor
        }
    }

    contentItem: Item {
        implicitHeight: Math.max(badgeCircle.height, text.y + text.implicitHeight, closeButton.height)
        implicitWidth: 26 + 12 + text.implicitWidth + 8 + closeButton.width

        Rectangle {
            id: badgeCircle
            objectName: "notice-badge"
            width: 26
            height: 26
            radius: 13
            color: bar.badge.fill

            Glyph {
                anchors.centerIn: parent
                name: bar.badge.icon
                size: 16
                color: bar.badge.ink
            }
        }

        PlainText {
            id: text
            objectName: "notice-message"
            x: 26 + 12
            y: 3
            width: parent.width - x - 8 - closeButton.width
            wrapMode: Text.Wrap
            style: TavriloTheme.noticeBar.contentStyle
            weight: Font.Medium
            lineFactor: 1.4
            text: bar.message
        }

        AbstractButton {
            id: closeButton
            objectName: "notice-close"
            anchors.right: parent.right
            y: -4
            width: 36
            height: 36
            onClicked: bar.closeClicked()
            contentItem: Item {
                Glyph {
                    anchors.centerIn: parent
                    name: "close"
                    size: 20
                    color: TavriloTheme.noticeBar.closeIconColor
                }
            }
        }
    }
}
