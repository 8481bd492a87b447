import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// A product in the compact layout's list, 72 high: thumbnail, the name on one line with the tag
// word under it, and the price at the right.
AbstractButton {
    id: row

    property string name
    property string imageUrl
    property bool showsPrice: false
    property real price: 0
    // "deal", "options" or "".
    property string tag
    property string symbol: "Rs"
    property var tapAction: null
    // The height of what lies over the row's foot (a closed product's reason): the name, tag and
    // price centre in what is left above it.
    property real footRoom: 0

    implicitHeight: 72
    implicitWidth: 320
    bottomPadding: footRoom
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: name

    onClicked: if (tapAction) tapAction()

    background: Rectangle {
        radius: 12
        color: TavriloTheme.tokens.surface
        border.width: row.visualFocus ? 2 : 1
        border.color: row.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.ink
            opacity: row.pressed ? 0.08 : (row.hovered ? 0.04 : 0)
        }
    }

    contentItem: RowLayout {
        spacing: 12

        Item {
            Layout.leftMargin: 10
            Layout.preferredWidth: row.imageUrl !== "" ? 52 : 40
            Layout.preferredHeight: Layout.preferredWidth
            Thumbnail {
                fill: true
                name: row.name
                imageUrl: row.imageUrl
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            PlainText {
                objectName: "product-name"
                Layout.fillWidth: true
                style: TavriloTheme.titleSmall
                elide: Text.ElideRight
                maximumLineCount: 1
                text: row.name
            }
            PlainText {
                objectName: "product-tag"
                visible: row.tag !== ""
                style: TavriloTheme.eyebrowStyle
                size: 10
                color: row.tag === "deal" ? TavriloTheme.tokens.success : TavriloTheme.tokens.secondary
                text: row.tag === "deal" ? "DEAL" : "OPTIONS"
            }
        }

        MoneyText {
            objectName: "product-price"
            visible: row.showsPrice
            Layout.rightMargin: 14
            amount: row.price
            symbol: row.symbol
            size: 18
            weight: Font.Bold
            smallDecimals: true
        }
    }
}
