import QtQuick
import Tavrilo

// Where the goods of an on-account sale go: handed over now, or on the van. The choice travels
// with the sale; it asks for no new quote.
Column {
    id: dispatch

    property PaySheetController controller: null

    readonly property bool van: controller ? controller.notes.dispatch : false

    spacing: 10

    PlainText {
        width: dispatch.width
        style: TavriloTheme.titleSmall
        text: "Where do the goods go?"
    }
    Row {
        width: dispatch.width
        spacing: 10

        PayChoiceOption {
            objectName: "dispatch-now"
            width: (dispatch.width - 10) / 2
            glyph: "shopping_bag"
            text: "Hand over now"
            chosen: !dispatch.van
            onClicked: dispatch.controller.notes.setDispatch(false)
        }
        PayChoiceOption {
            objectName: "dispatch-van"
            width: (dispatch.width - 10) / 2
            glyph: "local_shipping"
            text: "Send with the van"
            chosen: dispatch.van
            onClicked: dispatch.controller.notes.setDispatch(true)
        }
    }
    PlainText {
        objectName: "dispatch-line"
        width: dispatch.width
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        text: dispatch.van ? "It goes on the dispatch board, and the shelf is charged when it actually leaves."
                           : "The shopkeeper is taking it now, so the shelf is charged as the sale is saved."
    }
}
