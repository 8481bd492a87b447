import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The frame of every full screen but the till and the set-up screens: a header bar with Back,
// the title and the actions, a width-capped body, and the navigation rail at the side on
// expanded windows. The body is the default content; it fills the space under the bar.
Rectangle {
    id: scaffold

    property string title
    default property alias body: bodyHolder.data
    property list<Item> actions
    // The navigation rail; built and shown only on expanded windows.
    property Component rail: null
    // The widest the header content and the body grow: screens pass 640, 720 or 1760.
    property real maxWidth: 720
    // Grow by whole columns of cards on expanded windows.
    property bool fitCards: false
    // A page may refuse to be closed by Back; it then stays.
    property bool closeAllowed: true

    // The window the breakpoint is read from.
    property real windowWidth: Window.width
    property real windowHeight: Window.height

    readonly property int breakpoint: Breakpoint.fromSize(windowWidth, windowHeight)
    readonly property bool railShown: rail !== null && breakpoint === Breakpoint.Expanded
    readonly property real cap: fitCards && breakpoint === Breakpoint.Expanded
                                ? CardColumns.capFor(windowWidth) : maxWidth
    readonly property bool twoRows: breakpoint === Breakpoint.Compact && actions.length > 0

    // The stack of pages this screen stands in, if any.
    property var navigator: {
        for (let p = scaffold.parent; p; p = p.parent)
            if (p instanceof StackView) return p
        return null
    }
    readonly property bool canGoBack: navigator !== null && navigator.depth > 1
    readonly property bool backShown: !railShown && canGoBack

    function goBack() {
        if (closeAllowed && canGoBack) navigator.pop()
    }

    color: TavriloTheme.tokens.background

    Loader {
        id: railLoader
        objectName: "screen-scaffold-rail"
        active: scaffold.railShown
        visible: active
        sourceComponent: scaffold.rail
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
    }

    Item {
        id: page
        anchors.left: railLoader.active ? railLoader.right : parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Rectangle {
            id: header
            objectName: "screen-scaffold-header"
            anchors.left: parent.left
            anchors.right: parent.right
            height: Math.max(72, headerContent.implicitHeight)
            color: TavriloTheme.tokens.surface

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: TavriloTheme.tokens.line
            }

            Item {
                id: headerContent
                readonly property real inset: scaffold.twoRows ? 16 : 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, scaffold.cap)
                height: parent.height - 1
                implicitHeight: scaffold.twoRows ? 12 + titleRow.height + 12 + actionsRow.implicitHeight + 12
                                                 : 72

                Item {
                    id: titleRow
                    x: headerContent.inset
                    y: scaffold.twoRows ? 12 : 0
                    width: headerContent.width - 2 * headerContent.inset
                           - (scaffold.twoRows ? 0 : actionsRow.implicitWidth + (scaffold.actions.length > 0 ? 12 : 0))
                    height: scaffold.twoRows ? Math.max(44, title.implicitHeight) : 72

                    SquareAction {
                        id: back
                        objectName: "screen-scaffold-back"
                        visible: scaffold.backShown
                        anchors.verticalCenter: parent.verticalCenter
                        icon.name: "arrow_back"
                        tooltip: "Back"
                        size: 44
                        tapAction: scaffold.goBack
                    }

                    PlainText {
                        id: title
                        objectName: "screen-scaffold-title"
                        anchors.verticalCenter: parent.verticalCenter
                        x: back.visible ? back.width + 16 : 0
                        width: parent.width - x
                        style: TavriloTheme.titleLarge
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        text: scaffold.title
                    }
                }

                WrapRow {
                    id: actionsRow
                    objectName: "screen-scaffold-actions"
                    x: scaffold.twoRows ? headerContent.inset : titleRow.x + titleRow.width + 12
                    y: scaffold.twoRows ? titleRow.y + titleRow.height + 12 : (72 - implicitHeight) / 2
                    width: implicitWidth
                    height: implicitHeight
                    spacing: 12
                    lineSpacing: 8
                    maxWidth: scaffold.twoRows ? headerContent.width - 2 * headerContent.inset : -1
                    data: scaffold.actions
                }
            }
        }

        Item {
            id: bodyHolder
            objectName: "screen-scaffold-body"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, scaffold.cap)
        }
    }
}
