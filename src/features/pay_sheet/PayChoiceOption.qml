import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// One of two options side by side: filled with primary, with a white icon and label, when it is
// the current choice; the surface colour with an outline otherwise.
AbstractButton {
    id: option

    property bool chosen: false
    property string glyph

    implicitHeight: 56
    checked: chosen
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    background: Rectangle {
        radius: 12
        color: option.chosen ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
        border.width: option.chosen ? 0 : (option.visualFocus ? 2 : 1)
        border.color: option.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 8

            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: option.glyph !== ""
                name: option.glyph
                size: 20
                color: option.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.labelLarge
                weight: Font.DemiBold
                color: option.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                text: option.text
            }
        }
    }
}
