import QtQuick
import QtQuick.Layouts
import Tavrilo

// The home of the application: one whole screen for the stage the boot has chosen, or, when a
// loading step failed, that failure with a way to start again. Stage screens open their own
// sheets and dialogs above; this screen knows nothing of them.
Item {
    id: boot
    objectName: "boot-screen"

    BootController { id: bootController }

    // What each stage shows: the one place that maps a stage to its screen.
    readonly property var screens: ({
        "checking": splash,
        "pairing": pairing,
        "signIn": signIn,
        "openingShift": openingShift,
        "selling": selling,
        "waiting": waiting,
        "riding": riding
    })

    Loader {
        objectName: "boot-stage"
        anchors.fill: parent
        sourceComponent: bootController.failed ? failure : boot.screens[bootController.stage]
    }

    Component {
        id: splash
        Splash { upgrading: bootController.upgrading }
    }
    // The stages' own screens are named by file and compiled when their stage first shows: the
    // first frame (the splash) waits for none of them, nor for the sheets and screens they open.
    Component {
        id: pairing
        StageScreen {
            id: pairingStage
            file: "../pairing/PairingScreen.qml"
            screenName: "stage-pairing"

            Connections {
                target: pairingStage.item
                function onPaired() { bootController.paired() }
                function onWaiterDevice() { bootController.waiterDevice() }
                function onRiderDevice() { bootController.riderDevice() }
            }
        }
    }
    Component {
        id: signIn
        StageScreen {
            id: signInStage
            file: "../auth/SignInScreen.qml"
            screenName: "stage-signIn"

            Connections {
                target: signInStage.item
                function onSignedIn() { bootController.signedInWith(signInStage.item.controller) }
                function onUnpaired() { bootController.unpaired() }
            }
        }
    }
    Component {
        id: openingShift
        StageScreen {
            id: openingShiftStage
            file: "../shifts/OpenShiftScreen.qml"
            screenName: "stage-openingShift"

            Binding {
                target: openingShiftStage.item
                when: openingShiftStage.item !== null
                property: "cashierName"
                value: bootController.cashierName
            }
            Connections {
                target: openingShiftStage.item
                function onOpened() { bootController.opened() }
            }
        }
    }
    Component {
        id: selling
        StageScreen {
            id: sellingStage
            file: "../shell/PosScreen.qml"
            screenName: "stage-selling"

            Connections {
                target: sellingStage.item
                function onSignedOut() { bootController.signedOut() }
            }
        }
    }
    Component {
        id: waiting
        StageScreen {
            id: waitingStage
            file: "../waiter/WaiterScreen.qml"
            screenName: "stage-waiting"

            Connections {
                target: waitingStage.item
                function onSignedOut() { bootController.signedOut() }
            }
        }
    }
    Component {
        id: riding
        StageScreen {
            id: ridingStage
            file: "../rider/RiderScreen.qml"
            screenName: "stage-riding"

            Connections {
                target: ridingStage.item
                function onSignedOut() { bootController.signedOut() }
            }
        }
    }
    Component {
        id: failure
        FailurePage {
            message: bootController.failure
            onTryAgain: bootController.tryAgain()
        }
    }

    // One stage's screen, made from its file when the stage shows, under the name tests and
    // tools know the stage by.
    component StageScreen: Loader {
        property url file
        property string screenName

        Component.onCompleted: setSource(file, { objectName: screenName })
    }

    // While the till loads: nothing but the spinner, and, while an update brings the till's data
    // up to date for longer than a moment, a word that it does.
    component Splash: Item {
        id: splashPage

        property bool upgrading: false

        objectName: "boot-splash"

        Spinner {
            id: spinner
            objectName: "boot-spinner"
            anchors.centerIn: parent
            size: 32
            stroke: 3
            color: TavriloTheme.tokens.primary
        }
        PlainText {
            objectName: "boot-upgrading"
            visible: splashPage.upgrading
            anchors.top: spinner.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(440, splashPage.width - 48)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyLarge
            lineFactor: 1.45
            color: TavriloTheme.tokens.inkMuted
            text: "Tavrilo is bringing this till's data up to date after an update. This can take a few "
                + "minutes; keep the till switched on."
        }
    }

    // A loading step failed: its sentence, and a fresh start of the whole till.
    component FailurePage: Item {
        id: page

        property string message
        signal tryAgain()

        objectName: "boot-failure"

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(440, page.width - 48)
            spacing: 0

            Glyph {
                objectName: "boot-failure-icon"
                Layout.alignment: Qt.AlignHCenter
                name: "error"
                size: 40
                color: TavriloTheme.tokens.danger
            }
            PlainText {
                objectName: "boot-failure-title"
                Layout.fillWidth: true
                Layout.topMargin: 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.headlineSmall
                text: "Tavrilo could not start"
            }
            PlainText {
                objectName: "boot-failure-message"
                Layout.fillWidth: true
                Layout.topMargin: 10
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyLarge
                lineFactor: 1.45
                color: TavriloTheme.tokens.inkMuted
                text: page.message
            }
            SetupSubmit {
                objectName: "boot-try-again"
                Layout.fillWidth: true
                Layout.topMargin: 28
                label: "Try again"
                pressAction: () => page.tryAgain()
            }
        }
    }
}
