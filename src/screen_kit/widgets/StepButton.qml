import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The minus or plus end of a cart line's stepper.
AbstractButton {
    id: step

    property string iconName
    property var tapAction: null

    implicitWidth: 40
    implicitHeight: 36
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    onClicked: if (tapAction) tapAction()

    background: Rectangle {
        radius: height / 2
        color: TavriloTheme.tokens.ink
        opacity: step.pressed ? 0.1 : (step.hovered ? 0.05 : 0)
    }

    contentItem: Item {
        Glyph {
            anchors.centerIn: parent
            name: step.iconName
            size: 18
            color: TavriloTheme.tokens.ink
        }
    }
}
