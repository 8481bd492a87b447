import QtQuick
import QtQuick.Layouts
import Tavrilo

// Columns of cards (the sales list, the open-orders board, the dispatch board): side by side in
// equal shares, or one under the other. The lanes are its content; it does not scroll by itself.
Item {
    id: board

    default property list<Lane> lanes
    property bool sideBySide: false

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight

    GridLayout {
        id: grid
        width: board.width
        columns: board.sideBySide ? Math.max(1, board.lanes.length) : 1
        columnSpacing: 16
        rowSpacing: 24
        data: board.lanes
    }
}
