import QtQuick
import QtQuick.Layouts
import Tavrilo

// Shown while the registry is down, so it reads nothing of it: the theme answers its light set
// without a registry, and the frame is drawn in it like the till's own set-up pages.
Rectangle {
    id: frame
    objectName: "reset-frame"
    color: TavriloTheme.tokens.background

    RaisedSurface {
        objectName: "reset-card"
        anchors.centerIn: parent
        width: Math.min(440, frame.width - 48)
        height: column.implicitHeight + 64

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 32
            spacing: 16

            Spinner {
                visible: !AppRestart.hasMessage
                Layout.alignment: Qt.AlignHCenter
                size: 28
                stroke: 3
                color: TavriloTheme.tokens.primary
            }

            PlainText {
                objectName: "reset-running"
                visible: !AppRestart.hasMessage
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.titleMedium
                text: "Resetting this till…"
            }

            Rectangle {
                objectName: "reset-outcome-icon"
                visible: AppRestart.hasMessage
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: AppRestart.wiped ? TavriloTheme.tokens.success : TavriloTheme.tokens.danger

                Glyph {
                    anchors.centerIn: parent
                    name: AppRestart.wiped ? "check" : "priority_high"
                    size: 26
                    color: AppRestart.wiped ? TavriloTheme.tokens.onSuccess : TavriloTheme.tokens.onDanger
                }
            }

            PlainText {
                objectName: "reset-message"
                visible: AppRestart.hasMessage
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyLarge
                color: TavriloTheme.tokens.ink
                text: AppRestart.message
            }

            DialogButton {
                objectName: "restart-continue"
                visible: AppRestart.hasMessage
                Layout.fillWidth: true
                implicitHeight: 48
                filled: true
                text: AppRestart.wiped ? "Pair this till" : "Start Tavrilo again"
                onClicked: AppRestart.startAgain()
            }
        }
    }
}
