import QtQuick
import Tavrilo

// The open-drawer form, shown on the open-drawer screen and in the open-drawer sheet. Before the
// cashier types, its controller looks for a drawer already open on this till; once one is found
// the form offers to carry on with it instead of the amount field.
Column {
    id: view

    property string cashierName
    readonly property OpenShiftForm form: OpenShiftForm {
        objectName: "open-shift-form"
        cashierName: view.cashierName
        onOpened: view.opened()
    }

    signal opened()

    Component.onCompleted: form.lookForOpenDrawer()

    // While no open drawer is known: the opening float.
    SetupField {
        objectName: "open-shift-amount-field"
        width: view.width
        visible: !view.form.found
        label: "Cash the drawer starts with"
        plainLabel: true
        boxHeight: 76
        prefix: Component {
            PlainText {
                style: TavriloTheme.headlineSmall
                color: TavriloTheme.tokens.inkMuted
                text: "Rs"
            }
        }

        BareInput {
            objectName: "open-shift-amount"
            hint: "0.00"
            font: TavriloTheme.headlineSmall.font
            focus: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: AmountFilter {}
            onTextChanged: view.form.amount = text
            onAccepted: view.form.open()
            Component.onCompleted: forceActiveFocus()
        }
    }
    PlainText {
        objectName: "open-shift-hint"
        width: view.width
        topPadding: 10
        visible: !view.form.found
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        color: TavriloTheme.tokens.inkMuted
        text: "You will count it again when you close, and the till works out the difference."
    }

    // Once an open drawer is known: carry on with it.
    InlineNotice {
        objectName: "open-shift-found"
        width: view.width
        visible: view.form.found
        tone: NoticeTone.Warning
        message: view.form.foundText
    }

    Item {
        width: 1
        height: 16
        visible: error.visible
    }
    InlineNotice {
        id: error
        objectName: "open-shift-error"
        width: view.width
        visible: view.form.error !== ""
        tone: NoticeTone.Danger
        message: view.form.error
    }

    Item {
        width: 1
        height: 24
    }
    SetupSubmit {
        objectName: "open-shift-submit"
        width: view.width
        visible: !view.form.found
        label: "Start selling"
        busyLabel: "Opening…"
        busy: view.form.busy
        pressAction: () => view.form.open()
    }
    SetupSubmit {
        objectName: "open-shift-carry-on"
        width: view.width
        visible: view.form.found
        label: "Carry on with this drawer"
        busyLabel: "Opening…"
        pressAction: () => view.form.carryOn()
    }
}
