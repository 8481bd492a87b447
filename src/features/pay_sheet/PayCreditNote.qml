import QtQuick
import QtQuick.Layouts
import Tavrilo

// The on-account customer's position: what they owe, their limit and what is still available; in
// the danger colours, with the manager's way through, when this sale takes them past the limit.
Rectangle {
    id: credit

    property var note: ({ shown: false })

    readonly property bool exceeds: note.exceeds ?? false
    readonly property color danger: TavriloTheme.tokens.danger

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: exceeds ? Qt.rgba(danger.r, danger.g, danger.b, 0.08) : TavriloTheme.tokens.surface
    border.width: 1
    border.color: exceeds ? danger : TavriloTheme.tokens.line

    Column {
        id: column
        x: 16
        y: 14
        width: credit.width - 32
        spacing: 8

        Repeater {
            model: credit.note.lines ?? []

            RowLayout {
                required property var modelData
                required property int index
                objectName: "pay.credit-line." + index
                width: column.width
                spacing: 12

                PlainText {
                    objectName: "pay.credit-label"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBaseline
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    elide: Text.ElideRight
                    text: modelData.label
                }
                PlainText {
                    objectName: "pay.credit-amount"
                    Layout.alignment: Qt.AlignBaseline
                    style: TavriloTheme.figuresStyle
                    size: 15
                    weight: Font.DemiBold
                    color: TavriloTheme.tokens.ink
                    text: modelData.amount
                }
            }
        }
        PlainText {
            objectName: "pay.credit-over"
            width: column.width
            visible: credit.exceeds
            wrapMode: Text.Wrap
            style: TavriloTheme.bodySmall
            weight: Font.DemiBold
            color: credit.danger
            text: "This sale takes them past their limit. A manager can let it through when you take the money."
        }
    }
}
