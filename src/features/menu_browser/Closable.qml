import QtQuick
import Tavrilo

// Wraps a product tile or row with the reason it is not sold now. Without a reason the content is
// shown as it is; with one it is dimmed, takes no taps, and the reason lies along its bottom edge.
Item {
    id: closable

    property string reason
    default property alias content: holder.data

    readonly property bool closed: reason !== ""
    // How much of the content's foot the reason covers: a tile or row keeps its price and words
    // above it.
    readonly property real reasonHeight: closed ? band.height : 0

    Accessible.name: reason
    Accessible.ignored: !closed

    Item {
        id: holder
        anchors.fill: parent
        opacity: closable.closed ? 0.45 : 1
        enabled: !closable.closed
    }

    Rectangle {
        id: band
        objectName: "closed-reason"
        visible: closable.closed
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: label.implicitHeight + 8
        radius: 6
        color: TavriloTheme.tokens.muted

        PlainText {
            id: label
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            verticalAlignment: Text.AlignVCenter
            style: TavriloTheme.labelMedium
            color: TavriloTheme.tokens.inkMuted
            elide: Text.ElideRight
            maximumLineCount: 1
            text: closable.reason
        }
    }
}
