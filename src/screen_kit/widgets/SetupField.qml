import QtQuick
import QtQuick.Layouts
import Tavrilo

// A labelled input box whose outline follows the keyboard focus: `primary` 2 wide while anything
// inside has the focus, `line` 1 wide otherwise. The box itself is never a tab stop. The text
// input is the content; `BareInput` gives it the look that belongs inside the box.
Item {
    id: field

    property string label
    property bool plainLabel: false
    default property Item input
    property string icon
    // Optional controls before the input (a currency text) and after it (a show-password button).
    property Component prefix: null
    property Component trailing: null
    // 56 for ordinary fields, 64 for codes and PINs, 76 for large amounts.
    property real boxHeight: 56
    readonly property bool focused: box.activeFocus

    implicitWidth: 320
    implicitHeight: labelText.implicitHeight + labelGap + boxHeight
    readonly property real labelGap: plainLabel ? 10 : 8

    PlainText {
        id: labelText
        objectName: "setup-field-label"
        width: field.width
        style: field.plainLabel ? TavriloTheme.titleSmall : TavriloTheme.eyebrowStyle
        size: field.plainLabel ? 16 : 10
        spacing: field.plainLabel ? 0 : 1.2
        color: field.plainLabel ? TavriloTheme.tokens.ink : TavriloTheme.tokens.inkFaint
        elide: Text.ElideRight
        text: field.plainLabel ? field.label : field.label.toUpperCase()
    }

    Rectangle {
        id: outline
        objectName: "setup-field-box"
        y: labelText.height + field.labelGap
        width: field.width
        height: field.boxHeight
        radius: 12
        color: TavriloTheme.tokens.fieldFill
        border.width: field.focused ? 2 : 1
        border.color: field.focused ? TavriloTheme.tokens.primary : TavriloTheme.tokens.line

        // Watches the focus of what is inside; never takes it itself.
        FocusScope {
            id: box
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            activeFocusOnTab: false

            RowLayout {
                anchors.fill: parent
                spacing: 0

                Glyph {
                    visible: field.icon !== ""
                    Layout.rightMargin: 12
                    name: field.icon
                    size: 20
                    color: TavriloTheme.tokens.inkMuted
                }
                Loader {
                    active: field.prefix !== null
                    visible: active
                    Layout.rightMargin: 12
                    sourceComponent: field.prefix
                }
                Item {
                    id: inputHolder
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    data: field.input ? [field.input] : []
                }
                Loader {
                    active: field.trailing !== null
                    visible: active
                    Layout.leftMargin: 8
                    sourceComponent: field.trailing
                }
            }
        }
    }

    Binding {
        when: field.input !== null
        target: field.input
        property: "width"
        value: inputHolder.width
    }
    Binding {
        when: field.input !== null
        target: field.input
        property: "y"
        value: (inputHolder.height - (field.input ? field.input.height : 0)) / 2
    }
}
