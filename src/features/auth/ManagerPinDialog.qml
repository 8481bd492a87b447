import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The manager PIN dialog: a modal card at most 420 wide that a tap outside does not close. The
// controller keeps the PIN, checks it and tells the waiting screen how the dialog ended; this view
// only shows its state and reports what the manager does.
Popup {
    id: dialog
    objectName: "manager-pin-dialog"

    property ManagerPinDialogController controller: null

    readonly property bool busy: controller !== null && controller.busy
    // Busy, or already answered: nothing more may be typed or approved.
    readonly property bool settled: controller === null || controller.busy || controller.answered
    readonly property bool revealed: controller !== null && controller.revealed

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        objectName: "manager-pin-card"
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    onOpened: pinInput.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Glyph {
                objectName: "manager-pin-shield"
                name: "shield"
                size: 26
                color: TavriloTheme.tokens.primary
            }
            PlainText {
                Layout.fillWidth: true
                style: TavriloTheme.titleLarge
                elide: Text.ElideRight
                text: "Manager approval"
            }
        }

        PlainText {
            objectName: "manager-pin-reason"
            Layout.fillWidth: true
            Layout.topMargin: 8
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.controller ? dialog.controller.reason : ""
        }

        SetupField {
            Layout.fillWidth: true
            Layout.topMargin: 20
            label: "Manager PIN"
            boxHeight: 64
            trailing: Component {
                SquareAction {
                    objectName: "manager-pin-reveal"
                    size: 40
                    focusPolicy: Qt.TabFocus
                    icon.name: dialog.revealed ? "visibility_off" : "visibility"
                    tooltip: dialog.revealed ? "Hide" : "Show"
                    tapAction: () => dialog.controller.toggleRevealed()
                }
            }

            BareInput {
                id: pinInput
                objectName: "manager-pin-field"
                focus: true
                enabled: !dialog.settled
                echoMode: dialog.revealed ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                passwordMaskDelay: 0
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                font: Qt.font({ family: TavriloTheme.figuresStyle.font.family, pixelSize: 26,
                                weight: Font.DemiBold, letterSpacing: 8 })

                onTextEdited: dialog.controller.edit(text)
                onAccepted: dialog.controller.submit()
                // Back from a check: the next try is typed straight away.
                onEnabledChanged: if (enabled && dialog.opened) forceActiveFocus()
            }
        }

        Connections {
            target: dialog.controller
            // The field shows what the controller kept: it drops what was not a digit or too
            // much, and empties after a refusal.
            function onStateChanged() {
                if (pinInput.text !== dialog.controller.pin) pinInput.text = dialog.controller.pin
            }
        }

        InlineNotice {
            objectName: "manager-pin-error"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: dialog.controller !== null && dialog.controller.hasError
            tone: NoticeTone.Danger
            message: dialog.controller ? dialog.controller.error : ""
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 12

            DialogButton {
                objectName: "manager-pin-approve"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                enabled: !dialog.settled
                text: dialog.busy ? "Checking…" : "Approve"
                onClicked: dialog.controller.submit()
            }
            DialogButton {
                objectName: "manager-pin-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: dialog.controller !== null && !dialog.busy
                text: "Cancel"
                onClicked: dialog.controller.cancel()
            }
        }
    }
}
