import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A single choice of the printer form: its title, then the options as boxes that flow onto
// further lines. The chosen one is filled; a tap runs `pickAction` with the option's value, also
// for the chosen one. A value that matches no option shows none as chosen.
Column {
    id: choices

    property string title
    // [{ value, label }, ...] in the order shown.
    property var options: []
    property var chosen
    property var pickAction: null
    // Names the boxes: "<key>-<value>".
    property string key: "choice"

    spacing: 10

    PlainText {
        width: choices.width
        style: TavriloTheme.titleSmall
        text: choices.title
    }

    Flow {
        width: choices.width
        spacing: 8

        Repeater {
            model: choices.options

            AbstractButton {
                id: box
                required property var modelData
                readonly property bool isChosen: modelData.value === choices.chosen

                objectName: choices.key + "-" + modelData.value
                implicitWidth: Math.min(Math.max(72, label.implicitWidth + 32), choices.width > 0 ? choices.width : 100000)
                implicitHeight: 48
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                checked: isChosen
                text: modelData.label
                onClicked: if (choices.pickAction) choices.pickAction(modelData.value)

                background: Rectangle {
                    radius: 10
                    color: box.isChosen ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
                    border.width: box.isChosen ? 0 : (box.visualFocus ? 2 : 1)
                    border.color: box.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
                }
                contentItem: PlainText {
                    id: label
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.labelLarge
                    weight: box.isChosen ? Font.Bold : Font.DemiBold
                    color: box.isChosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: box.modelData.label
                }
            }
        }
    }
}
