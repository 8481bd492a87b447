import QtQuick
import QtQuick.Layouts
import Tavrilo

// The cart panel's head: "Current order", and once the order has items their count and a button
// that asks before clearing the order.
Item {
    id: header
    objectName: "cart-header"

    property int itemCount: 0
    property string countText
    property bool tight: false
    property var clearAction: null

    implicitHeight: tight ? 56 : 68

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 10
        spacing: 10

        PlainText {
            Layout.fillWidth: true
            style: TavriloTheme.titleLarge
            size: header.tight ? 18 : 20
            maximumLineCount: 1
            elide: Text.ElideRight
            text: "Current order"
        }
        Rectangle {
            objectName: "cart-count"
            visible: header.itemCount > 0
            implicitWidth: count.implicitWidth + 16
            implicitHeight: count.implicitHeight + 8
            radius: height / 2
            color: TavriloTheme.tokens.primary
            PlainText {
                id: count
                objectName: "cart-count-text"
                anchors.centerIn: parent
                style: TavriloTheme.eyebrowStyle
                size: 11
                weight: Font.Bold
                color: TavriloTheme.tokens.onPrimary
                text: header.countText
            }
        }
        SquareAction {
            objectName: "cart-clear"
            visible: header.itemCount > 0
            size: 44
            icon.name: "delete"
            tooltip: "Clear the order"
            color: TavriloTheme.tokens.danger
            tapAction: header.clearAction
        }
    }
}
