import QtQuick

// Lays its children out left to right, `spacing` apart, starting a new line `lineSpacing` below
// when the next child would pass `maxWidth`. Without a `maxWidth` it keeps to one line.
Item {
    id: row

    property real spacing: 12
    property real lineSpacing: 8
    property real maxWidth: -1

    implicitWidth: 0
    implicitHeight: 0

    function relayout() {
        // A child may outlive the row and still report a size change while the row goes.
        if (!children) return
        let x = 0, y = 0, lineHeight = 0, widest = 0
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (!child || !child.visible) continue
            const w = child.implicitWidth
            if (maxWidth >= 0 && x > 0 && x + w > maxWidth) {
                y += lineHeight + lineSpacing
                x = 0
                lineHeight = 0
            }
            child.x = x
            child.y = y
            child.width = w
            child.height = child.implicitHeight
            x += w + spacing
            widest = Math.max(widest, x - spacing)
            lineHeight = Math.max(lineHeight, child.implicitHeight)
        }
        implicitWidth = widest
        implicitHeight = y + lineHeight
    }

    onMaxWidthChanged: relayout()
    onSpacingChanged: relayout()
    onLineSpacingChanged: relayout()
    // Children already followed for size changes, so each is connected once.
    property var watched: []

    onChildrenChanged: {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (watched.indexOf(child) >= 0) continue
            watched.push(child)
            child.implicitWidthChanged.connect(relayout)
            child.implicitHeightChanged.connect(relayout)
            child.visibleChanged.connect(relayout)
        }
        relayout()
    }
}
