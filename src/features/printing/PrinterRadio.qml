import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// One radio choice of the printer form: a round mark, a title and an optional line below it.
AbstractButton {
    id: radio

    property string title
    property string subtitle
    property bool chosen: false
    property var pickAction: null

    implicitWidth: 320
    implicitHeight: Math.max(52, texts.implicitHeight + 20)
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    checked: chosen
    text: title
    onClicked: if (pickAction) pickAction()

    background: Rectangle {
        radius: 10
        color: TavriloTheme.tokens.ink
        opacity: radio.pressed ? 0.08 : (radio.hovered || radio.visualFocus ? 0.03 : 0)
    }
    contentItem: Item {
        Rectangle {
            id: mark
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: radio.chosen ? TavriloTheme.tokens.primary : TavriloTheme.tokens.inkMuted

            Rectangle {
                anchors.centerIn: parent
                visible: radio.chosen
                width: 10
                height: 10
                radius: 5
                color: TavriloTheme.tokens.primary
            }
        }
        Column {
            id: texts
            x: mark.x + mark.width + 14
            width: parent.width - x - 8
            anchors.verticalCenter: parent.verticalCenter

            PlainText {
                width: texts.width
                style: TavriloTheme.bodyMedium
                weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
                text: radio.title
            }
            PlainText {
                width: texts.width
                visible: radio.subtitle !== ""
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                maximumLineCount: 1
                elide: Text.ElideRight
                text: radio.subtitle
            }
        }
    }
}
