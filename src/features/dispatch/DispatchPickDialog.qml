import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// The choice of a rider or of a failure reason: a title with Close, an optional note, then the
// names one per row, or the empty text. A row's tap closes it with that entry; Close, Escape or a
// tap outside choose nothing.
Popup {
    id: dialog
    objectName: "dispatch-pick-dialog"

    property string title
    property string note
    property string emptyText
    property bool danger: false
    // [{id, name}]
    property var entries: []
    property var chooseAction: null

    function ask(heading, list, empty, noteText, dangerRows, action) {
        dialog.title = heading
        dialog.entries = list
        dialog.emptyText = empty
        dialog.note = noteText || ""
        dialog.danger = dangerRows === true
        dialog.chooseAction = action
        dialog.open()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) * 0.75)
    padding: 0

    T.Overlay.modal: Rectangle {
        color: TavriloTheme.tokens.scrim
    }

    background: Rectangle {
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            title: dialog.title
            closeAction: () => dialog.close()
        }
        PlainText {
            objectName: "dispatch-pick-note"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 12
            visible: dialog.note !== ""
            style: TavriloTheme.bodySmall
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.note
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TavriloTheme.tokens.line
        }
        PlainText {
            objectName: "dispatch-pick-empty"
            Layout.fillWidth: true
            Layout.margins: 32
            visible: dialog.entries.length === 0
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.bodyMedium
            color: TavriloTheme.tokens.inkMuted
            wrapMode: Text.Wrap
            text: dialog.emptyText
        }
        ListView {
            id: list
            objectName: "dispatch-pick-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: contentHeight
            visible: dialog.entries.length > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.entries
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "dispatch-pick-row-" + index
                width: list.width
                implicitHeight: 52
                leftPadding: 24
                rightPadding: 24
                background: Rectangle {
                    color: parent.pressed ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: TavriloTheme.tokens.line
                    }
                }
                contentItem: PlainText {
                    style: TavriloTheme.bodyMedium
                    color: dialog.danger ? TavriloTheme.tokens.danger : TavriloTheme.tokens.ink
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: modelData.name
                }
                onClicked: {
                    const chosen = modelData
                    const action = dialog.chooseAction
                    dialog.close()
                    if (action) action(chosen)
                }
            }
        }
    }
}
