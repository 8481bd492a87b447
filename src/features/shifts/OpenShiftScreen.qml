import QtQuick
import QtQuick.Layouts
import Tavrilo

// The whole screen of the open-drawer stage, shown after sign-in when the shop requires a drawer
// and none is open. `opened` tells the boot screen to go on to selling.
SetupScaffold {
    id: screen
    objectName: "open-shift-screen"

    property string cashierName

    signal opened()

    title: "Open the drawer"
    subtitle: formView.form.subtitle
    details: formView.form.facts

    OpenShiftFormView {
        id: formView
        Layout.fillWidth: true
        cashierName: screen.cashierName
        onOpened: screen.opened()
    }
}
