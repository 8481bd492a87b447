import QtQuick
import QtQuick.Layouts
import Tavrilo

// The side pane of set-up screens with details (pairing, opening the drawer): the logo, the
// facts about this till, and the aside at the foot.
Item {
    id: pane

    // [{ label, value }, ...] in order; the texts come from the service and are shown plainly.
    property var details: []
    property Component aside: null
    // Shown on its own (a preview) rather than at the side of a form.
    property bool alone: false

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 72

    SidePaneFill {
        anchors.fill: parent
        alone: pane.alone
        color: TavriloTheme.tokens.muted
    }
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        visible: !pane.alone
        color: TavriloTheme.tokens.line
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.topMargin: 36
        anchors.bottomMargin: 36
        spacing: 0

        BrandLockup {
            objectName: "details-pane-lockup"
            adaptive: true
            lockupHeight: 38
        }

        // The facts in a positioner, not in layouts: under Qt 6.4 a layout could still hold a
        // fact the repeater had just replaced when the pane was resized in the same frame, and
        // crash on it.
        Column {
            objectName: "details-pane-facts"
            visible: pane.details.length > 0
            Layout.fillWidth: true
            topPadding: 32
            spacing: 16

            Repeater {
                model: pane.details

                Column {
                    required property var modelData
                    width: parent.width
                    spacing: 3

                    PlainText {
                        width: parent.width
                        style: TavriloTheme.eyebrowStyle
                        size: 10
                        spacing: 1.0
                        color: TavriloTheme.tokens.inkFaint
                        wrapMode: Text.Wrap
                        text: String(modelData.label).toUpperCase()
                    }
                    PlainText {
                        width: parent.width
                        style: TavriloTheme.bodyLarge
                        size: 16
                        weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        text: modelData.value
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 16
        }

        Loader {
            Layout.fillWidth: true
            active: pane.aside !== null
            visible: active
            sourceComponent: pane.aside
            // A plain text aside takes the pane's note style.
            onLoaded: {
                if (item instanceof PlainText) {
                    item.style = TavriloTheme.eyebrowStyle
                    item.size = 11
                    item.color = TavriloTheme.tokens.inkFaint
                    item.wrapMode = Text.Wrap
                }
            }
        }
    }
}
