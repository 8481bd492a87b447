import QtQuick
import Tavrilo

// The top of the screen tree: the application of the current generation, or the reset frame
// while a wipe runs. Leaving the application destroys its screens before the registry goes; so
// does a start again from the application itself, which shows neither for a frame.
Item {
    id: root

    Loader {
        id: application
        objectName: "application"
        anchors.fill: parent
        active: !AppRestart.wiping && !AppRestart.restarting
        sourceComponent: TavriloApp {}
    }

    Loader {
        anchors.fill: parent
        active: AppRestart.wiping
        sourceComponent: ResetFrame {}
    }
}
