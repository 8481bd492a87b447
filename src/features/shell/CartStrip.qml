import QtQuick
import QtQuick.Layouts
import Tavrilo

// The foot of the compact till: how many items the order has (or that it has none) over its items
// total, and the main action while the cart sheet is closed. A tap opens the cart sheet when the
// cart has lines.
Rectangle {
    id: strip
    objectName: "cart-strip"

    // The frame state; its own on the current registry when none is given.
    property TillFrameController frame: TillFrameController {}
    property bool sheetOpen: false
    // The main action in its form outside the cart panel; none until the till has one.
    property Component action: null
    signal openRequested()

    implicitHeight: 96
    color: TavriloTheme.tokens.surface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: TavriloTheme.tokens.line
    }

    MouseArea {
        objectName: "cart-strip-tap"
        anchors.fill: parent
        enabled: !strip.frame.cartEmpty
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: strip.openRequested()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            PlainText {
                objectName: "cart-strip-caption"
                Layout.fillWidth: true
                style: TavriloTheme.figuresStyle
                size: 11
                weight: Font.DemiBold
                color: TavriloTheme.tokens.inkMuted
                maximumLineCount: 1
                elide: Text.ElideRight
                text: strip.frame.cartCaption
            }
            MoneyText {
                objectName: "cart-strip-total"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                amount: strip.frame.itemsTotal
                symbol: strip.frame.symbol
                size: 26
                weight: Font.Bold
                smallDecimals: true
            }
        }

        Loader {
            objectName: "cart-strip-action"
            Layout.alignment: Qt.AlignVCenter
            active: strip.action !== null && !strip.sheetOpen
            visible: active
            sourceComponent: strip.action
        }
    }
}
