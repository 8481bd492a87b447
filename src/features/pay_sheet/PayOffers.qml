import QtQuick
import Tavrilo

// The campaign offers of the quote. While they may be picked, tapping an offer picks it and
// tapping the applied one declines every offer; otherwise no chip reacts.
Column {
    id: offers

    property PaySheetController controller: null

    readonly property string title: controller ? controller.offers.title : ""
    readonly property bool asking: title === "Pick an offer"
    readonly property bool pickable: controller ? controller.offers.pickable : false

    spacing: 10

    PlainText {
        objectName: "pay.offers-title"
        width: offers.width
        style: TavriloTheme.titleSmall
        color: offers.asking ? TavriloTheme.tokens.warning : TavriloTheme.tokens.ink
        text: offers.title
    }
    PlainText {
        objectName: "pay.offers-ask"
        width: offers.width
        visible: offers.asking
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        text: "More than one fits. Ask the customer — nothing is taken off until you pick."
    }
    Flow {
        width: offers.width
        spacing: 8

        Repeater {
            model: offers.controller ? offers.controller.offers.chips : []

            PayOfferChip {
                required property var modelData
                objectName: "pay.offer." + modelData.id
                name: modelData.name
                value: modelData.value
                applied: modelData.applied
                tapAction: offers.pickable ? () => offers.controller.offers.tapOffer(modelData.id) : null
            }
        }
    }
}
