import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The till's main action: "Pay", "Pay the table" or "Place order", with "Hold", "Pay now" or
// "Send to kitchen" beside it as the cart and the shop's settings say. In the cart panel's totals
// (`inPanel`) it is a column, or one row when `tight`; in the compact cart strip one narrow row.
// The controller decides what each control does and keeps them disabled while an order is on its
// way.
Item {
    id: action
    objectName: "primary-action"

    // The menu in use; the pay sheet reads the registry's.
    property var menu: null
    property bool inPanel: true
    property bool tight: false
    // Optional tiles placed first in the panel's layouts: the totals' discount button, and in a
    // tight panel the sale-details tile.
    property Component discountButton: null
    property Component detailsAction: null
    property alias controller: logic

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    PrimaryActionController {
        id: logic
        Component.onCompleted: setContext(action)
    }

    Loader {
        id: layout
        width: action.width
        sourceComponent: !action.inPanel ? stripRow : (action.tight ? tightRow : roomyColumn)
    }

    Component {
        id: tightRow

        RowLayout {
            spacing: 10

            Loader {
                active: action.discountButton !== null
                visible: active
                sourceComponent: action.discountButton
            }
            Loader {
                active: action.detailsAction !== null
                visible: active
                sourceComponent: action.detailsAction
            }
            SquareAction {
                objectName: "primary-second"
                visible: logic.newOrder
                implicitWidth: 52
                implicitHeight: 60
                icon.name: logic.secondIcon
                tooltip: logic.secondLabel
                tapAction: logic.secondEnabled ? () => logic.tapSecond() : null
            }
            SquareAction {
                objectName: "primary-round"
                visible: logic.takesRounds
                implicitWidth: 52
                implicitHeight: 60
                icon.name: "kitchen"
                tooltip: "Send to kitchen"
                tapAction: logic.roundEnabled ? () => logic.sendRound() : null
            }
            PrimarySlab {
                objectName: "primary-main"
                Layout.fillWidth: true
                implicitHeight: 60
                centred: true
                label: logic.mainLabel
                keyHint: logic.mainKey
                tapAction: logic.mainEnabled ? () => logic.tapMain() : null
            }
        }
    }

    Component {
        id: roomyColumn

        ColumnLayout {
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                visible: action.discountButton !== null || logic.newOrder || logic.takesRounds
                spacing: 10

                Loader {
                    active: action.discountButton !== null
                    visible: active
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    sourceComponent: action.discountButton
                }
                SecondaryAction {
                    objectName: "primary-second"
                    visible: logic.newOrder
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: logic.secondIcon
                    label: logic.secondLabel
                    keyHint: logic.secondKey
                    tapAction: logic.secondEnabled ? () => logic.tapSecond() : null
                }
                SecondaryAction {
                    objectName: "primary-round"
                    visible: logic.takesRounds
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "kitchen"
                    label: "Send to kitchen"
                    keyHint: "F6"
                    tapAction: logic.roundEnabled ? () => logic.sendRound() : null
                }
            }
            PrimarySlab {
                objectName: "primary-main"
                Layout.fillWidth: true
                implicitHeight: 76
                label: logic.mainLabel
                keyHint: logic.mainKey
                tapAction: logic.mainEnabled ? () => logic.tapMain() : null
            }
        }
    }

    Component {
        id: stripRow

        RowLayout {
            spacing: 12

            SquareAction {
                objectName: logic.takesRounds ? "primary-round" : "primary-second"
                visible: logic.newOrder || logic.takesRounds
                implicitWidth: 56
                implicitHeight: 60
                outlined: true
                icon.name: logic.takesRounds ? "kitchen" : logic.secondIcon
                tooltip: logic.takesRounds ? "Send to kitchen" : logic.secondLabel
                tapAction: logic.takesRounds ? (logic.roundEnabled ? () => logic.sendRound() : null)
                                             : (logic.secondEnabled ? () => logic.tapSecond() : null)
            }
            AbstractButton {
                id: main
                objectName: "primary-main"
                readonly property bool live: logic.mainEnabled
                implicitHeight: Math.max(60, label.implicitHeight + 20)
                implicitWidth: label.implicitWidth + 48
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                text: logic.mainLabel
                onClicked: if (live) logic.tapMain()

                background: Rectangle {
                    radius: 14
                    color: main.live ? TavriloTheme.tokens.primary : TavriloTheme.tokens.muted
                    border.width: main.visualFocus ? 2 : 0
                    border.color: TavriloTheme.tokens.ink
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: TavriloTheme.tokens.onPrimary
                        opacity: main.live ? (main.pressed ? 0.14 : (main.hovered ? 0.07 : 0)) : 0
                    }
                }
                contentItem: PlainText {
                    id: label
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.titleLarge
                    size: 19
                    weight: Font.Black
                    color: main.live ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.inkFaint
                    maximumLineCount: 1
                    text: main.text
                }
            }
        }
    }
}
