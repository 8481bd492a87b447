import QtQuick
import Tavrilo

// Stands in for the product grid while the menu loads: eight empty tiles in the grid's geometry.
Item {
    id: skeleton

    property real outerSpacing: 16

    readonly property int columns: Breakpoint.productColumnsFor(width)
    readonly property real gap: 12

    Grid {
        x: skeleton.outerSpacing
        y: skeleton.outerSpacing
        columns: skeleton.columns
        spacing: skeleton.gap

        Repeater {
            model: 8
            Rectangle {
                objectName: "product-skeleton-tile"
                width: (skeleton.width - 2 * skeleton.outerSpacing - (skeleton.columns - 1) * skeleton.gap)
                       / skeleton.columns
                height: 118
                radius: 12
                color: TavriloTheme.tokens.muted
            }
        }
    }
}
