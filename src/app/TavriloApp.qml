import QtQuick
import Tavrilo

// The application frame of one generation: its title, its look and its home screen.
Rectangle {
    id: app
    objectName: "tavrilo-app"
    readonly property string title: "Tavrilo"
    color: "#F3F4F1"

    Component.onCompleted: if (Window.window) Window.window.title = title

    HomePlaceholder {
        anchors.fill: parent
    }
}
