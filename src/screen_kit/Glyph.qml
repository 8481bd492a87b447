import QtQuick
import Tavrilo

// The kit's line icons, drawn on a 24 grid and scaled to `size`. Unknown names draw nothing.
// `color` is the stroke's, transparent until given; `filled` draws the solid form, the closed
// parts of the outline filled.
StrokePath {
    id: glyph

    property string name
    property real size: 20

    implicitWidth: size
    implicitHeight: size
    gridSize: 24
    strokeWidth: 2
    path: GlyphPaths.of(glyph.name)
}
