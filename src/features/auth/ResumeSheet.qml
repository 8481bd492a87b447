import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The bottom sheet that signs the signed-in user in again by PIN, so the sales the till holds can
// go up: after an offline sign-in once the service answers again, or after the service ended the
// sign-in (`refused`). It takes the height of its content and stays above the on-screen keyboard.
// Opened by the status strip; a successful sign-in opens the session and closes it.
Popup {
    id: sheet
    objectName: "resume-sheet"

    property string email
    property bool refused: false

    readonly property ResumeController controller: ResumeController {
        email: sheet.email
        refused: sheet.refused
        onResumed: sheet.close()
    }

    readonly property real keyboard: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 560) : 560
    height: parent ? Math.min(implicitHeight, parent.height - keyboard) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - keyboard - height : 0

    onOpened: pinInput.forceActiveFocus()

    background: Item {
        clip: true
        // Rounded at the top only: the lower corners reach past the clip.
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: TavriloTheme.bottomSheet.topRadius
            color: TavriloTheme.bottomSheet.background
            border.width: 1
            border.color: TavriloTheme.tokens.line
        }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            SheetHeader {
                objectName: "resume-header"
                Layout.fillWidth: true
                title: sheet.controller.title
                closeAction: () => sheet.close()
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 24
                spacing: 0

                PlainText {
                    objectName: "resume-text"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyLarge
                    size: 15
                    lineFactor: 1.45
                    color: TavriloTheme.tokens.inkMuted
                    text: sheet.controller.message
                }

                SetupField {
                    objectName: "resume-pin-field"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    label: "PIN"
                    icon: "lock"
                    boxHeight: 64

                    BareInput {
                        id: pinInput
                        objectName: "resume-pin"
                        enabled: !sheet.controller.busy
                        echoMode: TextInput.Password
                        passwordCharacter: "•"
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        text: sheet.controller.pin
                        onTextEdited: sheet.controller.pin = text
                        onAccepted: sheet.controller.submit()
                    }
                }

                // The e-mail, or the error in its place.
                PlainText {
                    objectName: "resume-email"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: sheet.controller.error === ""
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    elide: Text.ElideRight
                    text: sheet.controller.email
                }
                PlainText {
                    objectName: "resume-error"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: sheet.controller.error !== ""
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.danger
                    text: sheet.controller.error
                }

                SetupSubmit {
                    objectName: "resume-submit"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    label: "Sign in"
                    busyLabel: "Signing in…"
                    busy: sheet.controller.busy
                    pressAction: () => sheet.controller.submit()
                }

                PlainText {
                    objectName: "resume-note"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: "No PIN, or it is not working? Sign out and sign in with your email and password — nothing rung is lost."
                }
            }
        }
    }
}
