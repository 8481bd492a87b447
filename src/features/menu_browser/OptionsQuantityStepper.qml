import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// Minus, the quantity, plus, in one bordered box. Minus stops at 1; plus has no limit. Each runs
// `changeAction` with the new quantity.
Rectangle {
    id: stepper

    property int quantity: 1
    property var changeAction: null

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 56
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: TavriloTheme.tokens.line

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        SquareAction {
            objectName: "options-quantity-minus"
            anchors.verticalCenter: parent.verticalCenter
            size: 44
            icon.name: "remove"
            tooltip: "Less"
            enabled: stepper.quantity >= 2
            tapAction: enabled ? () => { if (stepper.changeAction) stepper.changeAction(stepper.quantity - 1) } : null
        }
        PlainText {
            objectName: "options-quantity"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(28, implicitWidth)
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.figuresStyle
            size: 17
            weight: Font.Bold
            text: String(stepper.quantity)
        }
        SquareAction {
            objectName: "options-quantity-plus"
            anchors.verticalCenter: parent.verticalCenter
            size: 44
            icon.name: "add"
            tooltip: "More"
            tapAction: () => { if (stepper.changeAction) stepper.changeAction(stepper.quantity + 1) }
        }
    }
}
