import QtQuick
import Tavrilo

// A drawer's declaration: titled sections of labelled amounts and, once the drawer was counted, a
// banner saying whether it balanced. The controller reads the figures; this only lays them out.
Column {
    id: view

    // [{ title, rows: [{ label, amount }] }], amounts already written as money.
    property var sections: []
    // { shown, kind, label, amount }
    property var banner: ({})

    spacing: 16

    Repeater {
        model: view.sections
        Column {
            id: section
            required property var modelData
            objectName: "declaration-section"
            width: view.width
            spacing: 6

            PlainText {
                objectName: "declaration-section-title"
                width: section.width
                style: TavriloTheme.labelLarge
                color: TavriloTheme.tokens.inkMuted
                text: section.modelData.title
            }
            Repeater {
                model: section.modelData.rows
                Item {
                    id: row
                    required property var modelData
                    objectName: "declaration-row"
                    width: section.width
                    implicitHeight: Math.max(label.implicitHeight, amount.implicitHeight)

                    PlainText {
                        id: label
                        objectName: "declaration-row-label"
                        anchors.left: parent.left
                        anchors.right: amount.left
                        anchors.rightMargin: 12
                        style: TavriloTheme.bodyMedium
                        elide: Text.ElideRight
                        text: row.modelData.label
                    }
                    PlainText {
                        id: amount
                        objectName: "declaration-row-amount"
                        anchors.right: parent.right
                        style: TavriloTheme.figuresStyle
                        text: row.modelData.amount
                    }
                }
            }
        }
    }

    Rectangle {
        id: banner
        objectName: "declaration-banner"
        readonly property bool balanced: view.banner.kind === "balanced"
        readonly property color tone: balanced ? TavriloTheme.tokens.success : TavriloTheme.tokens.danger
        visible: view.banner.shown === true
        width: view.width
        implicitHeight: 52
        radius: 12
        color: balanced ? TavriloTheme.tokens.successSoft : TavriloTheme.tokens.dangerSoft
        border.width: 1
        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.4)

        Glyph {
            id: bannerIcon
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 22
            color: banner.tone
            name: view.banner.kind === "short" ? "trending_down"
                  : view.banner.kind === "over" ? "trending_up" : "check_circle"
        }
        PlainText {
            objectName: "declaration-banner-label"
            anchors.left: bannerIcon.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.titleMedium
            color: banner.tone
            text: view.banner.label || ""
        }
        PlainText {
            objectName: "declaration-banner-amount"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            style: TavriloTheme.figuresStyle
            color: banner.tone
            text: view.banner.amount || ""
        }
    }
}
