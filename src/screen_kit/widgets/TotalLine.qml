import QtQuick
import QtQuick.Layouts
import Tavrilo

// One line of the cart's totals: the label in small spaced capitals taking the free width, then the
// value control. A label too long for its width is cut, or, with `wraps`, goes on to a second line.
RowLayout {
    id: line

    property string label
    property bool wraps: false
    default property alias value: holder.data

    spacing: 12

    PlainText {
        objectName: "total-line-label"
        Layout.fillWidth: true
        style: TavriloTheme.eyebrowStyle
        size: 11
        spacing: 1.2
        color: TavriloTheme.tokens.inkMuted
        wrapMode: line.wraps ? Text.Wrap : Text.NoWrap
        maximumLineCount: line.wraps ? 2 : 1
        elide: Text.ElideRight
        text: line.label
    }
    Item {
        id: holder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
