import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// A product on the grid, 118 high, tapped anywhere. With a picture, the photo fills an 86-wide box
// at the left; without one, a 40 by 40 thumbnail of initials sits beside the name.
AbstractButton {
    id: tile

    property string name
    property string imageUrl
    property bool showsPrice: false
    property real price: 0
    // "deal", "options" or "".
    property string tag
    property string symbol: "Rs"
    property var tapAction: null
    // The height of what lies over the tile's foot (a closed product's reason): the price sits
    // above it.
    property real footRoom: 0

    readonly property bool withPhoto: imageUrl !== ""

    implicitHeight: 118
    implicitWidth: 240
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: name

    onClicked: if (tapAction) tapAction()

    background: Item {
        BoxShadow {
            anchors.fill: parent
            anchors.margins: -extent
            radius: 12
            shadows: TavriloTheme.tokens.cardShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: TavriloTheme.tokens.surface
            border.width: tile.visualFocus ? 2 : 1
            border.color: tile.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: TavriloTheme.tokens.ink
            opacity: tile.pressed ? 0.08 : (tile.hovered ? 0.04 : 0)
        }
    }

    contentItem: Item {
        Item {
            id: photoBox
            visible: tile.withPhoto
            x: 1
            y: 1
            width: tile.withPhoto ? 86 : 0
            height: parent.height - 2
            Thumbnail {
                fill: true
                radius: 11
                name: tile.name
                imageUrl: tile.imageUrl
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: photoBox.width + 12
            anchors.rightMargin: 12
            anchors.topMargin: 12
            anchors.bottomMargin: tile.footRoom > 0 ? tile.footRoom + 6 : 10
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Thumbnail {
                    visible: !tile.withPhoto
                    Layout.alignment: Qt.AlignTop
                    size: 40
                    name: tile.name
                }
                PlainText {
                    objectName: "product-name"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    style: TavriloTheme.titleSmall
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: tile.name
                }
                ProductTag {
                    objectName: "product-tag"
                    visible: tile.tag !== ""
                    Layout.alignment: Qt.AlignTop
                    deal: tile.tag === "deal"
                    label: tile.tag === "deal" ? "DEAL" : "OPT"
                }
            }

            Item { Layout.fillHeight: true }

            MoneyText {
                objectName: "product-price"
                visible: tile.showsPrice
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                amount: tile.price
                symbol: tile.symbol
                size: 16
                weight: Font.Bold
                smallDecimals: true
            }
        }
    }
}
