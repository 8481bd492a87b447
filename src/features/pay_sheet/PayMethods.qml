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
                    // Icon beside the label; on a tile too narrow for both in a row (three to a
                    // row beside the totals), the icon over a smaller label.
                    contentItem: Item {
                        TextMetrics {
                            id: beside
                            font.family: TavriloTheme.labelLarge.font.family
                            font.pixelSize: TavriloTheme.labelLarge.font.pixelSize
                            font.weight: Font.Bold
                            text: tile.modelData.label
                        }
                        Grid {
                            readonly property real room: tile.width - 16

                            anchors.centerIn: parent
                            columns: glyph.size + columnSpacing + Math.ceil(beside.advanceWidth) <= room ? 2 : 1
                            columnSpacing: 10
                            rowSpacing: 4
                            horizontalItemAlignment: Grid.AlignHCenter
                            verticalItemAlignment: Grid.AlignVCenter

                            Glyph {
                                id: glyph
                                name: tile.modelData.icon
                                size: 22
                                color: tile.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                            }
                            PlainText {
                                id: label
                                width: Math.min(implicitWidth, parent.room)
                                style: TavriloTheme.labelLarge
                                size: parent.columns === 2 ? style.font.pixelSize : 13
                                weight: Font.Bold
                                color: tile.chosen ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                text: tile.modelData.label
                            }
                        }
                    }
                }
            }
        }
    }
}
