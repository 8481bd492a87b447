import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The accounts of one method as choice chips under a heading, wrapping onto further lines; the
// marked one is selected. Tapping any chip, the selected one too, picks its account.
Column {
    id: accounts

    property string heading
    // {id, name, selected}
    property var chips: []
    property var pickAction: null

    spacing: 10

    PlainText {
        width: accounts.width
        style: TavriloTheme.labelLarge
        color: TavriloTheme.tokens.inkMuted
        text: accounts.heading
    }
    Flow {
        width: accounts.width
        spacing: 8

        Repeater {
            model: accounts.chips

            AbstractButton {
                id: chip
                required property var modelData
                readonly property bool chosen: modelData.selected

                objectName: "pay.account." + modelData.id
                checked: chosen
                implicitHeight: 44
                implicitWidth: Math.min(label.implicitWidth + 28, accounts.width)
                focusPolicy: Qt.StrongFocus
                text: modelData.name
                onClicked: if (accounts.pickAction) accounts.pickAction(modelData.id)

                background: Rectangle {
                    radius: 10
                    color: chip.chosen ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
                    border.width: chip.chosen ? 0 : 1
                    border.color: chip.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
                }
                contentItem: PlainText {
                    id: label
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.labelLarge
                    weight: chip.chosen ? Font.Bold : Font.DemiBold
                    color: chip.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                    elide: Text.ElideRight
                    text: chip.modelData.name
                }
            }
        }
    }
}
