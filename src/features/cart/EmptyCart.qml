import QtQuick
import QtQuick.Layouts
import Tavrilo

// What the cart panel shows while the order has no line, centred, scrolling when the space is
// too low for it.
Flickable {
    id: empty

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 32)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(empty.width - 32, 320)
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 6
            implicitWidth: 56
            implicitHeight: 56
            radius: 28
            color: TavriloTheme.tokens.muted
            Glyph {
                anchors.centerIn: parent
                name: "shopping_cart"
                size: 26
                color: TavriloTheme.tokens.inkMuted
            }
        }
        PlainText {
            objectName: "empty-cart-title"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.titleMedium
            wrapMode: Text.Wrap
            text: "Nothing on this order yet"
        }
        PlainText {
            objectName: "empty-cart-hint"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: "Tap something on the menu to start."
        }
    }
}
