import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// One sale as a whole page over the window: a stack whose first page is empty, so the screen's
// Back closes the page.
Popup {
    id: route
    objectName: "order-route"

    property OrderDetailController controller: null

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: TavriloTheme.tokens.background }

    contentItem: StackView {
        id: stack
        objectName: "order-stack"
        initialItem: Item {}
        // Back from the order ends the page.
        onDepthChanged: if (depth <= 1) route.close()
        Component.onCompleted: stack.push(orderPage, {}, StackView.Immediate)
    }

    Component {
        id: orderPage
        OrderDetailScreen {
            controller: route.controller
        }
    }
}
