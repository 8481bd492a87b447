import QtQuick
import Tavrilo

// The one display of a money amount: `amount` formatted with `symbol` in the monospace figures
// font, on one line. The caller's style comes as its `size` (0: none, taken as 14 where it
// matters), `weight` and `color`. With `smallDecimals` the part from the last "." on is drawn 6
// smaller, weight 500, in faint text. A width narrower than the figure scales it down, never up,
// aligned left and centred vertically.
Item {
    id: money

    property real amount: 0
    property string symbol: "Rs"
    property int size: 0
    property int weight: Font.Normal
    property color color: TavriloTheme.tokens.ink
    property bool smallDecimals: false

    readonly property var parts: TillWidgets.moneyParts(amount, symbol)
    readonly property int wholeSize: size > 0 ? size : 14

    implicitWidth: figure.implicitWidth
    implicitHeight: figure.implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: parts[0] + parts[1]

    Row {
        id: figure
        anchors.verticalCenter: parent.verticalCenter
        transformOrigin: Item.Left
        scale: money.width > 0 && implicitWidth > money.width ? money.width / implicitWidth : 1

        PlainText {
            id: whole
            objectName: "money-whole"
            style: TavriloTheme.figuresStyle
            size: money.wholeSize
            weight: money.weight
            color: money.color
            wrapMode: Text.NoWrap
            text: money.smallDecimals ? money.parts[0] : money.parts[0] + money.parts[1]
        }
        PlainText {
            objectName: "money-decimals"
            visible: money.smallDecimals && text !== ""
            anchors.baseline: whole.baseline
            style: TavriloTheme.figuresStyle
            size: TillWidgets.smallDecimalsPixelSize(money.size)
            weight: Font.Medium
            color: TavriloTheme.tokens.inkFaint
            wrapMode: Text.NoWrap
            text: money.smallDecimals ? money.parts[1] : ""
        }
    }
}
