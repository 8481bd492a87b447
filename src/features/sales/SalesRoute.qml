import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The sales screen as a whole page over the window: a stack whose first page is empty, so the
// screen's Back closes the page, and a waiting sale's tap puts the held sales on top of it.
Popup {
    id: route
    objectName: "sales-route"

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
        objectName: "sales-stack"
        initialItem: Item {}
        // Back from the sales screen ends the page.
        onDepthChanged: if (depth <= 1) route.close()
        Component.onCompleted: stack.push(salesPage, {}, StackView.Immediate)
    }

    Component {
        id: salesPage
        SalesScreen {
            openOutbox: () => stack.push(outboxPage)
        }
    }
    Component {
        id: outboxPage
        OutboxScreen {}
    }
}
