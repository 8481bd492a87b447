import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The quantity stepper of a cart line, a bordered pill: minus (at 1 it removes the line), the
// figure (a tap asks for a typed quantity), plus (no upper bound).
Rectangle {
    id: stepper

    property int quantity: 1
    property var quantityAction: null
    property var removeAction: null

    function remove() {
        if (removeAction) removeAction()
    }
    function setQuantity(next) {
        if (quantityAction) quantityAction(next)
    }

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 40
    radius: height / 2
    color: TavriloTheme.tokens.surface
    border.width: 1
    border.color: TavriloTheme.tokens.line

    Row {
        id: row
        anchors.centerIn: parent

        StepButton {
            objectName: "line-stepper-minus"
            iconName: "remove"
            Accessible.name: stepper.quantity === 1 ? "Remove" : "One less"
            tapAction: () => stepper.quantity <= 1 ? stepper.remove() : stepper.setQuantity(stepper.quantity - 1)
        }
        AbstractButton {
            id: figure
            objectName: "line-quantity-figure"
            implicitWidth: Math.max(36, digits.implicitWidth + 12)
            implicitHeight: 36
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Quantity " + stepper.quantity

            onClicked: QuantityPrompt.change(figure, stepper.quantity,
                                             (next) => stepper.setQuantity(next), () => stepper.remove())

            contentItem: Item {
                PlainText {
                    id: digits
                    anchors.centerIn: parent
                    style: TavriloTheme.figuresStyle
                    size: 15
                    weight: Font.Bold
                    text: stepper.quantity
                }
                StrokePath {
                    x: digits.x - 3
                    y: digits.y + digits.height
                    width: digits.width + 6
                    height: 2
                    gridSize: 0
                    strokeWidth: 1.5
                    dashPattern: [1, 2]
                    color: TavriloTheme.tokens.inkMuted
                    path: "M0 1H" + width
                }
            }
        }
        StepButton {
            objectName: "line-stepper-plus"
            iconName: "add"
            Accessible.name: "One more"
            tapAction: () => stepper.setQuantity(stepper.quantity + 1)
        }
    }
}
