import QtQuick
import QtQuick.Shapes
import Tavrilo

// A dashed rounded outline over its content: an empty place, or a row that adds an item. The
// shape keeps its geometry and is stroked again only when its size or colour changes.
Item {
    id: outline

    default property alias content: holder.data
    property real radius: 14
    property real dash: 6
    property real gap: 5

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    Shape {
        anchors.fill: parent

        ShapePath {
            strokeColor: TavriloTheme.tokens.line
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            // In units of the stroke width, which is 1.
            dashPattern: [outline.dash, outline.gap]
            dashOffset: 0

            PathSvg {
                path: {
                    const l = 0.5, t = 0.5
                    const r = outline.width - 0.5, b = outline.height - 0.5
                    const k = Math.max(0, Math.min(outline.radius, (r - l) / 2, (b - t) / 2))
                    return `M${l + k} ${t} H${r - k} A${k} ${k} 0 0 1 ${r} ${t + k} V${b - k} `
                           + `A${k} ${k} 0 0 1 ${r - k} ${b} H${l + k} A${k} ${k} 0 0 1 ${l} ${b - k} `
                           + `V${t + k} A${k} ${k} 0 0 1 ${l + k} ${t} Z`
                }
            }
        }
    }
}
