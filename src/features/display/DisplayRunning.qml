import QtQuick
import Tavrilo

// The order as it is rung and paid for: a header in the brand colour, the lines, and the figure
// the customer is waiting on (the items total while ringing, the total while paying).
Item {
    id: running

    property bool paying: false
    property string shop: "Tavrilo"
    property string symbol: "Rs"
    property var lines: null
    property real itemsTotal: 0
    property real discount: 0
    property real tax: 0
    property real total: 0
    property tavriloTokens tokens: TavriloTheme.tokens

    objectName: "display-running"

    Rectangle {
        id: header
        objectName: "display-running-header"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 88
        color: running.tokens.primary

        BrandLockup {
            id: logo
            anchors.left: parent.left
            anchors.leftMargin: 32
            anchors.verticalCenter: parent.verticalCenter
            asset: "assets/brand/logo-white.png"
            aspect: 3.259259259259259
            overDark: true
            lockupHeight: 40
        }
        PlainText {
            objectName: "display-running-shop"
            anchors.left: logo.right
            anchors.leftMargin: 24
            anchors.right: parent.right
            anchors.rightMargin: 32
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            style: TavriloTheme.titleLarge
            size: 26
            color: running.tokens.onPrimary
            text: running.shop
        }
    }

    ListView {
        id: list
        objectName: "display-lines"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        clip: true
        model: running.lines
        boundsBehavior: Flickable.StopAtBounds
        // The newest line is the one the customer looks for.
        onCountChanged: positionViewAtEnd()

        delegate: DisplayLineRow {
            required property int index
            required property string name
            required property int quantity
            required property real amount
            required property string answers

            width: ListView.view.width
            quantityText: quantity + "×"
            nameText: name
            answersText: answers
            amountText: DisplayFigures.money(amount, running.symbol)
            divided: index < ListView.view.count - 1
            tokens: running.tokens
        }
    }

    PlainText {
        objectName: "display-lines-empty"
        anchors.centerIn: list
        visible: list.count === 0
        style: TavriloTheme.titleMedium
        size: 22
        color: running.tokens.inkMuted
        text: "Your order will appear here"
    }

    Rectangle {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: figures.implicitHeight + 48
        color: running.tokens.surface

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: running.tokens.line
        }

        Column {
            id: figures
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            spacing: 12

            DisplayFigure {
                objectName: "display-discount"
                width: parent.width
                visible: running.paying && running.discount > 0
                label: "Discount"
                amountText: DisplayFigures.money(-running.discount, running.symbol)
                color: running.tokens.success
                tokens: running.tokens
            }
            DisplayBigFigure {
                objectName: "display-due"
                width: parent.width
                label: running.paying ? "Total" : "Items"
                caption: running.paying && running.tax > 0
                    ? "Including " + DisplayFigures.money(running.tax, running.symbol) + " tax" : ""
                symbol: running.symbol
                amount: running.paying ? running.total : running.itemsTotal
                tokens: running.tokens
            }
        }
    }
}
