import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// Signing out of the till: `run()` asks "Leave this order?" when the cart has lines, then signs
// out. From the top bar the boot screen's handler (`signedOut`) runs at the end; `fromAnywhere`
// (the rail) first returns to the till (`leaving`) and then asks the boot screen to sign out.
Item {
    id: signOut

    property alias fromAnywhere: logic.fromAnywhere
    readonly property alias busy: logic.busy
    signal signedOut()
    signal leaving()

    function run() { logic.request() }

    SignOutController {
        id: logic
        onConfirmRequested: (title, text) => question.ask(title, text)
        onFinished: signOut.signedOut()
        onLeaving: signOut.leaving()
    }

    // The question is made the first time it is asked, not with every bar and rail that can
    // sign out.
    Loader {
        id: question
        active: false

        function ask(title, text) {
            question.active = true
            question.item.title = title
            question.item.text = text
            question.item.open()
        }

        sourceComponent: Popup {
            id: dialog
            objectName: "leave-order-dialog"

            property string title
            property string text

            parent: T.Overlay.overlay
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            anchors.centerIn: parent
            width: Math.min(440, (parent ? parent.width : 440) - 32)
            padding: 24

            T.Overlay.modal: Rectangle {
                color: TavriloTheme.tokens.scrim
            }
            background: Rectangle {
                color: TavriloTheme.dialog.background
                radius: TavriloTheme.dialog.radius
            }

            contentItem: ColumnLayout {
                spacing: 0
                PlainText {
                    objectName: "leave-order-title"
                    Layout.fillWidth: true
                    style: TavriloTheme.titleLarge
                    wrapMode: Text.Wrap
                    text: dialog.title
                }
                PlainText {
                    objectName: "leave-order-text"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    wrapMode: Text.Wrap
                    text: dialog.text
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    spacing: 12
                    DialogButton {
                        objectName: "leave-order-stay"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "Stay"
                        onClicked: dialog.close()
                    }
                    DialogButton {
                        id: confirm
                        objectName: "leave-order-sign-out"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "Sign out"
                        contentItem: PlainText {
                            style: TavriloTheme.filledButton.textStyle
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: TavriloTheme.tokens.onDanger
                            text: confirm.text
                        }
                        background: Rectangle {
                            radius: TavriloTheme.filledButton.radius
                            color: TavriloTheme.tokens.danger
                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: TavriloTheme.tokens.onDanger
                                opacity: confirm.pressed ? 0.12 : (confirm.hovered ? 0.06 : 0)
                            }
                        }
                        onClicked: {
                            dialog.close()
                            logic.confirm()
                        }
                    }
                }
            }
        }
    }
}
