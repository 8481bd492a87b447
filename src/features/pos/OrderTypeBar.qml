import QtQuick
import QtQuick.Layouts
import Tavrilo

// The order type of the cart as a segmented control, when there are two or more to choose from,
// and under it the table row of a dine-in order when the shop requires a table. Only a new order
// reacts to a tap; a placed one shows its type.
Item {
    id: bar
    objectName: "order-type-bar"

    property CartPanelController controller
    property bool tight: false

    readonly property bool hasContent: controller.segmentsShown || controller.tableRowShown

    visible: hasContent
    implicitHeight: hasContent ? column.implicitHeight + (tight ? 8 : 12) : 0

    ColumnLayout {
        id: column
        x: tight ? 12 : 16
        y: tight ? 0 : 2
        width: bar.width - 2 * x
        spacing: bar.tight ? 8 : 10

        Segmented {
            objectName: "order-type"
            Layout.fillWidth: true
            visible: bar.controller.segmentsShown
            options: bar.controller.segments
            selected: bar.controller.orderType
            changeAction: bar.controller.newOrder ? (type) => bar.controller.setOrderType(type) : null
        }
        TableRow {
            Layout.fillWidth: true
            visible: bar.controller.tableRowShown
            tableNumber: bar.controller.tableNumber
            editable: bar.controller.newOrder
            missing: bar.controller.tableMissing
            editAction: (text) => bar.controller.setTableNumber(text)
        }
    }
}
