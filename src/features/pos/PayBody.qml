import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The unpaid pay sheet's list, top to bottom: the heading, the payment block with the split
// switch, the cash received, the notice of a till price and the failure. The sections of the sale
// notes, offers, promo code, fiscal question and totals have their places marked below.
Flickable {
    id: body

    property PaySheetController controller: null

    readonly property bool quoting: controller ? controller.quoting : true
    readonly property bool priced: controller ? controller.hasQuote : false
    readonly property string symbol: controller ? controller.symbol : "Rs"

    contentWidth: width
    contentHeight: list.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: list
        x: 20
        y: 20
        width: body.width - 40
        spacing: 18

        PlainText {
            objectName: "pay.heading"
            width: list.width
            style: TavriloTheme.titleMedium
            text: body.controller && body.controller.channelled ? "How this is settled" : "How is it being paid?"
        }

        // The payment block. A channel order and an order paid online show their notes here (the
        // sale notes); neither has a payment choice.
        Column {
            id: choice
            objectName: "pay.choice"
            width: list.width
            spacing: 16
            visible: body.controller ? !body.controller.channelled && !body.controller.prepaid : false

            readonly property bool split: body.controller ? body.controller.split : false

            PayMethods {
                objectName: "pay.methods"
                width: choice.width
                visible: !choice.split
                controller: body.controller
            }

            PaySplitFields {
                objectName: "pay.split"
                width: choice.width
                visible: choice.split
                controller: body.controller
            }

            PayAccountChips {
                objectName: "pay.accounts"
                width: choice.width
                visible: heading !== ""
                heading: body.controller ? body.controller.accountHeading : ""
                chips: body.controller ? body.controller.accountChips : []
                pickAction: id => choice.split ? body.controller.pickSplitCardAccount(id)
                                               : body.controller.pickAccount(id)
            }

            PayDetailFields {
                width: choice.width
                visible: !choice.split
                controller: body.controller
            }

            // On account, the credit note and the dispatch choice (the sale notes) go here.

            TextAction {
                objectName: "pay.split-toggle"
                text: choice.split ? "Single payment" : "Split between cash and card"
                onClicked: body.controller.setSplit(!choice.split)
            }
        }

        // Offers, the free item, the promo code, the fiscal question and the totals table (or its
        // skeleton while quoting) go here, in this order.

        PayCashReceived {
            objectName: "pay.cash"
            width: list.width
            visible: !body.quoting && body.priced && (body.controller ? body.controller.asksReceived : false)
            controller: body.controller
        }

        // The staff meal note goes here.

        InlineNotice {
            objectName: "pay.quoted-here"
            width: list.width
            visible: body.controller ? body.controller.quotedHere : false
            tone: NoticeTone.Warning
            message: "No connection — this till priced the sale from the menu it last pulled. It goes to the server when the connection is back."
        }
        InlineNotice {
            objectName: "pay.error"
            width: list.width
            visible: message !== ""
            tone: NoticeTone.Danger
            message: body.controller ? body.controller.error : ""
        }
    }
}
