import QtQuick
import Tavrilo

// The one-line warning strip over the till screen and under the sign-in fields. Its controller
// chooses the line; with none it takes no space. Only the resume line reacts to a tap: it opens
// the resume sheet for the session's e-mail.
Rectangle {
    id: strip

    property StandingStripController controller: StandingStripController {}

    readonly property color ink: controller.urgent ? TavriloTheme.tokens.danger : TavriloTheme.tokens.warning

    visible: controller.shown
    implicitWidth: 320
    implicitHeight: visible ? Math.max(18, text.implicitHeight) + 16 : 0
    color: controller.urgent ? TavriloTheme.tokens.dangerSoft : TavriloTheme.tokens.warningSoft

    Glyph {
        objectName: "standing-strip-icon"
        x: 16
        y: 8 + Math.max(0, (Math.min(text.implicitHeight, text.lineHeight) - 18) / 2)
        name: strip.controller.icon
        size: 18
        color: strip.ink
    }

    PlainText {
        id: text
        objectName: "standing-strip-text"
        x: 16 + 18 + 12
        y: 8
        width: strip.width - x - 16
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        color: strip.ink
        text: strip.controller.text
    }

    Component {
        id: resumeSheet
        ResumeSheet {}
    }

    Connections {
        target: strip.controller
        function onResumeRequested(email, refused) {
            const sheet = resumeSheet.createObject(strip, { email: email, refused: refused })
            sheet.closed.connect(sheet.destroy)
            sheet.open()
        }
    }

    MouseArea {
        objectName: "standing-strip-tap"
        anchors.fill: parent
        enabled: strip.controller.say === "resume"
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: strip.controller.tap()
    }
}
