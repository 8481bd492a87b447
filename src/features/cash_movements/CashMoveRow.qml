import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// One cash movement on the cash screen: its arrow, "Cash in · <reason>" with the waiting clock and
// the EDITED mark, the number and details under it, a refused sending in the danger colour, the
// signed amount on the right and, when it may be changed, the pencil. A refused one offers
// "Send again" and, to a manager, "Drop".
Rectangle {
    id: card

    // A row of the controller: title, cashIn, waiting, edited, detail, error, amount, mayChange,
    // refused, mayDrop.
    property var row: ({})
    property var changeAction: null
    property var sendAgainAction: null
    property var dropAction: null

    implicitHeight: layout.implicitHeight + 28
    radius: 12
    color: TavriloTheme.tokens.surface
    border.width: 1
    border.color: TavriloTheme.tokens.line

    RowLayout {
        id: layout
        x: 16
        y: 14
        width: card.width - 32
        spacing: 12

        Glyph {
            Layout.alignment: Qt.AlignTop
            name: card.row.cashIn ? "south_west" : "north_east"
            size: 22
            color: card.row.cashIn ? TavriloTheme.tokens.success : TavriloTheme.tokens.danger
        }

        Column {
            Layout.fillWidth: true
            spacing: 4

            Row {
                width: parent.width
                spacing: 8

                PlainText {
                    objectName: card.objectName + "-title"
                    width: Math.min(implicitWidth, parent.width - (waiting.visible ? 26 : 0)
                                    - (edited.visible ? edited.implicitWidth + 8 : 0))
                    style: TavriloTheme.titleSmall
                    elide: Text.ElideRight
                    text: card.row.title || ""
                }
                Glyph {
                    id: waiting
                    objectName: card.objectName + "-waiting"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.row.waiting === true
                    name: "clock"
                    size: 16
                    color: TavriloTheme.tokens.warning

                    HoverHandler { id: waitingHover }
                    ToolTip.visible: waitingHover.hovered
                    ToolTip.text: "Waiting to go up"
                }
                PlainText {
                    id: edited
                    objectName: card.objectName + "-edited"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.row.edited === true
                    style: TavriloTheme.eyebrowStyle
                    color: TavriloTheme.tokens.inkMuted
                    text: "EDITED"
                }
            }
            PlainText {
                objectName: card.objectName + "-detail"
                width: parent.width
                visible: text !== ""
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                text: card.row.detail || ""
            }
            PlainText {
                objectName: card.objectName + "-error"
                width: parent.width
                visible: text !== ""
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.danger
                text: card.row.error || ""
            }
            RefusedRecordActions {
                names: card.objectName
                visible: card.row.refused === true
                mayDrop: card.row.mayDrop === true
                dropTitle: "Drop this " + (card.row.cashIn ? "cash in" : "cash out") + "?"
                dropBody: "It never reached Tavrilo and will not be sent. The drawer is no longer expected to hold it."
                onSendAgain: if (card.sendAgainAction) card.sendAgainAction()
                onDrop: if (card.dropAction) card.dropAction()
            }
        }

        PlainText {
            objectName: card.objectName + "-amount"
            Layout.alignment: Qt.AlignTop
            style: TavriloTheme.figuresStyle
            size: 16
            weight: Font.Bold
            text: card.row.amount || ""
        }

        AbstractButton {
            id: change
            objectName: card.objectName + "-change"
            Layout.alignment: Qt.AlignTop
            visible: card.row.mayChange === true
            implicitWidth: 40
            implicitHeight: 40
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            ToolTip.visible: hovered
            ToolTip.text: "Change"
            onClicked: if (card.changeAction) card.changeAction()

            background: Rectangle {
                radius: 10
                color: change.pressed || change.hovered ? TavriloTheme.tokens.muted : "transparent"
            }
            contentItem: Item {
                Glyph {
                    anchors.centerIn: parent
                    name: "edit"
                    size: 18
                    color: TavriloTheme.tokens.inkMuted
                }
            }
        }
    }
}
