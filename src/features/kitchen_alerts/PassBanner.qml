import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// Plates ready at the kitchen pass, as a strip of cards; a tap on a card marks that plate
// collected. While it is on screen the pass is polled for `branchId` (nothing without one); the
// till sets `mine` to see only its own orders' plates. With no plate it takes no space.
Rectangle {
    id: banner
    objectName: "pass-banner"

    // The branch's id, or null for none.
    property var branchId: null
    property bool mine: false

    visible: pass.count > 0
    implicitHeight: visible ? column.implicitHeight + 20 : 0
    color: TavriloTheme.tokens.successSoft

    PassBannerController {
        id: pass
        branchId: banner.branchId
        mine: banner.mine
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 2
        color: TavriloTheme.tokens.success
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        RowLayout {
            spacing: 8

            Glyph {
                name: "restaurant"
                size: 20
                color: TavriloTheme.tokens.successInk
            }
            PlainText {
                objectName: "pass-title"
                style: TavriloTheme.titleSmall
                color: TavriloTheme.tokens.successInk
                text: pass.title
            }
        }
        ListView {
            objectName: "pass-plates"
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: pass.rows

            delegate: AbstractButton {
                id: card
                objectName: "pass-plate-" + model.plateId

                required property var model

                width: Math.min(260, Math.max(140, implicitWidth))
                height: 60
                leftPadding: 12
                rightPadding: 10
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: model.label
                onClicked: pass.collect(card.model.plateId)

                background: Rectangle {
                    radius: 10
                    color: TavriloTheme.tokens.surface
                    border.width: 2
                    border.color: card.model.late ? TavriloTheme.tokens.warning : TavriloTheme.tokens.line
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: TavriloTheme.tokens.ink
                        opacity: card.pressed ? 0.08 : (card.hovered ? 0.04 : 0)
                    }
                }
                contentItem: RowLayout {
                    spacing: 10

                    PlainText {
                        objectName: "pass-plate-count"
                        style: TavriloTheme.figuresStyle
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: TavriloTheme.tokens.primary
                        text: card.model.count
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0

                        PlainText {
                            objectName: "pass-plate-name"
                            Layout.fillWidth: true
                            style: TavriloTheme.titleSmall
                            font.weight: Font.Bold
                            color: TavriloTheme.tokens.ink
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: card.model.name
                        }
                        PlainText {
                            objectName: "pass-plate-line"
                            Layout.fillWidth: true
                            visible: text !== ""
                            style: TavriloTheme.bodySmall
                            color: card.model.late ? TavriloTheme.tokens.warningInk : TavriloTheme.tokens.inkMuted
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: card.model.line
                        }
                    }
                    Glyph {
                        name: "check_circle"
                        size: 22
                        color: TavriloTheme.tokens.success
                    }
                }
            }
        }
    }
}
