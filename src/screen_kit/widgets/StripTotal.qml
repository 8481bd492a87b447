import QtQuick
import Tavrilo

// The number of products at the end of the category strip: "1 PRODUCT", "12 PRODUCTS".
Item {
    id: total

    property int count: 0

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 44

    PlainText {
        id: label
        objectName: "strip-total-text"
        anchors.centerIn: parent
        style: TavriloTheme.eyebrowStyle
        color: TavriloTheme.tokens.inkFaint
        text: TillWidgets.stripTotalText(total.count)
    }
}
