import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// One chip of the category strip: the category's round picture when it has one, its name and its
// product count. The selected chip is filled with the primary colour.
AbstractButton {
    id: chip

    property string name
    property string imageUrl
    // Below 0: no count is shown.
    property int count: -1
    property bool selected: false
    property var tapAction: null

    implicitHeight: 44
    implicitWidth: content.implicitWidth + 28
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: name
    Accessible.checked: selected

    onClicked: if (tapAction) tapAction()

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
        border.width: chip.selected ? 0 : 1
        border.color: chip.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: chip.selected ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
            opacity: chip.pressed ? 0.1 : (chip.hovered ? 0.05 : 0)
        }
    }

    contentItem: Item {
        RowLayout {
            id: content
            anchors.centerIn: parent
            spacing: 8

            Image {
                id: picture
                objectName: "category-chip-picture"
                visible: chip.imageUrl !== "" && status === Image.Ready
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                source: chip.imageUrl !== "" ? TillWidgets.cachedImage(chip.imageUrl) : ""
                // A picture drawn as a circle: the strip's colour rings it off.
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    radius: width / 2
                    color: "transparent"
                    border.width: 6
                    border.color: chip.selected ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
                }
            }
            PlainText {
                objectName: "category-chip-name"
                style: TavriloTheme.bodyMedium
                size: 15
                weight: chip.selected ? Font.Bold : Font.Medium
                color: chip.selected ? "white" : TavriloTheme.tokens.ink
                maximumLineCount: 1
                text: chip.name
            }
            PlainText {
                objectName: "category-chip-count"
                visible: chip.count >= 0
                style: TavriloTheme.figuresStyle
                size: 12
                color: chip.selected ? Qt.rgba(1, 1, 1, 0.8) : TavriloTheme.tokens.inkFaint
                text: chip.count
            }
        }
    }
}
