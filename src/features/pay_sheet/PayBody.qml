import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The unpaid pay sheet's list, top to bottom: the heading; the payment block (a channel's or a
// prepaid order's note, else the payment choice with, on account, the customer's credit and the
// dispatch choice, and the split switch); the offers, the free item, the promo code, the fiscal
// question; then the money: the totals (a skeleton while quoting), the cash received, the staff
// meal note and the notice of a till price. What the quote decides waits while it is re-quoted.
// Past a compact window the money stands in a column of its own beside the rest, so the total,
// the cash received and the change show with Charge without a scroll on a 800x600 till; while the
// payment choice scrolls on, the money column stays in view (once its foot shows, when it is
// taller than the list's view).
Flickable {
    id: body

    property PaySheetController controller: null

    readonly property bool quoting: controller ? controller.quoting : true
    readonly property bool priced: controller ? controller.hasQuote : false
    readonly property string symbol: controller ? controller.symbol : "Rs"
    readonly property bool sideBySide: Breakpoint.fromSize(Window.width, Window.height) !== Breakpoint.Compact
    readonly property real gap: 24

    contentWidth: width
    // Not read off the money column's place, which follows the scroll this sets bounds to.
    contentHeight: list.y + (sideBySide ? Math.max(list.implicitHeight, money.implicitHeight)
                                        : list.implicitHeight + list.spacing + money.implicitHeight) + 20
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: list
        x: 20
        y: 20
        width: body.sideBySide ? (body.width - 40 - body.gap) / 2 : body.width - 40
        spacing: 18

        PlainText {
            objectName: "pay.heading"
            width: list.width
            style: TavriloTheme.titleMedium
            text: body.controller && body.controller.notes.channelled ? "How this is settled" : "How is it being paid?"
        }

        // The payment block. A channel order and an order paid online show their notes; neither has
        // a payment choice.
        PayChannelNote {
            objectName: "pay.channel"
            width: list.width
            visible: body.controller ? body.controller.notes.channelled : false
            controller: body.controller
        }
        PayPrepaidNote {
            objectName: "pay.prepaid"
            width: list.width
            visible: body.controller ? !body.controller.notes.channelled && body.controller.notes.prepaid : false
            accountName: body.controller ? body.controller.notes.prepaidAccountName : ""
        }
        Column {
            id: choice
            objectName: "pay.choice"
            width: list.width
            spacing: 16
            visible: body.controller ? !body.controller.notes.channelled && !body.controller.notes.prepaid : false

            readonly property bool split: body.controller ? body.controller.methods.split : false
            readonly property bool onAccount: body.controller ? body.controller.methods.onAccount : false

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
                heading: body.controller ? body.controller.methods.accountHeading : ""
                chips: body.controller ? body.controller.methods.accountChips : []
                pickAction: id => choice.split ? body.controller.methods.pickSplitCardAccount(id)
                                               : body.controller.methods.pickAccount(id)
            }

            PayDetailFields {
                width: choice.width
                visible: !choice.split
                controller: body.controller
            }

            PayCreditNote {
                objectName: "pay.credit"
                width: choice.width
                visible: choice.onAccount && note.shown
                note: body.controller ? body.controller.notes.creditNote : ({ shown: false })
            }
            PayDispatch {
                objectName: "pay.dispatch"
                width: choice.width
                visible: choice.onAccount
                controller: body.controller
            }

            TextAction {
                objectName: "pay.split-toggle"
                text: choice.split ? "Single payment" : "Split between cash and card"
                onClicked: body.controller.methods.setSplit(!choice.split)
            }
        }

        PayOffers {
            objectName: "pay.offers"
            width: list.width
            visible: body.controller ? body.controller.offers.showsOffers : false
            controller: body.controller
        }
        PayFreeChoice {
            objectName: "pay.free"
            width: list.width
            visible: body.controller ? body.controller.offers.asksFreeItem : false
            controller: body.controller
        }
        PayPromoField {
            objectName: "pay.promo-field"
            width: list.width
            visible: body.controller ? body.controller.offers.showsPromo : false
            controller: body.controller
        }
        PaySendToAuthority {
            objectName: "pay.fiscal"
            width: list.width
            visible: body.controller ? body.controller.notes.fiscalTitle !== "" : false
            controller: body.controller
        }
    }

    Column {
        id: money
        objectName: "pay.money"
        x: body.sideBySide ? list.x + list.width + body.gap : list.x
        y: body.sideBySide ? list.y + Math.max(0, body.contentY - Math.max(0, implicitHeight + 40 - body.height))
                           : list.y + list.implicitHeight + list.spacing
        width: list.width
        spacing: list.spacing

        PayTotalsSkeleton {
            objectName: "pay.skeleton"
            width: list.width
            visible: body.quoting
        }
        PayQuoteTable {
            objectName: "pay.totals"
            width: list.width
            visible: !body.quoting && body.priced
            controller: body.controller
        }

        PayCashReceived {
            objectName: "pay.cash"
            width: list.width
            visible: !body.quoting && body.priced && (body.controller ? body.controller.cash.asksReceived : false)
            controller: body.controller
        }

        PayStaffMealNote {
            objectName: "pay.staff-meal"
            width: list.width
            visible: body.controller ? body.controller.notes.showsStaffMeal : false
            line: body.controller ? body.controller.notes.staffMealLine : ""
        }

        InlineNotice {
            objectName: "pay.quoted-here"
            width: list.width
            visible: body.controller ? body.controller.quotedHere : false
            tone: NoticeTone.Warning
            message: "No connection — this till priced the sale from the menu it last pulled. It goes to the server when the connection is back."
        }
    }
}
