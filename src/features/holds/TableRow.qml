import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The table of a dine-in order: editable, with "Enter" or "Change", only for a new order; a new
// order without a table is prompted by the border. The field shows the cart's table number
// whenever it changes elsewhere (a recalled order, a cleared cart); while the cashier types, the
// cart follows the field.
Rectangle {
    id: row
    objectName: "table-row"

    property string tableNumber
    property bool editable: true
    property bool missing: false
    property var editAction: null

    function takeFocus() {
        if (editable) field.forceActiveFocus()
    }

    onTableNumberChanged: if (field.text !== tableNumber) field.text = tableNumber

    implicitHeight: 48
    radius: 12
    color: TavriloTheme.tokens.surface
    border.width: field.activeFocus ? 2 : 1
    border.color: field.activeFocus ? TavriloTheme.tokens.primary
                : (row.editable && row.missing ? Qt.rgba(TavriloTheme.tokens.primary.r, TavriloTheme.tokens.primary.g,
                                                         TavriloTheme.tokens.primary.b, 0.5)
                                               : TavriloTheme.tokens.line)

    TapHandler {
        onTapped: row.takeFocus()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 6
        spacing: 10

        Glyph {
            name: "table_restaurant"
            size: 20
            color: TavriloTheme.tokens.inkMuted
        }
        PlainText {
            style: TavriloTheme.labelLarge
            color: TavriloTheme.tokens.inkMuted
            text: "Table"
        }
        BareInput {
            id: field
            objectName: "table-field"
            Layout.fillWidth: true
            hint: "Which table?"
            readOnly: !row.editable
            font.family: TavriloTheme.figuresStyle.font.family
            font.pixelSize: 17
            font.weight: Font.Bold
            inputMethodHints: Qt.ImhNoPredictiveText
            text: row.tableNumber
            onTextEdited: if (row.editAction) row.editAction(text)
        }
        TextAction {
            objectName: "table-button"
            visible: row.editable
            text: row.tableNumber.trim() === "" ? "Enter" : "Change"
            onClicked: row.takeFocus()
        }
    }
}
