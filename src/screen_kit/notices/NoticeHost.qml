import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrilo

// Shows the notices of the current generation floating at the foot of the window, above every
// screen and sheet, and above the foot a screen keeps clear (Notices.keepClear). The application frame holds one; the messenger decides what is shown and for
// how long.
Item {
    id: host

    property NoticeMessenger messenger: Notices.messenger
    readonly property var margins: Notices.margins(Window.width)

    Popup {
        id: popup
        objectName: "notice"
        parent: T.Overlay.overlay
        visible: host.messenger !== null && host.messenger.shown
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: null
        x: host.margins.left
        width: (parent ? parent.width : 0) - host.margins.left - host.margins.right
        y: (parent ? parent.height : 0) - height - host.margins.bottom - Notices.keepClear

        contentItem: NoticeBar {
            message: host.messenger ? host.messenger.message : ""
            tone: host.messenger ? host.messenger.tone : NoticeTone.Info
            onCloseClicked: host.messenger.dismiss()
        }
    }
}
