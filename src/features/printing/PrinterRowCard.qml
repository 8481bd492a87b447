import QtQuick
import QtQuick.Layouts
import Tavrilo

// One printer of the till: its role's icon, name and "Default" tag, its facts, its live state,
// and "Test print", edit and remove. It keeps no state: everything comes from the row.
ListCard {
    id: row

    property string printerId
    property string name
    property string icon
    property bool isDefault: false
    property var meta: []
    property string statusText
    // "muted", "success" or "danger".
    property string statusTone
    property bool testing: false
    property var testAction: null
    property var editAction: null
    property var removeAction: null

    readonly property color statusColor: statusTone === "success" ? TavriloTheme.tokens.success
                                       : statusTone === "danger" ? TavriloTheme.tokens.danger
                                       : TavriloTheme.tokens.inkMuted

    inset: 16

    RowLayout {
        width: parent.width
        spacing: 14

        RowTile {
            Layout.alignment: Qt.AlignTop
            icon: row.icon
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                PlainText {
                    objectName: "printer-name-" + row.printerId
                    Layout.fillWidth: true
                    // A pixel over: a text laid out exactly as wide as it measures may still be cut.
                    Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                    style: TavriloTheme.titleSmall
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: row.name
                }
                StatusTag {
                    objectName: "printer-default-" + row.printerId
                    visible: row.isDefault
                    label: "Default"
                    tone: TavriloTheme.tokens.primary
                }
            }
            MetaLine {
                objectName: "printer-meta-" + row.printerId
                Layout.fillWidth: true
                parts: row.meta
            }
        }
    }

    Item {
        width: parent.width
        height: 12
    }

    RowLayout {
        width: parent.width
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            width: 8
            height: 8
            radius: 4
            color: row.statusColor
        }
        PlainText {
            objectName: "printer-status-" + row.printerId
            Layout.fillWidth: true
            style: TavriloTheme.bodySmall
            weight: Font.Medium
            color: row.statusColor
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            text: row.statusText
        }
        PaperAction {
            objectName: "printer-test-" + row.printerId
            glyph: "print"
            text: row.testing ? "Printing…" : "Test print"
            pressAction: row.testing || !row.testAction ? null : row.testAction
        }
        SquareAction {
            objectName: "printer-edit-" + row.printerId
            icon.name: "edit"
            tooltip: "Edit"
            size: 44
            tapAction: row.editAction
        }
        SquareAction {
            objectName: "printer-remove-" + row.printerId
            icon.name: "delete"
            tooltip: "Remove"
            size: 44
            color: TavriloTheme.tokens.danger
            tapAction: row.removeAction
        }
    }
}
