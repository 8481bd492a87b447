import QtQuick
import Tavrilo

// A figure of the sale: its label at the left, the amount with its symbol at the right.
Item {
    id: figure

    property string label: ""
    property string amountText: ""
    property color color: tokens.ink
    property tavriloTokens tokens: TavriloTheme.tokens

    implicitHeight: Math.max(name.implicitHeight, amount.implicitHeight)

    PlainText {
        id: name
        objectName: "display-figure-label"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        style: TavriloTheme.titleMedium
        size: 22
        color: figure.color
        text: figure.label
    }
    PlainText {
        id: amount
        objectName: "display-figure-amount"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        style: TavriloTheme.figuresStyle
        size: 22
        weight: Font.DemiBold
        color: figure.color
        text: figure.amountText
    }
}
