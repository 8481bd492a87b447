import QtQuick
import Tavrilo

// A step of a delivery card: an icon and a word, filled for the card's next step, outlined for
// the others.
//
// A board shows a few steps on each of its cards, and a styled control costs several times what
// these few items do to make, so the step is drawn from plain items: it takes the focus on a press
// or on Tab, a Space released on it (not held down) clicks it, and it names itself a button.
Item {
    id: step

    property string text
    property string iconName
    property bool primary: false
    // The outline and word of an outlined step; a filled one takes the theme's primary colour.
    property color tone: TavriloTheme.tokens.ink
    readonly property alias pressed: tap.pressed
    readonly property alias hovered: tap.containsMouse

    signal clicked()

    implicitHeight: 44
    implicitWidth: row.implicitWidth + 28
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: step.clicked()
    Keys.onReleased: (event) => {
        if (event.key !== Qt.Key_Space || event.isAutoRepeat) return
        event.accepted = true
        step.clicked()
    }

    Rectangle {
        anchors.fill: parent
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
        // Plain text in the label style: the word binds only its font and colour.
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font: TavriloTheme.labelLarge.font
            color: step.primary ? TavriloTheme.tokens.onPrimary : step.tone
            text: step.text
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        hoverEnabled: true
        onPressed: step.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: step.clicked()
    }
}
