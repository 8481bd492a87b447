import QtQuick
import Tavrilo

// One line of the order: the count, the name with its options under it, and its amount.
Item {
    id: row

    property string quantityText: ""
    property string nameText: ""
    // The options joined by " · "; empty for a line without any.
    property string answersText: ""
    property string amountText: ""
    property bool divided: false
    property tavriloTokens tokens: TavriloTheme.tokens

    implicitHeight: Math.max(texts.implicitHeight, amount.implicitHeight) + 28

    PlainText {
        id: quantity
        objectName: "display-line-quantity"
        anchors.left: parent.left
        anchors.top: texts.top
        width: 64
        style: TavriloTheme.figuresStyle
        size: 22
        weight: Font.Bold
        color: row.tokens.inkMuted
        text: row.quantityText
    }

    Column {
        id: texts
        anchors.left: quantity.right
        anchors.right: amount.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        PlainText {
            objectName: "display-line-name"
            width: parent.width
            wrapMode: Text.Wrap
            style: TavriloTheme.titleMedium
            size: 22
            color: row.tokens.ink
            text: row.nameText
        }
        PlainText {
            objectName: "display-line-answers"
            width: parent.width
            visible: row.answersText !== ""
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyMedium
            size: 16
            color: row.tokens.inkMuted
            text: row.answersText
        }
    }

    PlainText {
        id: amount
        objectName: "display-line-amount"
        anchors.right: parent.right
        anchors.top: texts.top
        style: TavriloTheme.figuresStyle
        size: 22
        weight: Font.DemiBold
        color: row.tokens.ink
        text: row.amountText
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        visible: row.divided
        color: row.tokens.line
    }
}
