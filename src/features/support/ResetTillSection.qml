import QtQuick
import QtQuick.Controls.Basic
import Tavrilo

// "Reset this till": what the reset does and its button, outlined in the danger tone. A count of
// what the till holds that failed is said under it.
Column {
    id: section
    objectName: "reset-till-section"

    property SupportScreenController controller: null

    spacing: 12

    SectionHeading {
        label: "Reset this till"
    }
    PlainText {
        width: section.width
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        color: TavriloTheme.tokens.inkMuted
        text: "Wipes this device back to new so it can be paired again. Needs a manager’s or owner’s PIN, and only works once every sale has gone to the server."
    }
    AbstractButton {
        id: button
        objectName: "reset-till"
        implicitHeight: 48
        implicitWidth: row.implicitWidth + 32
        enabled: section.controller !== null && !section.controller.resetChecking
        hoverEnabled: true
        text: section.controller && section.controller.resetChecking ? "Checking…" : "Reset this till"
        onClicked: section.controller.startReset(button)

        background: Rectangle {
            radius: TavriloTheme.outlinedButton.radius
            color: TavriloTheme.tokens.danger
            opacity: button.pressed ? 0.12 : (button.hovered ? 0.06 : 0)
            border.width: 0
        }
        Rectangle {
            anchors.fill: parent
            radius: TavriloTheme.outlinedButton.radius
            color: "transparent"
            border.width: 1
            border.color: TavriloTheme.tokens.danger
            opacity: button.enabled ? 1 : 0.38
        }
        contentItem: Row {
            id: row
            spacing: 8
            leftPadding: 16
            rightPadding: 16
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                name: "refresh"
                size: 18
                color: TavriloTheme.tokens.danger
                opacity: button.enabled ? 1 : 0.38
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                style: TavriloTheme.outlinedButton.textStyle
                color: TavriloTheme.tokens.danger
                opacity: button.enabled ? 1 : 0.38
                text: button.text
            }
        }
    }
    PlainText {
        objectName: "reset-till-error"
        width: section.width
        visible: text !== ""
        wrapMode: Text.Wrap
        style: TavriloTheme.bodyMedium
        color: TavriloTheme.tokens.dangerInk
        text: section.controller ? section.controller.resetError : ""
    }
}
