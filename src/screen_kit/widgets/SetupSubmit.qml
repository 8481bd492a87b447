import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// The full-width submit button of a form. Busy, it ignores presses and shows a white spinner
// beside the busy label (or the label); without a `pressAction` it is disabled.
AbstractButton {
    id: submit

    property string label
    property string busyLabel
    property bool busy: false
    property var pressAction: null

    text: busy && busyLabel !== "" ? busyLabel : label
    enabled: pressAction !== null && !busy
    implicitWidth: parent ? parent.width : 320
    implicitHeight: 64
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    onClicked: {
        if (pressAction && !busy) pressAction()
    }

    // Busy keeps the brand fill so the white spinner reads; only a button with nothing to do
    // takes the disabled look.
    readonly property bool idle: pressAction === null && !busy
    readonly property color fill: idle ? Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                  TavriloTheme.tokens.ink.b, 0.12)
                                       : TavriloTheme.filledButton.background
    readonly property color content: idle ? Qt.rgba(TavriloTheme.tokens.ink.r, TavriloTheme.tokens.ink.g,
                                                     TavriloTheme.tokens.ink.b, 0.38)
                                          : TavriloTheme.filledButton.foreground

    background: Rectangle {
        radius: 12
        color: submit.fill
        border.width: submit.visualFocus ? 2 : 0
        border.color: TavriloTheme.tokens.ink

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TavriloTheme.tokens.onPrimary
            opacity: submit.enabled ? (submit.pressed ? 0.14 : (submit.hovered ? 0.07 : 0)) : 0
        }
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 12

            Spinner {
                objectName: "setup-submit-spinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: submit.busy
                size: 18
                stroke: 2
                color: TavriloTheme.tokens.onPrimary
            }
            PlainText {
                objectName: "setup-submit-label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, submit.availableWidth - 32 - (submit.busy ? 30 : 0))
                style: TavriloTheme.labelLarge
                size: 19
                weight: Font.ExtraBold
                color: submit.content
                maximumLineCount: 1
                elide: Text.ElideRight
                text: submit.text
            }
        }
    }
}
