import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The foot of the options sheet: what is still to choose, then the quantity and "Add" with the
// price of the units. "Add" is disabled while something is missing or no variant is known.
ColumnLayout {
    id: footer

    property string missingText
    property int quantity: 1
    property bool canAdd: false
    // Whether "Add" carries a price at all: the product shows prices.
    property bool showsPrice: false
    // False while no variant is known: "Add" then shows "—" for its price.
    property bool priced: false
    property real amount: 0
    property var quantityAction: null
    property var confirmAction: null

    spacing: 12

    InlineNotice {
        objectName: "options-missing"
        Layout.fillWidth: true
        visible: footer.missingText !== ""
        tone: NoticeTone.Warning
        message: footer.missingText
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        OptionsQuantityStepper {
            quantity: footer.quantity
            changeAction: footer.quantityAction
        }

        AbstractButton {
            id: add
            objectName: "options-add"
            Layout.fillWidth: true
            implicitHeight: 56
            enabled: footer.canAdd
            focusPolicy: Qt.StrongFocus
            text: "Add"
            onClicked: if (footer.confirmAction) footer.confirmAction()

            readonly property color fill: enabled ? TavriloTheme.filledButton.background
                                                  : Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                            TavriloTheme.tokens.ink.b, 0.12)
            readonly property color content: enabled ? TavriloTheme.filledButton.foreground
                                                     : Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                               TavriloTheme.tokens.ink.b, 0.38)

            background: Rectangle {
                radius: 12
                color: add.fill
                border.width: add.visualFocus ? 2 : 0
                border.color: TavriloTheme.tokens.ink
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 10

                    PlainText {
                        objectName: "options-add-label"
                        anchors.verticalCenter: parent.verticalCenter
                        style: TavriloTheme.labelLarge
                        size: 17
                        weight: Font.ExtraBold
                        color: add.content
                        text: "Add"
                    }
                    Item {
                        objectName: "options-add-price"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: footer.showsPrice
                        implicitWidth: footer.priced ? figure.implicitWidth : dash.implicitWidth
                        implicitHeight: footer.priced ? figure.implicitHeight : dash.implicitHeight
                        width: implicitWidth
                        height: implicitHeight

                        PlainText {
                            id: dash
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !footer.priced
                            style: TavriloTheme.figuresStyle
                            size: 17
                            weight: Font.Bold
                            color: add.content
                            text: "—"
                        }
                        MoneyText {
                            id: figure
                            anchors.verticalCenter: parent.verticalCenter
                            visible: footer.priced
                            amount: footer.amount
                            symbol: "Rs"
                            size: 17
                            weight: Font.Bold
                            color: add.content
                        }
                    }
                }
            }
        }
    }
}
