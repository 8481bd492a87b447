import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The campaign's free item: the question while the customer must choose, else what is given, and
// the button that opens the choice.
RowLayout {
    id: free

    property PaySheetController controller: null

    readonly property bool asking: controller ? controller.offers.freeItemNeedsChoice : false

    spacing: 12

    Column {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 2

        PlainText {
            objectName: "pay.free-title"
            width: parent.width
            wrapMode: Text.Wrap
            style: TavriloTheme.titleSmall
            color: free.asking ? TavriloTheme.tokens.warning : TavriloTheme.tokens.ink
            text: free.asking ? "Ask the customer: which free item?" : "Free item"
        }
        PlainText {
            objectName: "pay.free-line"
            width: parent.width
            visible: !free.asking
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: free.controller ? free.controller.offers.freeItemLine : ""
        }
    }
    PayAmountButton {
        id: choose
        objectName: "free-choose"
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: chooseRow.implicitWidth + 28
        text: free.asking ? "Choose" : "Change"
        onClicked: free.controller.offers.chooseFreeItem()

        contentItem: Item {
            Row {
                id: chooseRow
                anchors.centerIn: parent
                spacing: 8

                Glyph {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "redeem"
                    size: 18
                    color: TavriloTheme.tokens.ink
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    style: TavriloTheme.labelLarge
                    weight: Font.DemiBold
                    text: choose.text
                }
            }
        }
    }
}
