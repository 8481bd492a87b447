import QtQuick
import Tavrilo

// A dashed rounded outline over its content: an empty place, or a row that adds an item. The
// outline is painted again only when its size or colour changes.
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

    StrokePath {
        anchors.fill: parent
        gridSize: 0
        strokeWidth: 1
        color: TavriloTheme.tokens.line
        dashPattern: [outline.dash, outline.gap]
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
