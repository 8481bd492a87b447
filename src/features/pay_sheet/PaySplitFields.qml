import QtQuick
import Tavrilo

// The split between cash and card: the card part, every edit of which is quoted again, and the
// cash part that is left. A card part above the bill is refused in so many words.
Column {
    id: split

    property PaySheetController controller: null

    spacing: 8

    Component {
        id: symbolPrefix
        PlainText {
            style: TavriloTheme.bodyLarge
            color: TavriloTheme.tokens.inkMuted
            text: split.controller ? split.controller.symbol : "Rs"
        }
    }
    SetupField {
        width: split.width
        label: "Paid by card"
        prefix: symbolPrefix

        BareInput {
            id: cardPart
            objectName: "pay.split-card"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: split.controller ? split.controller.methods.splitCard : ""
            onTextEdited: split.controller.methods.setSplitCard(text)
        }
    }
    PlainText {
        objectName: "pay.split-error"
        width: split.width
        visible: text !== ""
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        weight: Font.DemiBold
        color: TavriloTheme.tokens.danger
        text: split.controller ? split.controller.methods.cardPartError : ""
    }
    PlainText {
        objectName: "pay.split-rest"
        width: split.width
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        text: "The rest — " + TillWidgets.formatMoney(split.controller ? split.controller.methods.cashPart : 0, split.controller ? split.controller.symbol : "Rs")
              + " — is taken in cash. Each part is taxed at its own rate."
    }

    // The card part takes the keyboard when the split opens.
    onVisibleChanged: if (visible) cardPart.forceActiveFocus()
}
