import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// One campaign offer: its icon, name and value. The applied one is drawn in the success colours
// with a check mark; a chip that cannot be tapped is drawn at half opacity.
AbstractButton {
    id: chip

    property string name
    property string value
    property bool applied: false
    property var tapAction: null

    readonly property bool tappable: tapAction !== null

    implicitHeight: Math.max(48, content.implicitHeight + 16)
    implicitWidth: content.implicitWidth + 28
    enabled: tappable
    opacity: tappable ? 1 : 0.5
    checked: applied
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: name
    onClicked: if (chip.tapAction) chip.tapAction()

    background: Rectangle {
        radius: 12
        color: chip.applied ? TavriloTheme.tokens.successSoft : TavriloTheme.tokens.surface
        border.width: chip.visualFocus ? 2 : 1
        border.color: chip.visualFocus ? TavriloTheme.tokens.primary
                                       : (chip.applied ? TavriloTheme.tokens.success : TavriloTheme.tokens.line)
    }
    contentItem: Item {
        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: 14
            spacing: 10

            FilledCheck {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.applied
                size: 20
            }
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: !chip.applied
                name: "sell"
                size: 20
                color: TavriloTheme.tokens.inkMuted
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                PlainText {
                    objectName: "pay.offer-name"
                    style: TavriloTheme.labelLarge
                    weight: Font.DemiBold
                    color: chip.applied ? TavriloTheme.tokens.success : TavriloTheme.tokens.ink
                    text: chip.name
                }
                PlainText {
                    objectName: "pay.offer-value"
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: chip.value
                }
            }
        }
    }
}
