import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The first screen of a new or reset till: the form that registers it with a branch (or declares
// it a waiter's phone), then the wait for the company owner's approval. Layout and bindings only;
// `PairingController` holds the state and does the work.
SetupScaffold {
    id: screen
    objectName: "pairing-screen"

    // A device token has been stored: the till is paired.
    signal paired()
    // The device was set up as a waiter's phone.
    signal waiterDevice()
    // The device was set up as a rider's phone; no control of this screen offers it on this platform.
    signal riderDevice()

    readonly property PairingController controller: pairing
    // Milliseconds between two claim attempts while waiting.
    property alias pollInterval: pairing.pollInterval

    title: pairing.awaitingApproval ? "Waiting to be approved" : "Set this device up"
    subtitle: pairing.awaitingApproval ? "Your company owner has to approve this till before it can sell."
                                       : "Name the till and type the pairing code from Admin > Branches."
    details: pairing.details
    footer: pairing.awaitingApproval ? startOver : null

    PairingController {
        id: pairing
        objectName: "pairing-controller"
        onPaired: screen.paired()
        onWaiterDevice: screen.waiterDevice()
    }

    // A button that is only its label, in the theme's text-button look.
    component TextAction: AbstractButton {
        id: action
        implicitHeight: TavriloTheme.textButton.minHeight
        implicitWidth: leftPadding + label.implicitWidth + rightPadding
        leftPadding: TavriloTheme.textButton.horizontalPadding
        rightPadding: TavriloTheme.textButton.horizontalPadding
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus

        background: Rectangle {
            radius: TavriloTheme.textButton.radius
            color: TavriloTheme.textButton.foreground
            opacity: action.enabled ? (action.pressed ? 0.12 : (action.hovered || action.visualFocus ? 0.06 : 0)) : 0
        }
        contentItem: PlainText {
            id: label
            style: TavriloTheme.textButton.textStyle
            color: TavriloTheme.textButton.foreground
            opacity: action.enabled ? 1 : 0.38
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: action.text
        }
    }

    // The form step. Each step's column sits in a plain item: a column nested straight in the
    // frame's column can miss a relayout under Qt 6.4 when a notice inside it appears later.
    Item {
        objectName: "pairing-form-step"
        visible: !pairing.awaitingApproval
        Layout.fillWidth: true
        implicitHeight: formColumn.implicitHeight

        ColumnLayout {
            id: formColumn
            width: parent.width
            spacing: 16

            SetupField {
                Layout.fillWidth: true
                label: "Till name"
                icon: "point_of_sale"
                boxHeight: 56
                BareInput {
                    objectName: "pairing-name"
                    hint: "Counter 1"
                    // Capitals are the keyboard's to offer (without ImhNoAutoUppercase it may
                    // start the name with one); the name stays exactly as typed: "iPad bar".
                    inputMethodHints: Qt.ImhNone
                    text: pairing.name
                    onTextEdited: pairing.name = text
                }
            }

            SetupField {
                Layout.fillWidth: true
                label: "Branch pairing code"
                boxHeight: 64
                BareInput {
                    objectName: "pairing-code"
                    hint: "ABCD12"
                    font: Qt.font({ family: TavriloTheme.figuresStyle.font.family, pixelSize: 24,
                                    weight: Font.DemiBold, letterSpacing: 4 })
                    inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                    validator: PairingCodeValidator {}
                    text: pairing.code
                    onTextEdited: pairing.code = text
                }
            }

            SetupField {
                objectName: "pairing-server-field"
                visible: pairing.showServer
                Layout.fillWidth: true
                label: "Server"
                icon: "dns"
                boxHeight: 56
                BareInput {
                    objectName: "pairing-server"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: pairing.server
                    onTextEdited: pairing.server = text
                }
            }

            PlainText {
                objectName: "pairing-server-error"
                visible: pairing.showServer && pairing.serverError !== ""
                Layout.fillWidth: true
                Layout.topMargin: -8
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.danger
                wrapMode: Text.Wrap
                text: pairing.serverError
            }

            TextAction {
                objectName: "pairing-change-server"
                visible: !pairing.showServer
                Layout.alignment: Qt.AlignLeft
                Layout.topMargin: -8
                Layout.bottomMargin: -8
                leftPadding: 4
                text: "Change server"
                onClicked: pairing.changeServerPressed()
            }

            InlineNotice {
                objectName: "pairing-unsent"
                visible: pairing.unsent > 0
                Layout.fillWidth: true
                tone: NoticeTone.Warning
                message: pairing.unsentMessage
            }

            InlineNotice {
                objectName: "pairing-error"
                visible: pairing.hasError
                Layout.fillWidth: true
                tone: NoticeTone.Danger
                message: pairing.error
            }

            SetupSubmit {
                objectName: "pairing-register"
                Layout.fillWidth: true
                Layout.topMargin: 8
                label: "Register this till"
                busyLabel: "Registering…"
                busy: pairing.busy
                pressAction: () => pairing.registerPressed()
            }

            TextAction {
                objectName: "pairing-waiter"
                Layout.alignment: Qt.AlignHCenter
                enabled: !pairing.busy
                text: "This is a waiter's phone"
                onClicked: pairing.waiterPressed()
            }
        }
    }

    // The waiting step.
    Item {
        id: waitingStep
        objectName: "pairing-waiting-step"
        visible: pairing.awaitingApproval
        Layout.fillWidth: true
        implicitHeight: waitingColumn.implicitHeight

        ColumnLayout {
            id: waitingColumn
            width: parent.width
            spacing: 16

            RowLayout {
                spacing: 12
                Spinner {
                    objectName: "pairing-checking-spinner"
                    size: 18
                    stroke: 2
                    color: TavriloTheme.tokens.primary
                }
                PlainText {
                    Layout.fillWidth: true
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    text: "Checking every few seconds…"
                }
            }

            InlineNotice {
                Layout.fillWidth: true
                tone: NoticeTone.Success
                message: "Ask your company owner to open Setup > Terminals and approve this device. It will start on its own once they do."
            }

            InlineNotice {
                objectName: "pairing-poll-note"
                visible: pairing.hasPollNote
                Layout.fillWidth: true
                tone: NoticeTone.Warning
                message: pairing.pollNote
            }

            InlineNotice {
                objectName: "pairing-waiting-error"
                visible: pairing.hasError
                Layout.fillWidth: true
                tone: NoticeTone.Danger
                message: pairing.error
            }
        }
    }

    Component {
        id: startOver
        AbstractButton {
            id: button
            objectName: "pairing-start-over"
            implicitWidth: waitingStep.width
            implicitHeight: 56
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            text: "Start over"
            onClicked: pairing.startOverPressed()

            background: Rectangle {
                radius: TavriloTheme.outlinedButton.radius
                color: TavriloTheme.outlinedButton.background
                border.width: button.visualFocus ? 2 : TavriloTheme.outlinedButton.borderWidth
                border.color: button.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.outlinedButton.borderColor

                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: TavriloTheme.tokens.ink
                    opacity: button.pressed ? 0.1 : (button.hovered ? 0.05 : 0)
                }
            }
            contentItem: PlainText {
                style: TavriloTheme.outlinedButton.textStyle
                color: TavriloTheme.outlinedButton.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: button.text
            }
        }
    }
}
