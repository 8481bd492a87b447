import QtQuick
import Tavrilo

// The figure the customer reads from across the counter: the label in capitals (with a caption
// under it), and at the right the symbol and the amount, its decimals drawn smaller. The amount
// shrinks rather than leave its line.
Item {
    id: big

    property string label: ""
    property string caption: ""
    property string symbol: "Rs"
    property real amount: 0
    property color color: tokens.ink
    property tavriloTokens tokens: TavriloTheme.tokens

    readonly property var parts: DisplayFigures.figureParts(amount)

    implicitHeight: Math.max(words.implicitHeight, number.implicitHeight)

    Column {
        id: words
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, parent.width / 2)
        spacing: 2

        PlainText {
            objectName: "display-big-label"
            style: TavriloTheme.titleMedium
            size: 22
            weight: Font.ExtraBold
            spacing: 1.5
            font.capitalization: Font.AllUppercase
            color: big.color
            text: big.label
        }
        PlainText {
            objectName: "display-big-caption"
            visible: big.caption !== ""
            style: TavriloTheme.bodyMedium
            size: 16
            color: big.tokens.inkMuted
            text: big.caption
        }
    }

    Item {
        id: room
        anchors.left: words.right
        anchors.leftMargin: 24
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: number.implicitHeight

        Row {
            id: number
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            transformOrigin: Item.Right
            scale: room.width > 0 && implicitWidth > room.width ? room.width / implicitWidth : 1

            PlainText {
                objectName: "display-big-symbol"
                anchors.baseline: whole.baseline
                visible: text !== ""
                rightPadding: 10
                style: TavriloTheme.figuresStyle
                size: 28
                weight: Font.DemiBold
                color: big.tokens.inkMuted
                wrapMode: Text.NoWrap
                text: big.symbol
            }
            PlainText {
                id: whole
                objectName: "display-big-whole"
                style: TavriloTheme.figuresStyle
                size: 64
                weight: Font.Bold
                color: big.color
                wrapMode: Text.NoWrap
                text: big.parts[0]
            }
            PlainText {
                objectName: "display-big-decimals"
                anchors.baseline: whole.baseline
                style: TavriloTheme.figuresStyle
                size: 32
                weight: Font.Bold
                color: big.color
                wrapMode: Text.NoWrap
                text: big.parts[1]
            }
        }
    }
}
