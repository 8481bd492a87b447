import QtQuick
import Tavrilo

// The menu's products: a list of rows on a compact window, else a grid of 118-high tiles in
// `Breakpoint.productColumnsFor(width)` columns. `products` is a ProductBrowserModel, which also
// carries each product's closed reason; a closed product is dimmed and takes no tap. `tapAction` is
// called with the tapped product.
Item {
    id: browser

    property ProductBrowserModel products: null
    property var tapAction: null
    property string symbol: "Rs"
    // Spacing around the products; below 0, the layout's own (12 compact, 16 otherwise).
    property real outerSpacing: -1
    property bool compact: Breakpoint.fromSize(Window.width, Window.height) === Breakpoint.Compact

    readonly property real spacing: outerSpacing >= 0 ? outerSpacing : (compact ? 12 : 16)
    readonly property int columns: Breakpoint.productColumnsFor(width)
    readonly property real gap: 12
    // The height that shows two whole rows of products: the least the till leaves the menu.
    readonly property real floor: compact ? 2 * (72 + list.spacing) + 2 * spacing
                                          : 2 * grid.cellHeight + 2 * (spacing - gap / 2)

    function tap(product) {
        if (tapAction) tapAction(product)
    }

    ListView {
        id: list
        objectName: "product-list"
        visible: browser.compact
        anchors.fill: parent
        anchors.margins: browser.spacing
        spacing: 8
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: browser.compact ? browser.products : null

        delegate: Item {
            id: line
            required property var model
            width: ListView.view.width
            height: 72

            Closable {
                id: rowClosable
                anchors.fill: parent
                reason: line.model.closedReason

                ProductRow {
                    objectName: "product-row-" + line.model.product.id
                    anchors.fill: parent
                    name: line.model.name
                    imageUrl: line.model.imageUrl
                    showsPrice: line.model.showsPrice
                    price: line.model.price
                    tag: line.model.tag
                    symbol: browser.symbol
                    footRoom: rowClosable.reasonHeight
                    tapAction: () => browser.tap(line.model.product)
                }
            }
        }
    }

    GridView {
        id: grid
        objectName: "product-grid"
        visible: !browser.compact
        anchors.fill: parent
        anchors.margins: browser.spacing - browser.gap / 2
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: width / browser.columns
        cellHeight: 118 + browser.gap
        model: browser.compact ? null : browser.products

        delegate: Item {
            id: cell
            required property var model
            width: grid.cellWidth
            height: grid.cellHeight

            Closable {
                id: tileClosable
                anchors.fill: parent
                anchors.margins: browser.gap / 2
                reason: cell.model.closedReason

                ProductTile {
                    objectName: "product-tile-" + cell.model.product.id
                    anchors.fill: parent
                    name: cell.model.name
                    imageUrl: cell.model.imageUrl
                    showsPrice: cell.model.showsPrice
                    price: cell.model.price
                    tag: cell.model.tag
                    symbol: browser.symbol
                    footRoom: tileClosable.reasonHeight
                    tapAction: () => browser.tap(cell.model.product)
                }
            }
        }
    }
}
