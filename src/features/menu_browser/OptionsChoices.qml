import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A wrap of choice chips. Each chip is { label, image, price, priced, plus, accent, selected }: a
// selected chip is filled with the brand colour, the others are outlined; with `multi` each shows a
// check box. A tap on a chip runs `tapAction` with its index; the chips keep no state of their own.
Flow {
    id: choices

    property var chips: []
    property bool multi: false
    property var tapAction: null
    property string key: "group"

    spacing: 8

    Repeater {
        model: choices.chips

        AbstractButton {
            id: chip
            required property var modelData
            required property int index
            readonly property bool chosen: modelData.selected
            readonly property color ink: chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink

            objectName: "options-" + choices.key + "-chip-" + index
            checked: chosen
            implicitHeight: 44
            implicitWidth: Math.min(content.implicitWidth + 28, choices.width > 0 ? choices.width : 100000)
            focusPolicy: Qt.StrongFocus
            text: modelData.label
            onClicked: if (choices.tapAction) choices.tapAction(index)

            background: Rectangle {
                radius: 10
                color: chip.chosen ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
                border.width: chip.chosen ? 0 : 1
                border.color: chip.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
            }
            contentItem: Item {
                Row {
                    id: content
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    spacing: 8

                    Rectangle {
                        objectName: "options-" + choices.key + "-check-" + chip.index
                        anchors.verticalCenter: parent.verticalCenter
                        visible: choices.multi
                        width: 18
                        height: 18
                        radius: 4
                        color: chip.chosen ? TavriloTheme.tokens.onPrimary : "transparent"
                        border.width: chip.chosen ? 0 : 1.5
                        border.color: TavriloTheme.tokens.inkMuted
                        Glyph {
                            anchors.centerIn: parent
                            visible: chip.chosen
                            name: "check"
                            size: 14
                            color: TavriloTheme.tokens.primary
                        }
                    }
                    Image {
                        objectName: "options-" + choices.key + "-image-" + chip.index
                        anchors.verticalCenter: parent.verticalCenter
                        visible: chip.modelData.image !== "" && status === Image.Ready
                        width: visible ? 28 : 0
                        height: 28
                        sourceSize.width: 56
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        source: chip.modelData.image
                    }
                    PlainText {
                        objectName: "options-" + choices.key + "-label-" + chip.index
                        anchors.verticalCenter: parent.verticalCenter
                        style: TavriloTheme.labelLarge
                        weight: chip.chosen ? Font.Bold : Font.DemiBold
                        color: chip.ink
                        text: chip.modelData.label
                    }
                    // "+" before a price that is added (`plus`); a price below 0 keeps its own "-".
                    Row {
                        objectName: "options-" + choices.key + "-price-" + chip.index
                        anchors.verticalCenter: parent.verticalCenter
                        visible: chip.modelData.priced

                        readonly property color ink: chip.chosen ? TavriloTheme.tokens.onPrimary
                                                                 : (chip.modelData.accent ? TavriloTheme.tokens.secondary
                                                                                          : TavriloTheme.tokens.inkMuted)

                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: chip.modelData.plus
                            style: TavriloTheme.figuresStyle
                            size: 13
                            color: parent.ink
                            text: "+"
                        }
                        MoneyText {
                            anchors.verticalCenter: parent.verticalCenter
                            amount: chip.modelData.price
                            symbol: ""
                            size: 13
                            color: parent.ink
                        }
                    }
                }
            }
        }
    }
}
