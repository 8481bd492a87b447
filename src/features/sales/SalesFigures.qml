import QtQuick
import QtQuick.Layouts
import Tavrilo

// The drawer's figures: its cells in one row on a wide panel, two to a row otherwise, each with its
// label, amount, small lines and a bar in its tone; under them, when the figures are a copy, the
// time the service last gave them.
Column {
    id: panel

    // [{label, hasAmount, amount, tone, lines}]
    property var cells: []
    property string symbol: "Rs"
    property string copyNote

    function toneColor(tone) {
        const t = TavriloTheme.tokens
        switch (tone) {
        case "primary": return t.primary
        case "success": return t.success
        case "warning": return t.warning
        default: return t.info
        }
    }

    spacing: 12

    GridLayout {
        id: grid
        objectName: "sales-figures-grid"
        width: panel.width
        columns: panel.width >= 900 ? Math.max(1, panel.cells.length) : 2
        columnSpacing: 12
        rowSpacing: 12

        Repeater {
            model: panel.cells
            Rectangle {
                id: cell
                required property var modelData
                objectName: "sales-figure"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                implicitHeight: cellColumn.implicitHeight + 32
                radius: 12
                color: TavriloTheme.tokens.surface
                border.width: 1
                border.color: TavriloTheme.tokens.line
                clip: true

                Column {
                    id: cellColumn
                    x: 16
                    y: 14
                    width: parent.width - 32
                    spacing: 4
                    PlainText {
                        objectName: "sales-figure-label"
                        width: parent.width
                        style: TavriloTheme.eyebrowStyle
                        size: 11
                        color: TavriloTheme.tokens.inkMuted
                        elide: Text.ElideRight
                        text: cell.modelData.label.toUpperCase()
                    }
                    MoneyText {
                        objectName: "sales-figure-amount"
                        visible: cell.modelData.hasAmount
                        width: parent.width
                        amount: cell.modelData.amount
                        symbol: panel.symbol
                        size: 22
                        weight: Font.Bold
                        smallDecimals: true
                    }
                    Repeater {
                        model: cell.modelData.lines
                        PlainText {
                            required property string modelData
                            objectName: "sales-figure-line"
                            width: cellColumn.width
                            style: TavriloTheme.bodySmall
                            color: TavriloTheme.tokens.inkMuted
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            text: modelData
                        }
                    }
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 3
                    color: panel.toneColor(cell.modelData.tone)
                }
            }
        }
        // An odd count keeps the last row's empty place.
        Item {
            visible: grid.columns === 2 && panel.cells.length % 2 === 1
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }
    }

    PlainText {
        objectName: "sales-figures-copy"
        visible: panel.copyNote !== ""
        width: panel.width
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        wrapMode: Text.Wrap
        text: panel.copyNote
    }
}
