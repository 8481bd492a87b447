import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A choice among a few options shown as one control. A tap on any option, the selected one
// included, runs `changeAction` with its value; without one the options show the selection and
// ignore taps. Values are compared by equality.
Rectangle {
    id: segmented

    // [{ label, value }, ...] in the order shown.
    property var options: []
    property var selected
    property var changeAction: null

    implicitWidth: 320
    implicitHeight: 40 + 8
    color: TavriloTheme.tokens.fieldFill
    border.width: 1
    border.color: TavriloTheme.tokens.line
    radius: 11

    Row {
        id: row
        x: 4
        y: 4
        width: segmented.width - 8
        spacing: 4

        Repeater {
            model: segmented.options

            AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool chosen: modelData.value === segmented.selected

                objectName: (segmented.objectName || "segmented") + "-" + index
                width: (row.width - row.spacing * (segmented.options.length - 1)) / segmented.options.length
                height: 40
                enabled: segmented.changeAction !== null
                focusPolicy: Qt.StrongFocus
                text: modelData.label
                onClicked: segmented.changeAction(modelData.value)

                background: Rectangle {
                    radius: 7
                    color: segment.chosen ? TavriloTheme.tokens.primary : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: TavriloTheme.tokens.primary
                }
                contentItem: PlainText {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.labelLarge
                    size: 14
                    weight: segment.chosen ? Font.Bold : Font.DemiBold
                    color: segment.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.inkMuted
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: segment.modelData.label
                }
            }
        }
    }
}
