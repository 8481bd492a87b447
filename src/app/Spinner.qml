import QtQuick
import QtQuick.Shapes

// The busy indicator of the kit: a turning arc of `stroke` width.
Item {
    id: spinner

    property real size: 18
    property real stroke: 2
    property color color: "transparent"
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: arc
        anchors.fill: parent

        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: (spinner.size - spinner.stroke) / 2
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 270
            }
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
