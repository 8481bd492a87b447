import QtQuick
import QtQuick.Layouts
import Tavrilo

// One card of the open-orders board: the table or order it stands for, its goods or total, its
// small facts and tags, and the actions it offers. A table on two bills has a danger outline. It
// shows what the controller worked out; the actions go back through the callbacks.
ListCard {
    id: entry

    property string heading
    property string amountLabel
    property real amount: 0
    property var meta: []
    property var tags: []
    property bool doubled: false
    property bool canRecall: false
    property bool canBill: false
    property bool canReprintKitchen: false
    property bool canDecline: false
    property string symbol: "Rs"
    property var recallAction: null
    property var billAction: null
    property var kitchenAction: null
    property var declineAction: null

    function toneColor(tone) {
        const t = TavriloTheme.tokens
        switch (tone) {
        case "success": return t.success
        case "warning": return t.warning
        case "danger": return t.danger
        default: return t.info
        }
    }

    objectName: "table-card"
    implicitWidth: 320
    borderColor: doubled ? TavriloTheme.tokens.danger : null

    RowLayout {
        width: parent.width
        spacing: 12
        PlainText {
            objectName: "table-card-heading"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            style: TavriloTheme.figuresStyle
            size: 16
            weight: Font.Bold
            maximumLineCount: 1
            elide: Text.ElideRight
            text: entry.heading
        }
        Column {
            Layout.alignment: Qt.AlignTop
            spacing: 2
            PlainText {
                objectName: "table-card-amount-label"
                anchors.right: parent.right
                style: TavriloTheme.eyebrowStyle
                size: 10
                color: TavriloTheme.tokens.inkFaint
                text: entry.amountLabel
            }
            MoneyText {
                objectName: "table-card-amount"
                anchors.right: parent.right
                amount: entry.amount
                symbol: entry.symbol
                size: 16
                weight: Font.Bold
                smallDecimals: true
            }
        }
    }
    MetaLine {
        objectName: "table-card-meta"
        width: parent.width
        parts: entry.meta
    }
    Item { width: 1; height: entry.tags.length > 0 ? 10 : 0 }
    Flow {
        objectName: "table-card-tags"
        width: parent.width
        visible: entry.tags.length > 0
        spacing: 6
        Repeater {
            model: entry.tags
            StatusTag {
                required property var modelData
                objectName: "table-card-tag"
                label: modelData.label
                tone: entry.toneColor(modelData.tone)
                solid: modelData.tone === "danger"
            }
        }
    }
    Item { width: 1; height: 12 }
    RowLayout {
        width: parent.width
        spacing: 8
        DialogButton {
            objectName: "table-card-recall"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            visible: entry.canRecall
            text: "Recall"
            onClicked: if (entry.recallAction) entry.recallAction()
        }
        // An order this till cannot take keeps the actions where they stand.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            visible: !entry.canRecall
        }
        SquareAction {
            objectName: "table-card-bill"
            visible: entry.canBill
            size: 48
            outlined: true
            icon.name: "receipt"
            tooltip: "Print bill (pre-payment)"
            tapAction: () => { if (entry.billAction) entry.billAction() }
        }
        SquareAction {
            objectName: "table-card-kitchen"
            visible: entry.canReprintKitchen
            size: 48
            outlined: true
            icon.name: "kitchen"
            tooltip: "Reprint kitchen slip"
            tapAction: () => { if (entry.kitchenAction) entry.kitchenAction() }
        }
        SquareAction {
            objectName: "table-card-decline"
            visible: entry.canDecline
            size: 48
            outlined: true
            icon.name: "delete"
            color: TavriloTheme.tokens.danger
            tooltip: "Decline"
            tapAction: () => { if (entry.declineAction) entry.declineAction() }
        }
    }
}
