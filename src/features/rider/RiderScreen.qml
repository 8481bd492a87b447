import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The whole screen of a rider's phone: the duty card, the tracker's messages, the rider's orders,
// the orders waiting for a rider and those finished today, with the questions and the reasons
// sheet of the delivery steps. It draws the controller's picture and runs its actions.
ScreenScaffold {
    id: screen
    objectName: "rider-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property RiderScreenController controller: RiderScreenController {}
    signal signedOut()

    title: controller.title
    maxWidth: 720

    actions: [
        ScreenAction {
            objectName: "rider-sign-out"
            icon.name: "logout"
            label: "Sign out"
            busy: screen.controller.busy && !screen.controller.hasProfile
            pressAction: () => screen.controller.requestSignOut()
        }
    ]

    // Asked once the page is built, not while it builds.
    Component.onCompleted: Qt.callLater(() => screen.controller.load())

    Connections {
        target: screen.controller
        function onQuestionAsked(question, title, text, no, yes) { questionLoader.ask(question, title, text, no, yes) }
        function onReasonsAsked(orderId, title, reasons) { reasonsLoader.ask(orderId, title, reasons) }
        function onSignedOut() { screen.signedOut() }
    }

    // No profile yet: the spinner, or why not with "Try again".
    Spinner {
        objectName: "rider-loading"
        visible: !screen.controller.hasProfile && screen.controller.loading
        anchors.centerIn: parent
        size: 32
        stroke: 3
        color: TavriloTheme.tokens.primary
    }
    ColumnLayout {
        visible: !screen.controller.hasProfile && !screen.controller.loading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 16
        InlineNotice {
            objectName: "rider-load-error"
            Layout.fillWidth: true
            tone: NoticeTone.Danger
            message: screen.controller.loadError
        }
        ScreenAction {
            objectName: "rider-try-again"
            icon.name: "refresh"
            label: "Try again"
            pressAction: () => screen.controller.load()
        }
    }

    Flickable {
        id: list
        objectName: "rider-orders"
        visible: screen.controller.hasProfile
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 40
        // Pulled down past the top and let go: what is kept goes up and the lists load again.
        onDragEnded: if (contentY < -64) screen.controller.pullToRefresh()

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: list.width - 32
            spacing: 12

            RiderDutyCard {
                Layout.fillWidth: true
                controller: screen.controller
            }
            InlineNotice {
                objectName: "rider-signal"
                visible: message !== ""
                Layout.fillWidth: true
                tone: NoticeTone.Warning
                message: screen.controller.signalNotice
            }
            InlineNotice {
                objectName: "rider-error"
                visible: message !== ""
                Layout.fillWidth: true
                tone: NoticeTone.Danger
                message: screen.controller.error
            }
            InlineNotice {
                objectName: "rider-notice"
                visible: message !== ""
                Layout.fillWidth: true
                tone: NoticeTone.Success
                message: screen.controller.notice
            }

            Repeater {
                model: screen.controller.activeOrders
                delegate: RiderOrderCard {
                    required property var modelData
                    Layout.fillWidth: true
                    order: modelData
                    busy: screen.controller.busy
                    onOut: () => screen.controller.goOut(modelData.id)
                    onDelivered: () => screen.controller.requestDelivered(modelData.id)
                    onFailed: () => screen.controller.requestFailed(modelData.id)
                    onCall: () => screen.controller.call(modelData.id)
                    onNavigate: () => screen.controller.navigate(modelData.id)
                    onRetry: () => screen.controller.retry(modelData.id)
                    onDrop: () => screen.controller.drop(modelData.id)
                }
            }
            PlainText {
                objectName: "rider-empty"
                visible: text !== ""
                Layout.fillWidth: true
                Layout.topMargin: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: screen.controller.emptyText
            }

            SectionHeading {
                objectName: "rider-waiting-heading"
                visible: screen.controller.waitingOrders.length > 0
                Layout.topMargin: 8
                label: "Waiting for a rider (" + screen.controller.waitingOrders.length + ")"
            }
            Repeater {
                model: screen.controller.waitingOrders
                delegate: RiderOrderCard {
                    required property var modelData
                    Layout.fillWidth: true
                    order: modelData
                    busy: screen.controller.busy
                    onClaim: modelData.next === "claim" ? () => screen.controller.claim(modelData.id) : null
                    onCall: () => screen.controller.call(modelData.id)
                    onNavigate: () => screen.controller.navigate(modelData.id)
                }
            }

            SectionHeading {
                objectName: "rider-finished-heading"
                visible: screen.controller.finishedOrders.length > 0
                Layout.topMargin: 8
                label: "Finished today (" + screen.controller.finishedOrders.length + ")"
            }
            Repeater {
                model: screen.controller.finishedOrders
                delegate: ColumnLayout {
                    required property var modelData
                    objectName: "rider-done-" + modelData.id
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        PlainText {
                            objectName: "rider-done-line"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            style: TavriloTheme.bodyMedium
                            text: modelData.doneLine
                        }
                        Glyph {
                            visible: modelData.pending
                            name: "clock"
                            size: 16
                            color: TavriloTheme.tokens.inkMuted
                        }
                        StatusTag {
                            label: modelData.badge
                            tone: modelData.badgeTone === "success" ? TavriloTheme.tokens.success
                                                                    : (modelData.badgeTone === "danger" ? TavriloTheme.tokens.danger
                                                                                                         : TavriloTheme.tokens.inkMuted)
                        }
                    }
                    // A step taken here that the service refused: why, and what the rider may do.
                    InlineNotice {
                        objectName: "rider-done-error"
                        visible: modelData.error !== ""
                        Layout.fillWidth: true
                        tone: NoticeTone.Danger
                        message: modelData.error
                    }
                    RowLayout {
                        visible: modelData.error !== ""
                        spacing: 8
                        TextAction {
                            objectName: "rider-done-retry"
                            text: "Send again"
                            onClicked: screen.controller.retry(modelData.id)
                        }
                        TextAction {
                            objectName: "rider-done-drop"
                            text: "Drop"
                            onClicked: screen.controller.drop(modelData.id)
                        }
                    }
                }
            }
        }
    }

    // A question of the screen's flows: "No"/"Not now" or the answer.
    Loader {
        id: questionLoader
        active: false

        function ask(question, title, text, no, yes) {
            questionLoader.active = true
            const d = questionLoader.item
            d.question = question
            d.title = title
            d.text = text
            d.no = no
            d.yes = yes
            d.answered = false
            d.open()
        }

        sourceComponent: Popup {
            id: dialog
            objectName: "rider-question"

            property string question
            property string title
            property string text
            property string no
            property string yes
            property bool answered: false

            parent: T.Overlay.overlay
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            anchors.centerIn: parent
            width: Math.min(440, (parent ? parent.width : 440) - 32)
            padding: 24

            onClosed: if (!answered) { answered = true; screen.controller.answer(question, false) }

            T.Overlay.modal: Rectangle { color: TavriloTheme.tokens.scrim }
            background: Rectangle {
                color: TavriloTheme.dialog.background
                radius: TavriloTheme.dialog.radius
            }

            contentItem: ColumnLayout {
                spacing: 0
                PlainText {
                    objectName: "rider-question-title"
                    Layout.fillWidth: true
                    style: TavriloTheme.titleLarge
                    wrapMode: Text.Wrap
                    text: dialog.title
                }
                PlainText {
                    objectName: "rider-question-text"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    style: TavriloTheme.bodyMedium
                    color: TavriloTheme.tokens.inkMuted
                    wrapMode: Text.Wrap
                    text: dialog.text
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    spacing: 12
                    DialogButton {
                        objectName: "rider-question-no"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: dialog.no
                        onClicked: dialog.close()
                    }
                    DialogButton {
                        objectName: "rider-question-yes"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        filled: true
                        text: dialog.yes
                        onClicked: {
                            dialog.answered = true
                            dialog.close()
                            screen.controller.answer(dialog.question, true)
                        }
                    }
                }
            }
        }
    }

    // "Why did … come back?": one entry per failure reason; closing it otherwise chooses none.
    Loader {
        id: reasonsLoader
        active: false

        function ask(orderId, title, reasons) {
            reasonsLoader.active = true
            const s = reasonsLoader.item
            s.orderId = orderId
            s.title = title
            s.reasons = reasons
            s.open()
        }

        sourceComponent: Popup {
            id: sheet
            objectName: "rider-reasons"

            property string orderId
            property string title
            property var reasons: []

            parent: T.Overlay.overlay
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            x: (parent ? parent.width - width : 0) / 2
            y: parent ? parent.height - height : 0
            width: Math.min(640, parent ? parent.width : 640)
            padding: 20
            topPadding: 12
            // Left to itself the sheet keeps the height it had before the reasons came in, and they
            // fall below the screen.
            height: reasonsColumn.implicitHeight + topPadding + bottomPadding

            T.Overlay.modal: Rectangle { color: TavriloTheme.tokens.scrim }
            background: Rectangle {
                color: TavriloTheme.dialog.background
                radius: TavriloTheme.dialog.radius
            }

            contentItem: ColumnLayout {
                id: reasonsColumn
                spacing: 8
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 40
                    implicitHeight: 4
                    radius: 2
                    color: TavriloTheme.tokens.line
                }
                PlainText {
                    objectName: "rider-reasons-title"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    style: TavriloTheme.titleMedium
                    wrapMode: Text.Wrap
                    text: sheet.title
                }
                Repeater {
                    model: sheet.reasons
                    delegate: DialogButton {
                        required property var modelData
                        objectName: "rider-reason-" + modelData.id
                        Layout.fillWidth: true
                        text: modelData.name
                        onClicked: {
                            sheet.close()
                            screen.controller.chooseReason(sheet.orderId, modelData.id)
                        }
                    }
                }
            }
        }
    }

    // The rider's duty: branch and code, since when on duty and the last position, what still waits
    // on the phone, the location switch, and "Start duty" or "End duty". A duty change the service
    // refused shows here with "Send again", and once refused again it may be dropped.
    component RiderDutyCard: Rectangle {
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
            RiderButton {
                objectName: card.controller.onDuty ? "rider-end-duty" : "rider-start-duty"
                Layout.topMargin: 4
                filled: !card.controller.onDuty
                iconName: card.controller.onDuty ? "pause" : "bike"
                text: card.controller.onDuty ? "End duty" : "Start duty"
                enabled: !card.controller.busy
                onClicked: card.controller.onDuty ? card.controller.requestEndDuty() : card.controller.startDuty()
            }
            TextAction {
                objectName: "rider-open-settings"
                visible: card.controller.locationOff
                text: "Allow location in Settings"
                onClicked: card.controller.openSettings()
            }
        }
    }
}
