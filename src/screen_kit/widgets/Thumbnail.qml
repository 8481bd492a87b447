import QtQuick
import Tavrilo

// A product's picture from the image cache, covering its box; the product's initials on the muted
// surface when it has none or it cannot be loaded. A square of `size`, or, with `fill`, the box its
// parent gives.
Item {
    id: thumb

    property string name
    property string imageUrl
    property real size: 40
    property bool fill: false
    property real radius: 8

    readonly property bool hasImage: imageUrl !== ""
    readonly property bool showsPicture: hasImage && picture.status === Image.Ready

    implicitWidth: size
    implicitHeight: size
    anchors.fill: fill ? parent : undefined

    Rectangle {
        anchors.fill: parent
        radius: thumb.radius
        color: TavriloTheme.tokens.muted
        visible: !thumb.showsPicture

        PlainText {
            objectName: "thumbnail-initials"
            anchors.centerIn: parent
            style: TavriloTheme.figuresStyle
            size: 16
            weight: Font.Bold
            color: TavriloTheme.tokens.inkFaint
            text: TillWidgets.initialsOf(thumb.name)
        }
    }

    Image {
        id: picture
        objectName: "thumbnail-picture"
        anchors.fill: parent
        visible: thumb.showsPicture
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        clip: true
        source: thumb.hasImage ? TillWidgets.cachedImage(thumb.imageUrl) : ""
    }
}
