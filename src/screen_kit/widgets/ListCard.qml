import QtQuick
import Tavrilo

// A card of a list or board. With a `tapAction` the whole card is a tappable surface whose press
// highlight keeps to its corners; a dimmed card stays tappable. The content stacks top down
// inside the inset.
Item {
    id: card

    default property alias content: holder.data
    property var tapAction: null
    property bool dimmed: false
    // The outline's colour; `line` when none is given.
    property var borderColor: null
    property real inset: 18

    implicitWidth: 320
    implicitHeight: holder.implicitHeight + 2 * inset
    opacity: dimmed ? 0.75 : 1

    BoxShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: 14
        shadows: TavriloTheme.tokens.cardShadow
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: TavriloTheme.tokens.surface
        border.width: 1
        border.color: card.borderColor ? card.borderColor : TavriloTheme.tokens.line
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: TavriloTheme.tokens.ink
        opacity: tap.pressed ? 0.08 : (tap.containsMouse ? 0.03 : 0)
        visible: card.tapAction !== null
    }

    Column {
        id: holder
        x: card.inset
        y: card.inset
        width: card.width - 2 * card.inset
    }

    // Under the content, so a button inside the card (a sale's "Print again") keeps its own taps.
    MouseArea {
        id: tap
        objectName: "list-card-tap"
        z: -1
        anchors.fill: parent
        enabled: card.tapAction !== null
        hoverEnabled: enabled
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapAction()
    }
}
