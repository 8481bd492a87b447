import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The rider's duty: branch and code, since when on duty and the last position, what still waits
// on the phone, the location switch, and "Start duty" or "End duty". A duty change the service
// refused shows here with "Send again", and once refused again it may be dropped.
Rectangle {
    id: card

    property RiderScreenController controller

    objectName: "rider-duty-card"
    implicitHeight: column.implicitHeight + 36
    radius: 14
    color: controller.onDuty ? TavriloTheme.tokens.successSoft : TavriloTheme.tokens.surface
    border.width: 1
    border.color: controller.onDuty ? Qt.rgba(TavriloTheme.tokens.success.r, TavriloTheme.tokens.success.g,
                                              TavriloTheme.tokens.success.b, 0.3)
                                    : TavriloTheme.tokens.line

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Glyph {
                objectName: "rider-duty-icon"
                name: card.controller.onDuty ? "bike" : "pause"
                size: 22
                color: card.controller.onDuty ? TavriloTheme.tokens.success : TavriloTheme.tokens.inkMuted
            }
            PlainText {
                objectName: "rider-duty-heading"
                Layout.fillWidth: true
                elide: Text.ElideRight
                style: TavriloTheme.titleMedium
                text: card.controller.dutyHeading
            }
        }
        PlainText {
            objectName: "rider-duty-status"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyMedium
            text: card.controller.dutyStatus
        }
        PlainText {
            objectName: "rider-duty-waiting"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            text: card.controller.waitingLine
        }
        PlainText {
            objectName: "rider-location-off"
            visible: card.controller.locationOff && card.controller.onDuty
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.danger
            text: "Location is switched off for Tavrilo, so the shop cannot see you."
        }
        InlineNotice {
            objectName: "rider-duty-error"
            visible: message !== ""
            Layout.fillWidth: true
            tone: NoticeTone.Danger
            message: card.controller.dutyError
        }
        RowLayout {
            visible: card.controller.dutyError !== ""
            spacing: 8
            TextAction {
                objectName: "rider-duty-retry"
                text: "Send again"
                enabled: !card.controller.busy
                onClicked: card.controller.retryDuty()
            }
            TextAction {
                objectName: "rider-duty-drop"
                visible: card.controller.dutyMayDrop
                text: "Drop it"
                enabled: !card.controller.busy
                onClicked: card.controller.dropDuty()
            }
        }
        ScreenAction {
            objectName: card.controller.onDuty ? "rider-end-duty" : "rider-start-duty"
            Layout.topMargin: 4
            icon.name: card.controller.onDuty ? "pause" : "bike"
            label: card.controller.onDuty ? "End duty" : "Start duty"
            enabled: !card.controller.busy
            pressAction: card.controller.onDuty ? () => card.controller.requestEndDuty()
                                                : () => card.controller.startDuty()
        }
        TextAction {
            objectName: "rider-open-settings"
            visible: card.controller.locationOff
            text: "Allow location in Settings"
            onClicked: card.controller.openSettings()
        }
    }
}
