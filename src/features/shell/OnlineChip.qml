import QtQuick
import Tavrilo

// Whether the till reaches the service: a pill on the sunken surface with a dot and "ONLINE" in
// green, or "OFFLINE" in amber.
Rectangle {
    id: chip

    property bool offline: false
    readonly property color tone: offline ? TavriloTheme.tokens.warning : TavriloTheme.tokens.success

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 44
    radius: 22
    color: TavriloTheme.tokens.surfaceAlt

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: chip.tone
        }
        PlainText {
            objectName: "online-chip-text"
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.figuresStyle
            size: 12
            weight: Font.Bold
            color: chip.tone
            text: chip.offline ? "OFFLINE" : "ONLINE"
        }
    }
}
