import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A step of a delivery card: an icon and a word, filled for the card's next step, outlined for
// the others.
AbstractButton {
    id: step

    property string iconName
    property bool primary: false
    // The outline and word of an outlined step; a filled one takes the theme's primary colour.
    property color tone: TavriloTheme.tokens.ink

    implicitHeight: 44
    implicitWidth: row.implicitWidth + 28
    hoverEnabled: true

    background: Rectangle {
        radius: TavriloTheme.outlinedButton.radius
        color: step.primary ? (step.enabled ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line) : "transparent"
        border.width: step.primary ? 0 : 1
        border.color: Qt.rgba(step.tone.r, step.tone.g, step.tone.b, step.enabled ? 0.35 : 0.15)
        // The press and hover tint; made visible only while it shows, as a board holds many steps.
        Rectangle {
            anchors.fill: parent
            visible: step.enabled && (step.pressed || step.hovered)
            radius: parent.radius
            color: step.primary ? TavriloTheme.tokens.onPrimary : step.tone
            opacity: step.pressed ? 0.12 : 0.06
        }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            opacity: step.enabled ? 1 : 0.45
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                name: step.iconName
                size: 18
                color: step.primary ? TavriloTheme.tokens.onPrimary : step.tone
            }
            // Plain text in the label style: a board holds many steps, so the word binds only its
            // font and colour.
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                font: TavriloTheme.labelLarge.font
                color: step.primary ? TavriloTheme.tokens.onPrimary : step.tone
                text: step.text
            }
        }
    }
}
