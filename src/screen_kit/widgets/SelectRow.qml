import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A drop-down field: the label of the option whose value equals `value`, or the placeholder in
// the muted colour. A tap opens a menu just under the box; choosing an entry runs
// `selectAction` with its value, even when it equals the current one.
AbstractButton {
    id: select

    property var value
    // [{ label, value }, ...] in the order listed.
    property var options: []
    property var selectAction: null
    property string placeholder

    readonly property int matchIndex: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === value) return i
        return -1
    }

    implicitWidth: 320
    implicitHeight: 56
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus
    onClicked: menu.open()

    background: Rectangle {
        radius: 12
        color: TavriloTheme.tokens.fieldFill
        border.width: select.visualFocus ? 2 : 1
        border.color: select.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
    }

    contentItem: Item {
        Glyph {
            id: leading
            anchors.verticalCenter: parent.verticalCenter
            name: select.icon.name
            size: 20
            color: TavriloTheme.tokens.inkMuted
        }
        PlainText {
            objectName: "select-row-text"
            anchors.verticalCenter: parent.verticalCenter
            x: leading.width + 12
            width: parent.width - x - 12 - chevron.width
            style: TavriloTheme.bodyLarge
            color: select.matchIndex >= 0 ? TavriloTheme.tokens.ink : TavriloTheme.tokens.inkMuted
            maximumLineCount: 1
            elide: Text.ElideRight
            text: select.matchIndex >= 0 ? select.options[select.matchIndex].label : select.placeholder
        }
        Glyph {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "expand_more"
            size: 20
            color: TavriloTheme.tokens.inkMuted
        }
    }

    Menu {
        id: menu
        objectName: (select.objectName || "select-row") + "-menu"
        y: select.height
        width: select.width
        padding: 4

        background: Rectangle {
            radius: 11
            color: TavriloTheme.tokens.surface
            border.width: 1
            border.color: TavriloTheme.tokens.line
        }

        Repeater {
            model: select.options

            MenuItem {
                id: entry
                required property var modelData
                required property int index
                objectName: (select.objectName || "select-row") + "-option-" + index
                height: 48
                onTriggered: if (select.selectAction) select.selectAction(modelData.value)

                background: Rectangle {
                    radius: 7
                    color: entry.highlighted ? TavriloTheme.tokens.muted : "transparent"
                }
                contentItem: PlainText {
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: 10
                    style: TavriloTheme.bodyLarge
                    elide: Text.ElideRight
                    text: entry.modelData.label
                }
            }
        }
    }
}
