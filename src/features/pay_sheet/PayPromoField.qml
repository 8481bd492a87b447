import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The promo code box: the typed code goes to the cart with "Apply" or Enter, and "Clear" takes it
// off again. The box is locked while the cart has a manual discount or holds a code. A sale priced
// on the till takes no code: the box gives way to a line that says so.
Column {
    id: promo

    property PaySheetController controller: null

    readonly property bool offline: controller ? controller.quotedHere : false
    readonly property bool applied: controller ? controller.offers.promoApplied : false
    readonly property bool held: controller ? controller.offers.promoHeld : false
    readonly property bool discounted: controller ? controller.offers.manualDiscount : false

    spacing: 10

    Row {
        objectName: "pay.promo-offline"
        width: promo.width
        visible: promo.offline
        spacing: 8

        Glyph {
            name: "cloud_off"
            size: 18
            color: TavriloTheme.tokens.inkMuted
        }
        PlainText {
            width: promo.width - 26
            wrapMode: Text.Wrap
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: "Promo codes need the internet. Take the sale without it, or wait."
        }
    }

    Rectangle {
        objectName: "pay.promo-box"
        width: promo.width
        height: 52
        visible: !promo.offline
        radius: 12
        color: TavriloTheme.tokens.surface
        border.width: code.activeFocus ? 2 : 1
        border.color: promo.applied ? TavriloTheme.tokens.success
                                    : (code.activeFocus ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 6
            spacing: 10

            FilledCheck {
                objectName: "pay.promo-applied"
                visible: promo.applied
                size: 20
            }
            Glyph {
                objectName: "pay.promo-ticket"
                visible: !promo.applied
                name: "confirmation_number"
                size: 20
                color: TavriloTheme.tokens.inkMuted
            }
            BareInput {
                id: code
                objectName: "pay.promo"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                hint: "Promo code"
                font: TavriloTheme.figuresStyle.font
                inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                readOnly: promo.discounted || promo.held
                text: promo.controller ? promo.controller.offers.promoCode : ""
                onTextEdited: promo.controller.offers.setPromoCode(text)
                onAccepted: if (!readOnly) promo.controller.offers.applyPromo()
            }
            TextAction {
                objectName: "pay.promo-action"
                Layout.alignment: Qt.AlignVCenter
                text: promo.held ? "Clear" : "Apply"
                enabled: promo.held || !promo.discounted
                onClicked: promo.held ? promo.controller.offers.clearPromo() : promo.controller.offers.applyPromo()
            }
        }
    }

    InlineNotice {
        objectName: "pay.promo-error"
        width: promo.width
        visible: !promo.offline && message !== ""
        tone: NoticeTone.Warning
        message: promo.controller ? promo.controller.offers.promoError : ""
    }
}
