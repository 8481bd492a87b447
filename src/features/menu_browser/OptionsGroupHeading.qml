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

    // The title takes what the parts after it leave, and is cut only when that is too little.
    readonly property real others: (tag.visible ? tag.implicitWidth + spacing : 0)
                                   + (trailingText.visible ? trailingText.Layout.preferredWidth + spacing : 0)
                                   + (hintText.visible ? hintText.implicitWidth + spacing : 0)

    PlainText {
        objectName: "options-" + heading.key + "-title"
        Layout.preferredWidth: Math.max(0, Math.min(implicitWidth, heading.width - heading.others - heading.spacing))
        style: TavriloTheme.titleSmall
        maximumLineCount: 1
        elide: Text.ElideRight
        text: heading.title
    }
    StatusTag {
        id: tag
        objectName: "options-" + heading.key + "-required"
        visible: heading.required
        label: "Required"
    }
    Item {
        Layout.fillWidth: true
    }
    PlainText {
        id: trailingText
        objectName: "options-" + heading.key + "-trailing"
        Layout.preferredWidth: Math.min(implicitWidth, heading.width / 2)
        visible: heading.trailing !== ""
        horizontalAlignment: Text.AlignRight
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        maximumLineCount: 1
        elide: Text.ElideRight
        text: heading.trailing
    }
    PlainText {
        id: hintText
        objectName: "options-" + heading.key + "-hint"
        visible: heading.hint !== ""
        style: TavriloTheme.figuresStyle
        size: 11
        color: heading.done ? TavriloTheme.tokens.success : TavriloTheme.tokens.inkMuted
        text: heading.hint.toUpperCase()
    }
}
