import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// "Open orders" as a whole page over the window: a stack whose first page is empty, so the
// screen's Back, or a recall, closes the page.
Popup {
    id: route
    objectName: "tables-route"

    // The controller `openTables` made with its menu; the screen's own when none is given.
    property TablesScreenController controller: null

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
        objectName: "tables-stack"
        initialItem: Item {}
        // Back from the screen ends the page.
        onDepthChanged: if (depth <= 1) route.close()
        Component.onCompleted: stack.push(route.controller ? givenPage : ownPage, {}, StackView.Immediate)
    }

    Component {
        id: givenPage
        TablesScreen {
            controller: route.controller
            leaveAction: () => route.close()
        }
    }
    Component {
        id: ownPage
        TablesScreen {
            leaveAction: () => route.close()
        }
    }
}
