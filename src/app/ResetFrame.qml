import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// Shown while the registry is down, so it reads nothing of it: no tokens, no theme, only the
// platform's own palette and the toolkit's default look.
Rectangle {
    id: frame
    objectName: "reset-frame"
    color: palette.window

    SystemPalette { id: palette }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(440, frame.width - 48)
        spacing: 16

        Label {
            objectName: "reset-running"
            visible: !AppRestart.hasMessage
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: palette.windowText
            text: "Resetting this till…"
        }

        Rectangle {
            objectName: "reset-outcome-icon"
            visible: AppRestart.hasMessage
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: AppRestart.wiped ? "#2e7d32" : "#c62828"

            Label {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 22
                font.bold: true
                text: AppRestart.wiped ? "✓" : "!"
            }
        }

        Label {
            objectName: "reset-message"
            visible: AppRestart.hasMessage
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: palette.windowText
            text: AppRestart.message
        }

        Button {
            objectName: "restart-continue"
            visible: AppRestart.hasMessage
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 48
            highlighted: true
            text: AppRestart.wiped ? "Pair this till" : "Start Tavrilo again"
            onClicked: AppRestart.startAgain()
        }
    }
}
