import QtQuick
import Tavrilo

// Builds the content for the window's breakpoint; only one of the three is built at a time.
Loader {
    id: responsive

    property Component compact: null
    property Component medium: null
    property Component expanded: null

    property real windowWidth: Window.width
    property real windowHeight: Window.height
    readonly property int breakpoint: Breakpoint.fromSize(windowWidth, windowHeight)

    sourceComponent: breakpoint === Breakpoint.Expanded ? expanded
                   : breakpoint === Breakpoint.Medium ? medium : compact
}
