import QtQuick

// The fill of a side pane at the left of the raised surface: rounded at the surface's left
// corners, square where it meets the form. A pane shown on its own rounds every corner.
Item {
    property color color
    property real radius: 20
    property bool alone: false

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: parent.color
    }
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.radius
        visible: !parent.alone
        color: parent.color
    }
}
