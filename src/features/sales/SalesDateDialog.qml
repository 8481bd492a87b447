import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrilo

// A small date picker: one month at a time between the earliest and the latest day the controller
// allows; days outside them cannot be chosen. A day's tap closes it with that day as a
// year-month-day text; dismissed, it chooses nothing.
Popup {
    id: dialog
    objectName: "sales-date-dialog"

    property string earliest
    property string latest
    property var offers: (day) => true
    property int year: 2024
    property int month: 0
    // The day the dialog opened on, marked.
    property string shownDay
    signal chosen(string day)

    function dayText(y, m, d) {
        return String(y).padStart(4, "0") + "-" + String(m + 1).padStart(2, "0") + "-" + String(d).padStart(2, "0")
    }
    function ask(first) {
        shownDay = first
        year = Number(first.slice(0, 4))
        month = Number(first.slice(5, 7)) - 1
        open()
    }
    readonly property bool canGoBack: dayText(year, month, 1).slice(0, 7) > earliest.slice(0, 7)
    readonly property bool canGoOn: dayText(year, month, 1).slice(0, 7) < latest.slice(0, 7)

    function step(by) {
        let m = month + by, y = year
        if (m < 0) { m = 11; --y }
        if (m > 11) { m = 0; ++y }
        year = y
        month = m
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    padding: 20

    T.Overlay.modal: Rectangle { color: TavriloTheme.tokens.scrim }
    background: Rectangle {
        color: TavriloTheme.dialog.background
        radius: TavriloTheme.dialog.radius
    }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            SquareAction {
                objectName: "sales-date-previous"
                size: 40
                icon.name: "arrow_back"
                tooltip: "Previous month"
                tapAction: dialog.canGoBack ? () => dialog.step(-1) : null
            }
            PlainText {
                objectName: "sales-date-month"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                style: TavriloTheme.titleMedium
                text: Qt.locale("C").standaloneMonthName(dialog.month) + " " + dialog.year
            }
            SquareAction {
                objectName: "sales-date-next"
                size: 40
                icon.name: "chevron_right"
                tooltip: "Next month"
                tapAction: dialog.canGoOn ? () => dialog.step(1) : null
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: Qt.locale("C")
            delegate: PlainText {
                required property string shortName
                horizontalAlignment: Text.AlignHCenter
                style: TavriloTheme.bodySmall
                color: TavriloTheme.tokens.inkMuted
                text: shortName
            }
        }
        MonthGrid {
            id: grid
            Layout.fillWidth: true
            locale: Qt.locale("C")
            year: dialog.year
            month: dialog.month
            delegate: AbstractButton {
                id: cell
                required property int year
                required property int month
                required property int day
                readonly property string dayKey: dialog.dayText(year, month, day)
                readonly property bool inMonth: month === dialog.month
                readonly property bool allowed: inMonth && dialog.offers(dayKey)
                objectName: "sales-day-" + dayKey
                enabled: allowed
                implicitHeight: 40
                onClicked: {
                    dialog.chosen(cell.dayKey)
                    dialog.close()
                }
                background: Rectangle {
                    radius: 20
                    color: cell.pressed || (cell.inMonth && cell.dayKey === dialog.shownDay)
                           ? TavriloTheme.tokens.muted : "transparent"
                }
                contentItem: PlainText {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    style: TavriloTheme.bodyMedium
                    color: cell.allowed ? TavriloTheme.tokens.ink : TavriloTheme.tokens.inkFaint
                    opacity: cell.inMonth ? 1 : 0
                    text: cell.day
                }
            }
        }
    }
}
