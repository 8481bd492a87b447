import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// One supplier on the "Suppliers" screen: its name and terms, and what it is owed (or paid ahead)
// on the right. The whole row is the button that opens the pay sheet.
AbstractButton {
    id: card

    // A row of the controller: name, terms, amount, standing.
    property var row: ({})

    implicitHeight: layout.implicitHeight + 28
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: 12
        color: card.pressed || card.hovered ? TavriloTheme.tokens.muted : TavriloTheme.tokens.surface
        border.width: card.visualFocus ? 2 : 1
        border.color: card.visualFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line
    }
    contentItem: Item {
        RowLayout {
            id: layout
            x: 16
            y: 14
            width: card.width - 32
            spacing: 12

            Column {
                Layout.fillWidth: true
                spacing: 4

                PlainText {
                    objectName: card.objectName + "-name"
                    width: parent.width
                    style: TavriloTheme.titleSmall
                    elide: Text.ElideRight
                    text: card.row.name || ""
                }
                PlainText {
                    objectName: card.objectName + "-terms"
                    width: parent.width
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: card.row.terms || ""
                }
            }
            Column {
                Layout.alignment: Qt.AlignTop
                spacing: 4

                PlainText {
                    objectName: card.objectName + "-amount"
                    anchors.right: parent.right
                    style: TavriloTheme.figuresStyle
                    size: 16
                    weight: Font.Bold
                    text: card.row.amount || ""
                }
                PlainText {
                    objectName: card.objectName + "-standing"
                    anchors.right: parent.right
                    style: TavriloTheme.bodySmall
                    color: TavriloTheme.tokens.inkMuted
                    text: card.row.standing || ""
                }
            }
        }
    }
}
