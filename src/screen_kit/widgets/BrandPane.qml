import QtQuick
import QtQuick.Layouts
import Tavrilo

// The side pane of set-up screens without details (sign-in): the white logo on the brand colour,
// three selling points, and the aside at the foot.
Item {
    id: pane

    property Component aside: null
    // Shown on its own (a preview) rather than at the side of a form.
    property bool alone: false

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 72

    SidePaneFill {
        anchors.fill: parent
        alone: pane.alone
        color: TavriloTheme.tokens.primary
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
            objectName: "brand-pane-lockup"
            asset: "assets/brand/logo-white.png"
            lockupHeight: 46
            aspect: 3.259259259259259
            overDark: true
        }

        Repeater {
            model: ["Sells with the internet down", "One menu on every till",
                    "Prints on the counter's own printer"]

            RowLayout {
                required property string modelData
                required property int index
                Layout.fillWidth: true
                Layout.topMargin: index === 0 ? 36 : 14
                spacing: 10

                Glyph {
                    Layout.alignment: Qt.AlignTop
                    name: "check_circle"
                    size: 18
                    color: TavriloTheme.tokens.onPrimary
                }
                PlainText {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    style: TavriloTheme.bodyMedium
                    size: 14
                    lineFactor: 1.4
                    color: TavriloTheme.tokens.onPrimary
                    text: modelData
                }
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 14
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
                    item.size = 10
                    item.color = TavriloTheme.tokens.onPrimary
                    item.wrapMode = Text.Wrap
                }
            }
        }
    }
}
