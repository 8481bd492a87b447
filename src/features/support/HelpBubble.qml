import QtQuick
import Tavrilo

// One message of the help chat: the cashier's own on the right in the brand colour, the
// assistant's on the left in a neutral one; at most 520 wide.
Item {
    id: bubble

    property bool mine: false
    property string text

    implicitHeight: box.height

    Rectangle {
        id: box
        objectName: bubble.mine ? "help-bubble-mine" : "help-bubble-theirs"
        x: bubble.mine ? bubble.width - width : 0
        width: Math.min(520, bubble.width * 0.85, body.implicitWidth + 28)
        height: body.implicitHeight + 20
        radius: 14
        color: bubble.mine ? TavriloTheme.tokens.primary : TavriloTheme.tokens.muted

        PlainText {
            id: body
            objectName: "help-bubble-text"
            x: 14
            y: 10
            width: Math.min(implicitWidth, box.width - 28)
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyMedium
            color: bubble.mine ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
            text: bubble.text
        }
    }
}
