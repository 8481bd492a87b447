import QtQuick
import Tavrilo

// The fields that follow the chosen method: the card's first digits for a bank card offer, the
// part put on salary and a wallet's or bank's transaction ID, in this order, each when it applies.
Column {
    id: details

    property PaySheetController controller: null

    spacing: 16

    Column {
        width: details.width
        spacing: 6
        visible: details.controller ? details.controller.methods.asksCardBin : false

        SetupField {
            width: details.width
            label: "Card's first 6 digits — for a bank card offer"

            BareInput {
                objectName: "card-bin"
                inputMethodHints: Qt.ImhDigitsOnly
                text: details.controller ? details.controller.methods.cardBin : ""
                onTextEdited: details.controller.methods.setCardBin(text)
            }
        }
        PlainText {
            objectName: "card-bin-line"
            width: details.width
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: details.controller && details.controller.methods.cardOfferApplied ? "Bank card offer applied." : "Optional"
        }
    }

    Column {
        width: details.width
        spacing: 6
        visible: details.controller ? details.controller.methods.onSalary : false

        SetupField {
            width: details.width
            label: "Put on salary"

            BareInput {
                objectName: "salary-part"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                hint: details.controller ? details.controller.methods.salaryHint : ""
                text: details.controller ? details.controller.methods.salaryAmount : ""
                onTextEdited: details.controller.methods.setSalaryAmount(text)
            }
        }
        PlainText {
            objectName: "salary-line"
            width: details.width
            visible: text !== ""
            wrapMode: Text.Wrap
            maximumLineCount: 3
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: details.controller ? details.controller.methods.salaryLine : ""
        }
    }

    SetupField {
        width: details.width
        visible: details.controller ? details.controller.methods.asksReference : false
        label: "Transaction ID (optional)"

        BareInput {
            objectName: "pay.reference"
            maximumLength: 120
            text: details.controller ? details.controller.methods.reference : ""
            onTextEdited: details.controller.methods.setReference(text)
        }
    }
}
