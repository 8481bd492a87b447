import QtQuick
import Tavrilo

// A small upper-case heading over a group of rows.
PlainText {
    property string label

    style: TavriloTheme.eyebrowStyle
    size: 11
    spacing: 1.4
    color: TavriloTheme.tokens.inkFaint
    text: label.toUpperCase()
}
