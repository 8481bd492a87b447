import QtQuick
import Tavrilo

// The busy indicator of the kit: a turning three-quarter arc of `stroke` width.
Item {
    id: spinner

    property real size: 18
    property real stroke: 2
    property color color: "transparent"
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    StrokePath {
        id: arc
        anchors.fill: parent
        gridSize: spinner.size
        strokeWidth: spinner.stroke
        color: spinner.color
        path: {
            const r = (spinner.size - spinner.stroke) / 2
            const c = spinner.size / 2
            return `M${c + r} ${c} A${r} ${r} 0 1 1 ${c} ${c - r}`
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
