import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The frame of the screens before selling begins (pairing, signing in, opening the drawer): one
// raised surface centred on the page. Split on windows at least 880 by 560, with the brand pane
// (no details) or the details pane at the side; stacked otherwise, under the brand mark. The
// form is the default content.
Rectangle {
    id: scaffold

    property string title
    property string subtitle
    default property alias body: bodyColumn.data
    property Component footer: null
    // [{ label, value }, ...]; facts about this till for the side pane.
    property var details: []
    property Component aside: null

    property real windowWidth: Window.width
    property real windowHeight: Window.height
    readonly property bool split: windowWidth >= 880 && windowHeight >= 560

    color: TavriloTheme.tokens.background

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, frame.implicitHeight + 80)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: frame
            objectName: scaffold.split ? "setup-scaffold-split" : "setup-scaffold-stacked"
            width: Math.min(scroller.width - 80, scaffold.split ? 880 : 460)
            x: (scroller.width - width) / 2
            y: Math.max(40, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 0

            BrandLockup {
                objectName: "setup-brand-mark"
                visible: !scaffold.split
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 24
                adaptive: true
                lockupHeight: 52
            }

            RaisedSurface {
                objectName: "setup-surface"
                Layout.fillWidth: true
                implicitHeight: scaffold.split ? Math.max(formBox.implicitHeight + 80, paneLoader.implicitHeight)
                                               : formBox.implicitHeight + 48

                Loader {
                    id: paneLoader
                    objectName: "setup-side-pane"
                    active: scaffold.split
                    visible: active
                    width: 320
                    height: parent.height
                    sourceComponent: scaffold.details.length === 0 ? brandPane : detailsPane
                }

                Item {
                    id: formBox
                    x: scaffold.split ? 320 + 36 : 24
                    y: scaffold.split ? 40 : 24
                    width: parent.width - x - (scaffold.split ? 36 : 24)
                    implicitHeight: form.implicitHeight

                    ColumnLayout {
                        id: form
                        width: parent.width
                        spacing: 0

                        PlainText {
                            objectName: "setup-title"
                            Layout.fillWidth: true
                            style: TavriloTheme.headlineMedium
                            wrapMode: Text.Wrap
                            text: scaffold.title
                        }
                        PlainText {
                            objectName: "setup-subtitle"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            visible: scaffold.subtitle !== ""
                            style: TavriloTheme.bodyLarge
                            size: 15
                            lineFactor: 1.45
                            color: TavriloTheme.tokens.inkMuted
                            wrapMode: Text.Wrap
                            text: scaffold.subtitle
                        }
                        // Not a layout nested in the form: Qt 6.4 can leave a nested layout
                        // marked dirty after a change during the outer layout's pass, and then it
                        // ignores every later change (a notice shown under a field stays unplaced).
                        Item {
                            Layout.fillWidth: true
                            Layout.topMargin: 28
                            implicitHeight: bodyColumn.implicitHeight

                            ColumnLayout {
                                id: bodyColumn
                                objectName: "setup-body"
                                width: parent.width
                                spacing: 0
                            }
                        }
                        Loader {
                            objectName: "setup-footer"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 16
                            active: scaffold.footer !== null
                            visible: active
                            sourceComponent: scaffold.footer
                        }
                    }
                }
            }
        }
    }

    Component {
        id: brandPane
        BrandPane { aside: scaffold.aside }
    }
    Component {
        id: detailsPane
        DetailsPane {
            details: scaffold.details
            aside: scaffold.aside
        }
    }
}
