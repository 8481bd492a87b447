import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The screen of the sign-in stage: e-mail and password (or PIN), or the PIN alone when this till
// remembers a PIN e-mail. The controller decides everything; on `signedIn` the boot screen takes
// `controller.session()` in C++ and opens it.
SetupScaffold {
    id: screen
    objectName: "sign-in-screen"

    signal signedIn()
    signal unpaired()

    readonly property SignInController controller: SignInController {
        onSignedIn: screen.signedIn()
        onUnpaired: screen.unpaired()
    }

    title: "Sign in"
    subtitle: controller.pinMode ? controller.pinEmail : "This till is ready. Sign in to start selling."
    aside: Component {
        PlainText {
            objectName: "sign-in-aside"
            text: screen.controller.aside
        }
    }

    SetupField {
        objectName: "sign-in-email-field"
        Layout.fillWidth: true
        Layout.bottomMargin: 16
        visible: !screen.controller.pinMode
        label: "Email"
        icon: "mail"

        BareInput {
            id: emailInput
            objectName: "sign-in-email"
            hint: "name@yourshop.com"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            text: screen.controller.email
            onTextEdited: screen.controller.email = text
            onAccepted: secretInput.forceActiveFocus()
        }
    }

    SetupField {
        objectName: "sign-in-secret-field"
        Layout.fillWidth: true
        label: screen.controller.pinMode ? "PIN" : "PIN or password"
        icon: "lock"
        trailing: Component {
            AbstractButton {
                id: reveal
                objectName: "sign-in-reveal"
                implicitWidth: 36
                implicitHeight: 36
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                readonly property string tip: screen.controller.hidden ? "Show" : "Hide"
                Accessible.name: tip
                ToolTip.text: tip
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: 700
                onClicked: screen.controller.toggleHidden()

                background: Rectangle {
                    radius: 8
                    color: reveal.hovered || reveal.visualFocus ? TavriloTheme.tokens.muted : "transparent"
                }
                contentItem: Item {
                    Glyph {
                        objectName: "sign-in-reveal-icon"
                        anchors.centerIn: parent
                        name: screen.controller.hidden ? "visibility" : "visibility_off"
                        size: 20
                        color: TavriloTheme.tokens.inkMuted
                    }
                }
            }
        }

        BareInput {
            id: secretInput
            objectName: "sign-in-secret"
            echoMode: screen.controller.hidden ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: screen.controller.pinMode
                              ? Qt.ImhDigitsOnly
                              : Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            text: screen.controller.secret
            onTextEdited: screen.controller.secret = text
            onAccepted: screen.controller.submit()
        }
    }

    InlineNotice {
        objectName: "sign-in-error"
        Layout.fillWidth: true
        Layout.topMargin: 16
        visible: screen.controller.error !== ""
        tone: NoticeTone.Danger
        message: screen.controller.error
    }

    StandingStrip {
        objectName: "sign-in-strip"
        Layout.fillWidth: true
        Layout.topMargin: 16
    }

    SetupSubmit {
        objectName: "sign-in-submit"
        Layout.fillWidth: true
        Layout.topMargin: 20
        label: "Sign in"
        busyLabel: "Signing in…"
        busy: screen.controller.busy
        pressAction: () => screen.controller.submit()
    }

    AbstractButton {
        id: useEmail
        objectName: "sign-in-use-email"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 12
        visible: screen.controller.pinMode
        enabled: !screen.controller.busy
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        implicitHeight: Math.max(TavriloTheme.textButton.minHeight, implicitContentHeight)
        leftPadding: TavriloTheme.textButton.horizontalPadding
        rightPadding: TavriloTheme.textButton.horizontalPadding
        text: "Sign in with email instead"
        onClicked: screen.controller.useEmailInstead()

        background: Rectangle {
            radius: TavriloTheme.textButton.radius
            color: TavriloTheme.tokens.primary
            opacity: useEmail.enabled ? (useEmail.pressed ? 0.12 : (useEmail.hovered || useEmail.visualFocus ? 0.06 : 0)) : 0
        }
        contentItem: PlainText {
            style: TavriloTheme.textButton.textStyle
            verticalAlignment: Text.AlignVCenter
            color: useEmail.enabled ? TavriloTheme.textButton.foreground : TavriloTheme.tokens.inkFaint
            horizontalAlignment: Text.AlignHCenter
            text: useEmail.text
        }
    }
}
