import QtQuick
import Tavrilo

// Three small dots that pulse one after another while an answer is awaited: a 1.2 s cycle, each
// dot a third of a cycle behind the one before.
Row {
    id: dots

    property bool running: false
    property real phase: 0

    spacing: 4

    NumberAnimation on phase {
        running: dots.running && dots.visible
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
    }

    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            width: 6
            height: 6
            radius: 3
            color: TavriloTheme.tokens.inkMuted
            opacity: {
                const f = dots.phase + index / 3
                return 0.3 + 0.7 * (f - Math.floor(f))
            }
        }
    }
}
