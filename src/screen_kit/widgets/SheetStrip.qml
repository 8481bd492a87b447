import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A tinted strip at the top of a sheet that tells what the order already carries (a discount, a
// write-off) with a "Remove" button at its end. `danger` tints it red, else amber.
Rectangle {
    id: strip

    property string text
    property bool danger: false
    property var removeAction: null

    readonly property color ink: danger ? TavriloTheme.tokens.danger : TavriloTheme.tokens.warning

    implicitWidth: 320
    implicitHeight: Math.max(label.implicitHeight + 24, 56)
    radius: 11
    color: danger ? TavriloTheme.tokens.dangerSoft : TavriloTheme.tokens.warningSoft
    border.width: 1
    border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.24)

    PlainText {
        id: label
        objectName: strip.objectName + "-text"
        x: 16
        width: remove.x - x - 12
        anchors.verticalCenter: parent.verticalCenter
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        weight: Font.DemiBold
        color: strip.ink
        text: strip.text
    }

    AbstractButton {
        id: remove
        objectName: strip.objectName + "-remove"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 40
        implicitWidth: removeText.implicitWidth + 24
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        text: "Remove"
        onClicked: if (strip.removeAction) strip.removeAction()

        background: Rectangle {
            radius: 8
            color: remove.pressed || remove.hovered ? Qt.rgba(strip.ink.r, strip.ink.g, strip.ink.b, 0.12)
                                                    : "transparent"
            border.width: remove.visualFocus ? 2 : 0
            border.color: strip.ink
        }
        contentItem: PlainText {
            id: removeText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            style: TavriloTheme.labelLarge
            weight: Font.Bold
            color: strip.ink
            text: remove.text
        }
    }
}
