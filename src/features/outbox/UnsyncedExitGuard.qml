import QtQuick
import Tavrilo

// Wraps the application's home and shows it unchanged. When the window is asked to close while
// sales are still waiting to go up, the close is held and the question opens; an answer that lets
// the application go closes the window again.
Item {
    id: guard
    objectName: "exit-guard"

    default property alias content: holder.data

    ExitGuardController {
        id: exitGuard
        onExitApproved: if (guard.Window.window) guard.Window.window.close()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Connections {
        target: guard.Window.window
        function onClosing(close) {
            close.accepted = exitGuard.requestExit()
        }
    }

    // The question is made the first time it is asked, not with the home it guards; once made it
    // stays, so later questions open and close it as any popup.
    Loader {
        active: false
        sourceComponent: UnsyncedExitDialog {
            controller: exitGuard
            visible: exitGuard.asking
        }

        Binding on active {
            when: exitGuard.asking
            value: true
            restoreMode: Binding.RestoreNone
        }
    }
}
