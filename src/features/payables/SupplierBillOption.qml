import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// One choice of what a supplier payment is against: the account or an open bill, with its caption
// under it (in the danger colour for a bill past due). At least 48 high, the width of its column.
AbstractButton {
    id: option

    property string caption
    property bool selected: false
    property bool pastDue: false

    implicitHeight: Math.max(48, layout.implicitHeight + 16)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    checked: selected
    Accessible.checked: selected

    background: Rectangle {
        radius: 10
        color: option.selected ? TavriloTheme.tokens.muted : "transparent"
        border.width: option.selected || option.visualFocus ? 2 : 1
        border.color: option.selected || option.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
    }
    contentItem: Item {
        RowLayout {
            id: layout
            x: 12
            width: option.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Rectangle {
                implicitWidth: 18
                implicitHeight: 18
                radius: 9
                color: "transparent"
                border.width: 2
                border.color: option.selected ? TavriloTheme.tokens.primary : TavriloTheme.tokens.inkMuted

                Rectangle {
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    visible: option.selected
                    color: TavriloTheme.tokens.primary
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 2

                PlainText {
                    width: parent.width
                    style: TavriloTheme.bodyMedium
                    weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    text: option.text
                }
                PlainText {
                    objectName: option.objectName + "-caption"
                    width: parent.width
                    visible: text !== ""
                    style: TavriloTheme.bodySmall
                    color: option.pastDue ? TavriloTheme.tokens.danger : TavriloTheme.tokens.inkMuted
                    wrapMode: Text.Wrap
                    text: option.caption
                }
            }
        }
    }
}
