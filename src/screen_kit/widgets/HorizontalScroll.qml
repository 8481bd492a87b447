import QtQuick
import Tavrilo

// A strip that scrolls sideways (the till's category strip). Any pointer can drag it, a mouse
// included; a plain vertical mouse wheel moves it sideways by the wheel's delta, stopping at
// either end. Wheel turns with a sideways part are left to the strip itself.
Flickable {
    id: strip

    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: contentItem.childrenRect.width
    contentHeight: height
    clip: true
    implicitHeight: contentItem.childrenRect.height

    WheelHandler {
        id: wheel
        acceptedDevices: PointerDevice.Mouse
        orientation: Qt.Vertical
        target: null
        onWheel: (event) => {
            if (event.angleDelta.x !== 0 || event.angleDelta.y === 0) {
                event.accepted = false
                return
            }
            const delta = event.pixelDelta.y !== 0 ? -event.pixelDelta.y : -event.angleDelta.y
            const max = Math.max(0, strip.contentWidth - strip.width)
            const next = Math.max(0, Math.min(max, strip.contentX + delta))
            if (next !== strip.contentX) strip.contentX = next
        }
    }
}
