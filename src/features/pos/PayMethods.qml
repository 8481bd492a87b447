import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The payment method tiles, three to a row; the tiles of a row share its width, so a row of one or
// two has wider tiles. Tapping a tile picks its method, also when it is chosen already.
Column {
    id: methods

    property PaySheetController controller: null

    readonly property var tiles: controller ? controller.methods.methodTiles : []
    readonly property int perRow: 3

    spacing: 10

    Repeater {
        model: Math.ceil(methods.tiles.length / methods.perRow)

        Row {
            id: tileRow
            required property int index
            readonly property var rowTiles: methods.tiles.slice(index * methods.perRow, (index + 1) * methods.perRow)

            objectName: "pay.method-row." + index
            width: methods.width
            spacing: 10

            Repeater {
                model: tileRow.rowTiles

                AbstractButton {
                    id: tile
                    required property var modelData
                    readonly property bool chosen: methods.controller ? methods.controller.methods.method === modelData.method
                                                                      : false

                    objectName: "pay.method." + modelData.method
                    width: (tileRow.width - tileRow.spacing * (tileRow.rowTiles.length - 1)) / tileRow.rowTiles.length
                    implicitHeight: 64
                    checked: chosen
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    text: modelData.label
                    onClicked: methods.controller.methods.pick(modelData.method)

                    background: Rectangle {
                        radius: 12
                        color: tile.chosen ? TavriloTheme.tokens.primary : TavriloTheme.tokens.surface
                        border.width: tile.chosen ? 0 : (tile.visualFocus ? 2 : 1)
                        border.color: tile.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
                    }
                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 10

                            Glyph {
                                anchors.verticalCenter: parent.verticalCenter
                                name: tile.modelData.icon
                                size: 22
                                color: tile.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                style: TavriloTheme.labelLarge
                                weight: Font.Bold
                                color: tile.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                                text: tile.modelData.label
                            }
                        }
                    }
                }
            }
        }
    }
}
