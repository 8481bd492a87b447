import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The sale's details in one tappable bar, at least 48 high: what has been set (staff meal, channel,
// area, customer) with a ticked form, or the placeholder with a person. `detailsText` is the
// controller's; `openAction` opens the sale-details sheet.
AbstractButton {
    id: bar

    property string detailsText
    property var openAction: null

    readonly property bool isSet: detailsText !== ""

    implicitHeight: Math.max(48, row.implicitHeight + 16)
    implicitWidth: 320
    enabled: openAction !== null
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: isSet ? detailsText : "Customer, staff meal, channel…"

    onClicked: if (openAction) openAction()

    background: Rectangle {
        radius: 11
        color: bar.isSet ? TavriloTheme.tokens.infoSoft : TavriloTheme.tokens.muted
        border.width: bar.visualFocus ? 2 : 1
        border.color: bar.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.ink
            opacity: bar.pressed ? 0.08 : (bar.hovered ? 0.03 : 0)
        }
    }

    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 10

            Glyph {
                name: bar.isSet ? "assignment_turned_in" : "person"
                size: 20
                color: bar.isSet ? TavriloTheme.tokens.info : TavriloTheme.tokens.inkMuted
            }
            PlainText {
                objectName: "sale-details-text"
                Layout.fillWidth: true
                style: TavriloTheme.bodyMedium
                weight: bar.isSet ? Font.DemiBold : Font.Normal
                color: bar.isSet ? TavriloTheme.tokens.info : TavriloTheme.tokens.inkMuted
                maximumLineCount: 1
                elide: Text.ElideRight
                text: bar.isSet ? bar.detailsText : "Customer, staff meal, channel…"
            }
            Glyph {
                name: "chevron_right"
                size: 20
                color: TavriloTheme.tokens.inkFaint
            }
        }
    }
}
