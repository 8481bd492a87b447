import QtQuick
import QtQuick.Layouts
import Tavrilo

// One lane of a `LaneBoard`: its title and count, a rule, then its cards one under the other, or
// its hint in a dashed box when it has none. The cards are the lane's content.
Item {
    id: lane

    property string title
    property string hint
    default property alias cards: cardColumn.data
    // Repeaters stand among the cards without being one.
    readonly property int count: {
        let n = 0
        for (let i = 0; i < cardColumn.children.length; ++i)
            if (!(cardColumn.children[i] instanceof Repeater)) ++n
        return n
    }

    implicitWidth: 280
    // Lanes of a board share its width equally and stand at its top.
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Layout.alignment: Qt.AlignTop
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: lane.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            PlainText {
                objectName: "lane-title"
                Layout.fillWidth: true
                style: TavriloTheme.titleSmall
                elide: Text.ElideRight
                text: lane.title
            }
            PlainText {
                objectName: "lane-count"
                style: TavriloTheme.figuresStyle
                size: 14
                weight: Font.Bold
                color: TavriloTheme.tokens.inkFaint
                text: lane.count
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: 1
            color: TavriloTheme.tokens.line
        }

        Column {
            id: cardColumn
            objectName: "lane-cards"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: lane.count > 0
            spacing: 12
            bottomPadding: 12
        }

        DashedOutline {
            objectName: "lane-hint"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: lane.count === 0
            implicitHeight: hintText.implicitHeight + 48

            PlainText {
                id: hintText
                x: 12
                y: 24
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                text: lane.hint
            }
        }
    }
}
