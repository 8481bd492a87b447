import QtQuick
import Tavrilo

// The product's icon, 34 square; an empty space of that size when the image is not shipped.
Item {
    id: brandIcon

    property real size: 34
    readonly property url found: Assets.find("assets/brand/icon.png")

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        visible: brandIcon.found.toString() !== ""
        source: brandIcon.found
        sourceSize.width: brandIcon.size * 2
        sourceSize.height: brandIcon.size * 2
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
}
