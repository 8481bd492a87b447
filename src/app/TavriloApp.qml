import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The application frame of one generation: its title, its look and its home screen. Every
// control below inherits the theme's font and a palette drawn from the current tokens.
Page {
    id: app
    objectName: "tavrilo-app"
    title: "Tavrilo"

    font.family: TavriloTheme.fontFamily
    palette {
        window: TavriloTheme.tokens.background
        windowText: TavriloTheme.tokens.ink
        base: TavriloTheme.tokens.fieldFill
        alternateBase: TavriloTheme.tokens.surfaceAlt
        text: TavriloTheme.tokens.ink
        placeholderText: TavriloTheme.tokens.inkFaint
        button: TavriloTheme.tokens.muted
        buttonText: TavriloTheme.tokens.ink
        // The Basic style fills highlighted buttons, checked switches and progress with `dark`.
        dark: TavriloTheme.tokens.primary
        brightText: TavriloTheme.tokens.onPrimary
        highlight: TavriloTheme.tokens.primary
        highlightedText: TavriloTheme.tokens.onPrimary
        light: TavriloTheme.tokens.surface
        midlight: TavriloTheme.tokens.line
        mid: TavriloTheme.tokens.line
        shadow: TavriloTheme.tokens.ink
        link: TavriloTheme.tokens.primary
        linkVisited: TavriloTheme.tokens.primary
        toolTipBase: TavriloTheme.tokens.ink
        toolTipText: TavriloTheme.tokens.background
    }

    // A change of theme fades the page over 200 ms; what stands on it switches at once.
    background: Rectangle {
        objectName: "tavrilo-app-background"
        color: TavriloTheme.tokens.background

        Behavior on color {
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }
    }

    // The frame is built before its loader places it in the window, so the title follows the
    // window rather than being set once at completion.
    Binding {
        target: app.Window.window
        property: "title"
        value: app.title
        when: app.Window.window !== null
    }

    // The home screen: the boot screen and the stage it shows, behind the question asked before
    // the window closes with sales still to go up.
    UnsyncedExitGuard {
        anchors.fill: parent

        BootScreen {
            anchors.fill: parent
        }
    }

    // The notices of this generation float over every screen and sheet of the window.
    NoticeHost {}
}
