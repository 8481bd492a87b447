import QtQuick
import QtQuick.Layouts
import Tavrilo

// The strip at the foot of the expanded till, under the browser and the cart: online or offline, which till and who, the
// drawer, what waits to go up, and the shortcut keys. The key hints only remind of keys that work
// anyway, so they give way first when the cells cannot be read whole beside them (a 1366 window
// with a name, a float and a waiting sale); past that, cells give up width before anything else.
Rectangle {
    id: strip
    objectName: "status-strip"

    // The frame state; its own on the current registry when none is given.
    property TillFrameController frame: TillFrameController {}
    // The till screen: goTo.
    property var navigation: null

    implicitHeight: 40
    color: TavriloTheme.tokens.surface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: TavriloTheme.tokens.line
    }

    // The width the row needs to show every cell whole, each but the first after a rule.
    readonly property real cellsWidth: online.implicitWidth
                                       + [identity, drawer, waiting].reduce(
                                           (sum, cell) => sum + (cell.visible ? cell.whole + 1 + 2 * row.spacing : 0), 0)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        Row {
            id: online
            objectName: "status-online"
            spacing: 7
            readonly property color tone: strip.frame.offline ? TavriloTheme.tokens.warning : TavriloTheme.tokens.success

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: parent.tone
            }
            PlainText {
                objectName: "status-online-text"
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.figuresStyle
                size: 11
                weight: Font.Bold
                color: parent.tone
                text: strip.frame.offline ? "OFFLINE" : "ONLINE"
            }
        }

        StatusRule { visible: identity.visible }
        StatusCell {
            id: identity
            objectName: "status-identity"
            visible: text !== ""
            text: strip.frame.identity
        }

        StatusRule { visible: drawer.visible }
        StatusCell {
            id: drawer
            objectName: "status-drawer"
            visible: strip.frame.drawersKept
            text: strip.frame.drawerText
            tone: strip.frame.drawerOpen ? null : TavriloTheme.tokens.warning
            tapAction: () => strip.frame.openDrawerSheet(strip)
        }

        StatusRule { visible: waiting.visible }
        StatusCell {
            id: waiting
            objectName: "status-waiting"
            visible: text !== ""
            text: strip.frame.waitingText
            tone: strip.frame.needsAttention > 0 ? TavriloTheme.tokens.danger : TavriloTheme.tokens.warning
            tapAction: strip.navigation ? () => strip.navigation.goTo("held") : null
        }

        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }

        Row {
            id: keys
            objectName: "status-keys"
            visible: strip.cellsWidth + 2 * row.spacing + 8 + implicitWidth <= row.width
            Layout.minimumWidth: implicitWidth
            spacing: 14
            KeyHint { key: "F2"; word: "PAY" }
            KeyHint { key: "F3"; word: "SEARCH" }
            KeyHint { key: "F6"; word: "HOLD" }
            KeyHint { objectName: "status-key-drawer"; visible: strip.frame.drawersKept; key: "F7"; word: "DRAWER" }
        }
    }

    component StatusRule: Rectangle {
        implicitWidth: 1
        implicitHeight: 16
        color: TavriloTheme.tokens.line
    }

    // One line of small monospaced capitals; the first to give up width in the row.
    component StatusCell: Item {
        id: cell
        property string text
        property var tone: null
        property var tapAction: null

        // Layouts place on whole pixels: a fraction short would elide the last letter.
        readonly property real whole: Math.ceil(label.implicitWidth)

        Layout.fillWidth: true
        Layout.maximumWidth: whole
        Layout.preferredWidth: whole
        Layout.minimumWidth: 0
        implicitHeight: label.implicitHeight

        PlainText {
            id: label
            objectName: cell.objectName + "-text"
            width: cell.width
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.figuresStyle
            size: 11
            weight: Font.DemiBold
            color: cell.tone ? cell.tone : TavriloTheme.tokens.inkMuted
            maximumLineCount: 1
            elide: Text.ElideRight
            text: cell.text
        }
        MouseArea {
            objectName: cell.objectName + "-tap"
            anchors.fill: parent
            anchors.margins: -4
            enabled: cell.tapAction !== null
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: cell.tapAction()
        }
    }

    component KeyHint: Row {
        property string key
        property string word
        spacing: 6
        KeyChip {
            anchors.verticalCenter: parent.verticalCenter
            key: parent.key
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.figuresStyle
            size: 11
            weight: Font.DemiBold
            color: TavriloTheme.tokens.inkMuted
            text: parent.word
        }
    }
}
