import QtQuick
import Tavrilo

// A tinted message in one of the four tones, as wide as its parent. A long message wraps under
// its first line; the icon stays at the top.
Rectangle {
    id: notice

    property string message
    property int tone: NoticeTone.Info

    readonly property var look: {
        const t = TavriloTheme.tokens
        switch (tone) {
        case NoticeTone.Success: return { fill: t.successSoft, ink: t.success, icon: "check_circle" }
        case NoticeTone.Warning: return { fill: t.warningSoft, ink: t.warning, icon: "warning" }
        case NoticeTone.Danger: return { fill: t.dangerSoft, ink: t.danger, icon: "error" }
        default: return { fill: t.infoSoft, ink: t.info, icon: "info" }
        }
    }

    implicitWidth: 320
    implicitHeight: Math.max(18, text.implicitHeight) + 24
    radius: 11
    color: look.fill
    border.width: 1
    border.color: Qt.rgba(look.ink.r, look.ink.g, look.ink.b, 0.24)

    Glyph {
        id: icon
        objectName: "inline-notice-icon"
        x: 16
        y: 12 + Math.max(0, (text.lineHeight - 18) / 2)
        name: notice.look.icon
        size: 18
        color: notice.look.ink
    }

    PlainText {
        id: text
        objectName: "inline-notice-message"
        x: 16 + 18 + 12
        y: 12
        width: notice.width - x - 16
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        weight: Font.Medium
        lineFactor: 1.35
        color: notice.look.ink
        text: notice.message
    }
}
