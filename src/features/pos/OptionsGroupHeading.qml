import QtQuick
import QtQuick.Layouts
import Tavrilo

// The heading of one group of the options sheet: its title, "Required" when it must be answered,
// then on the right the current answer (or a note) and a hint such as "Pick up to 3", in the
// success colour once done.
RowLayout {
    id: heading

    property string title
    property bool required: false
    property string trailing
    property string hint
    property bool done: false
    // Prefixes the names of the parts, so tests find each group's.
    property string key: "group"

    spacing: 8

    PlainText {
        objectName: "options-" + heading.key + "-title"
        Layout.fillWidth: heading.trailing === ""
        Layout.maximumWidth: implicitWidth
        style: TavriloTheme.titleSmall
        maximumLineCount: 1
        elide: Text.ElideRight
        text: heading.title
    }
    StatusTag {
        objectName: "options-" + heading.key + "-required"
        visible: heading.required
        label: "Required"
    }
    Item {
        Layout.fillWidth: true
    }
    PlainText {
        objectName: "options-" + heading.key + "-trailing"
        Layout.maximumWidth: heading.width / 2
        visible: heading.trailing !== ""
        horizontalAlignment: Text.AlignRight
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        maximumLineCount: 1
        elide: Text.ElideRight
        text: heading.trailing
    }
    PlainText {
        objectName: "options-" + heading.key + "-hint"
        visible: heading.hint !== ""
        style: TavriloTheme.figuresStyle
        size: 11
        color: heading.done ? TavriloTheme.tokens.success : TavriloTheme.tokens.inkMuted
        text: heading.hint.toUpperCase()
    }
}
