import QtQuick
import QtQuick.Layouts
import Tavrilo

// The order type of the cart as a segmented control, when there are two or more to choose from,
// and under it the table row of a dine-in order when the shop requires a table. Only a new order
// reacts to a tap; a placed one shows its type.
Item {
    id: bar
    objectName: "order-type-bar"

    property CartPanelController controller: null
    property bool tight: false

    readonly property bool segmentsShown: controller ? controller.segmentsShown : false
    readonly property bool tableRowShown: controller ? controller.tableRowShown : false
    readonly property bool newOrder: controller ? controller.newOrder : false
    readonly property bool hasContent: segmentsShown || tableRowShown

    visible: hasContent
    implicitHeight: hasContent ? column.implicitHeight + (tight ? 8 : 12) : 0

    ColumnLayout {
        id: column
        x: bar.tight ? 12 : 16
        y: bar.tight ? 0 : 2
        width: bar.width - 2 * x
        spacing: bar.tight ? 8 : 10

        Segmented {
            objectName: "order-type"
            Layout.fillWidth: true
            visible: bar.segmentsShown
            options: bar.controller ? bar.controller.segments : []
            selected: bar.controller ? bar.controller.orderType : ""
            changeAction: bar.newOrder ? (type) => bar.controller.setOrderType(type) : null
        }
        TableRow {
            Layout.fillWidth: true
            visible: bar.tableRowShown
            tableNumber: bar.controller ? bar.controller.tableNumber : ""
            editable: bar.newOrder
            missing: bar.controller ? bar.controller.tableMissing : false
            editAction: (text) => { if (bar.controller) bar.controller.setTableNumber(text) }
        }
    }
}
