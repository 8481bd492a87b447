import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A choice chip of an order action's dialog: its label, filled with the primary colour when
// selected. Tapping it, selected or not, runs `tapAction`.
AbstractButton {
    id: chip

    property bool selected: false
    property var tapAction: null

    implicitHeight: 40
    implicitWidth: label.implicitWidth + 28
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    checked: selected
    Accessible.name: text
    Accessible.checked: selected

    onClicked: if (tapAction) tapAction()

    background: Rectangle {
        radius: 10
        color: chip.selected ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
        border.width: chip.selected ? 0 : 1
        border.color: chip.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
    }
    contentItem: PlainText {
        id: label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        style: TavriloTheme.labelLarge
        weight: chip.selected ? Font.Bold : Font.DemiBold
        color: chip.selected ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
        elide: Text.ElideRight
        text: chip.text
    }
}
