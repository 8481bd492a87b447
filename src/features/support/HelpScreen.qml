import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// "Help": the cashier asks where something is in the till and the service answers from its
// manual, in a thread with the chapters it used. "Past questions" lists the threads kept on the
// service. Only online: the manual lives on the service. Every text the service sends is shown as
// written.
ScreenScaffold {
    id: screen
    objectName: "help-screen"

    // The controller; the screen makes its own on the current registry when none is given.
    property HelpController controller: HelpController {}

    readonly property bool canAsk: controller.online && !controller.busy

    title: controller.title
    maxWidth: 720

    actions: [
        ScreenAction {
            objectName: "help-back"
            visible: screen.controller.showingPast
            icon.name: "arrow_back"
            label: "Back"
            pressAction: () => screen.controller.back()
        },
        ScreenAction {
            objectName: "help-new-chat"
            visible: !screen.controller.showingPast
                     && (screen.controller.turns.length > 0 || screen.controller.threadOpen)
            icon.name: "add"
            label: "New chat"
            pressAction: () => screen.controller.newChat()
        },
        ScreenAction {
            objectName: "help-past-questions"
            visible: !screen.controller.showingPast && screen.controller.online
            icon.name: "history"
            label: "Past questions"
            pressAction: screen.controller.busy ? null : () => screen.controller.openPast()
        }
    ]

    function ask() {
        if (screen.controller.ask(question.text)) question.text = ""
    }

    Connections {
        target: screen.controller
        function onScrollToEnd() { scrollLater.restart() }
    }
    // After the next frame, once the chat has laid out what changed.
    Timer {
        id: scrollLater
        interval: 16
        onTriggered: {
            if (!chat.visible) return
            toEnd.to = Math.max(0, chat.contentHeight - chat.height)
            toEnd.restart()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        InlineNotice {
            objectName: "help-offline"
            Layout.fillWidth: true
            Layout.topMargin: 16
            visible: !screen.controller.online
            tone: NoticeTone.Warning
            message: "Help needs the internet. The manual is on the server, and an old copy would send you to the wrong screen."
        }

        // The past questions.
        Item {
            objectName: "help-past-view"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.controller.showingPast

            Spinner {
                objectName: "help-past-loading"
                anchors.centerIn: parent
                visible: !screen.controller.pastLoaded
                size: 28
                stroke: 3
            }
            PlainText {
                objectName: "help-past-none"
                anchors.centerIn: parent
                visible: screen.controller.pastLoaded && screen.controller.pastThreads.length === 0
                style: TavriloTheme.bodyMedium
                color: TavriloTheme.tokens.inkMuted
                text: "You have not asked anything yet."
            }
            ListView {
                id: past
                objectName: "help-past-list"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                topMargin: 16
                bottomMargin: 16
                spacing: 8
                model: screen.controller.pastThreads
                delegate: ListCard {
                    required property var modelData
                    required property int index
                    objectName: "help-past-" + index
                    width: past.width
                    inset: 14
                    tapAction: () => screen.controller.open(modelData.id)

                    PlainText {
                        objectName: "help-past-title"
                        width: parent.width
                        style: TavriloTheme.titleSmall
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: modelData.title
                    }
                    PlainText {
                        objectName: "help-past-when"
                        visible: text !== ""
                        topPadding: 4
                        style: TavriloTheme.bodySmall
                        color: TavriloTheme.tokens.inkMuted
                        text: modelData.when
                    }
                }
            }
        }

        // The chat.
        Flickable {
            id: chat
            objectName: "help-chat"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !screen.controller.showingPast
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: thread.implicitHeight

            NumberAnimation {
                id: toEnd
                target: chat
                property: "contentY"
                duration: 200
                easing.type: Easing.OutCubic
            }

            Column {
                id: thread
                width: chat.width
                topPadding: 16
                bottomPadding: 16
                spacing: 12

                Column {
                    objectName: "help-opening"
                    width: thread.width
                    visible: screen.controller.turns.length === 0 && screen.controller.pendingQuestion === ""
                    topPadding: 48
                    spacing: 10

                    Glyph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "help"
                        size: 40
                        color: TavriloTheme.tokens.inkFaint
                    }
                    PlainText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        style: TavriloTheme.titleSmall
                        text: "Ask where something is in Tavrilo."
                    }
                    PlainText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        style: TavriloTheme.bodyMedium
                        color: TavriloTheme.tokens.inkMuted
                        text: "In English or Urdu, whichever you prefer."
                    }
                }

                Repeater {
                    model: screen.controller.turns
                    delegate: Column {
                        id: turn
                        required property var modelData
                        required property int index
                        objectName: "help-turn-" + index
                        width: thread.width
                        spacing: 8

                        HelpBubble {
                            mine: turn.modelData.mine
                            text: turn.modelData.body
                            width: turn.width
                        }
                        Repeater {
                            model: turn.modelData.chapters
                            delegate: Rectangle {
                                required property var modelData
                                objectName: "help-chapter"
                                width: Math.min(520, turn.width)
                                implicitHeight: chapterText.implicitHeight + 20
                                radius: 10
                                color: TavriloTheme.tokens.surface
                                border.width: 1
                                border.color: TavriloTheme.tokens.line

                                Glyph {
                                    x: 12
                                    y: 11
                                    name: "menu_book"
                                    size: 18
                                    color: TavriloTheme.tokens.secondary
                                }
                                Column {
                                    id: chapterText
                                    x: 40
                                    y: 10
                                    width: parent.width - x - 12

                                    PlainText {
                                        objectName: "help-chapter-title"
                                        width: parent.width
                                        wrapMode: Text.Wrap
                                        style: TavriloTheme.bodyMedium
                                        weight: Font.DemiBold
                                        text: modelData.title
                                    }
                                    PlainText {
                                        objectName: "help-chapter-menu"
                                        width: parent.width
                                        visible: text !== ""
                                        wrapMode: Text.Wrap
                                        style: TavriloTheme.bodySmall
                                        color: TavriloTheme.tokens.inkMuted
                                        text: modelData.menu
                                    }
                                }
                            }
                        }
                        PlainText {
                            objectName: "help-resting"
                            visible: turn.modelData.resting
                            width: Math.min(520, turn.width)
                            wrapMode: Text.Wrap
                            style: TavriloTheme.bodySmall
                            color: TavriloTheme.tokens.inkMuted
                            text: turn.modelData.restingNote
                        }
                    }
                }

                HelpBubble {
                    objectName: "help-pending"
                    visible: screen.controller.pendingQuestion !== ""
                    mine: true
                    text: screen.controller.pendingQuestion
                    width: thread.width
                }

                Row {
                    visible: screen.controller.busy
                    spacing: 8

                    PlainText {
                        objectName: "help-working"
                        anchors.verticalCenter: parent.verticalCenter
                        style: TavriloTheme.bodyMedium
                        color: TavriloTheme.tokens.inkMuted
                        text: screen.controller.stageLabel
                    }
                    HelpDots {
                        anchors.verticalCenter: parent.verticalCenter
                        running: screen.controller.busy
                    }
                }

                InlineNotice {
                    objectName: "help-error"
                    width: thread.width
                    visible: screen.controller.error !== ""
                    tone: NoticeTone.Danger
                    message: screen.controller.error
                }
            }
        }

        RowLayout {
            objectName: "help-question-row"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            visible: !screen.controller.showingPast
            spacing: 12

            SetupField {
                Layout.fillWidth: true
                label: "Your question"
                boxHeight: 56

                BareInput {
                    id: question
                    objectName: "help-question"
                    hint: "Printer kaise lagaun?"
                    maximumLength: 500
                    enabled: screen.canAsk
                    onAccepted: screen.ask()
                }
            }
            SetupSubmit {
                objectName: "help-ask"
                Layout.preferredWidth: 120
                Layout.preferredHeight: 56
                Layout.alignment: Qt.AlignBottom
                label: "Ask"
                pressAction: screen.canAsk ? () => screen.ask() : null
            }
        }
    }
}
