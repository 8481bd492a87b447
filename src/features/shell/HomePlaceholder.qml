import QtQuick
import QtQuick.Controls.Basic

// The home of the application until the boot screen and its stages take its place.
Item {
    objectName: "home-placeholder"

    Label {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: "Tavrilo"
        font.pixelSize: 26
        font.weight: Font.ExtraBold
    }
}
