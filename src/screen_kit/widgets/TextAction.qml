import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// A text button: the label only, in the text button colour, with a light press highlight.
AbstractButton {
    id: action

    implicitHeight: TavriloTheme.textButton.minHeight
    implicitWidth: leftPadding + label.implicitWidth + rightPadding
    leftPadding: TavriloTheme.textButton.horizontalPadding
    rightPadding: TavriloTheme.textButton.horizontalPadding
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: TavriloTheme.textButton.radius
        color: TavriloTheme.textButton.foreground
        opacity: action.pressed ? 0.12 : (action.hovered || action.visualFocus ? 0.06 : 0)
    }
    contentItem: PlainText {
        id: label
        style: TavriloTheme.textButton.textStyle
        color: TavriloTheme.textButton.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: action.text
    }
}
