import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// "Add a printer": a dashed box across the list; a tap runs `tapAction`.
AbstractButton {
    id: add

    property var tapAction: null

    implicitWidth: 320
    implicitHeight: 64
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: "Add a printer"
    onClicked: if (tapAction) tapAction()

    background: DashedOutline {
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: TavriloTheme.tokens.ink
            opacity: add.pressed ? 0.08 : (add.hovered || add.visualFocus ? 0.03 : 0)
        }
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 10

            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                name: "add"
                size: 20
                color: TavriloTheme.tokens.ink
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.labelLarge
                weight: Font.DemiBold
                text: add.text
            }
        }
    }
}
