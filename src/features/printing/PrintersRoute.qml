import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The printers screen as a whole page over the window (from the pay sheet's paid view): a stack
// whose first page is empty, so the screen's Back closes the page.
Popup {
    id: route
    objectName: "printers-route"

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
        objectName: "printers-stack"
        initialItem: Item {}
        onDepthChanged: if (depth <= 1) route.close()
        Component.onCompleted: stack.push(printersPage, {}, StackView.Immediate)
    }

    Component {
        id: printersPage
        PrintersScreen {}
    }
}
