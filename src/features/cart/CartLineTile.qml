import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// One line of the cart, tapped anywhere to select it. `line` is the line's `cartLineCard`; the
// callbacks are the caller's: `quantityAction(n)` with a new quantity of at least 1, the others
// without arguments. The note and price buttons show on the selected line only, the price button
// only when `setPriceAction` is given.
AbstractButton {
    id: tile

    property cartLineCard line
    property bool selected: false
    property string symbol: "Rs"
    property var tapAction: null
    property var quantityAction: null
    property var removeAction: null
    property var setPriceAction: null
    property var noteAction: null

    function call(callback) {
        if (callback) callback()
    }

    implicitWidth: 420
    implicitHeight: layout.implicitHeight + 20
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: line.title

    onClicked: call(tapAction)

    background: Rectangle {
        color: tile.selected ? TavriloTheme.tokens.muted : "transparent"
        radius: 12
    }

    contentItem: Item {
        ColumnLayout {
            id: layout
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Item {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    Thumbnail {
                        fill: true
                        name: tile.line.productName
                        imageUrl: tile.line.imageUrl
                    }
                    QuantityBadge {
                        x: parent.width - width / 2 - 4
                        y: parent.height - height / 2 - 4
                        quantity: tile.line.quantity
                        selected: tile.selected
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 2

                    PlainText {
                        objectName: "line-title"
                        Layout.fillWidth: true
                        style: TavriloTheme.titleSmall
                        wrapMode: Text.Wrap
                        text: tile.line.title
                    }
                    Repeater {
                        model: tile.line.details
                        LineDetail {
                            required property var modelData
                            Layout.fillWidth: true
                            text: modelData.text
                            amountText: modelData.amountText
                            italic: modelData.italic
                            singleLine: modelData.singleLine
                        }
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 2

                    MoneyText {
                        objectName: "line-total"
                        Layout.alignment: Qt.AlignRight
                        amount: tile.line.subtotal
                        symbol: tile.symbol
                        size: 17
                        weight: Font.Bold
                    }
                    PlainText {
                        objectName: "line-shelf-total"
                        visible: tile.line.overridden
                        Layout.alignment: Qt.AlignRight
                        style: TavriloTheme.figuresStyle
                        size: 12
                        color: TavriloTheme.tokens.inkFaint
                        font.strikeout: true
                        text: tile.line.shelfTotalText
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 56
                spacing: 4

                Stepper {
                    objectName: "line-stepper"
                    quantity: tile.line.quantity
                    quantityAction: (next) => { if (tile.quantityAction) tile.quantityAction(next) }
                    removeAction: () => tile.call(tile.removeAction)
                }
                LineButton {
                    objectName: "line-note"
                    visible: tile.selected
                    iconName: "note"
                    iconFilled: tile.line.hasNote
                    tone: tile.line.hasNote ? TavriloTheme.tokens.info : TavriloTheme.tokens.inkMuted
                    tooltip: "Note for the kitchen"
                    boxed: true
                    tapAction: () => tile.call(tile.noteAction)
                }
                LineButton {
                    objectName: "line-price"
                    visible: tile.selected && tile.setPriceAction !== null && tile.setPriceAction !== undefined
                    iconName: "edit"
                    iconFilled: tile.line.overridden
                    tone: tile.line.overridden ? TavriloTheme.tokens.warning : TavriloTheme.tokens.inkMuted
                    tooltip: "Set a price"
                    boxed: true
                    tapAction: () => tile.call(tile.setPriceAction)
                }
                Item { Layout.fillWidth: true }
                LineButton {
                    objectName: "line-remove"
                    iconName: "delete"
                    tone: TavriloTheme.tokens.danger
                    tooltip: "Remove"
                    tapAction: () => tile.call(tile.removeAction)
                }
            }
        }
    }
}
