import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// Every building block of the kit on one page, in the current look, for tests and screenshots.
// Its sections flow into as many columns as cards fit the window.
ScreenScaffold {
    id: gallery
    objectName: "gallery"

    title: "Building blocks"
    maxWidth: 1760
    fitCards: true
    rail: Component {
        Rectangle {
            objectName: "gallery-rail"
            implicitWidth: 88
            color: TavriloTheme.tokens.surface
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: TavriloTheme.tokens.line
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 20
                spacing: 16
                BrandIcon {}
                SquareAction { icon.name: "receipt"; tooltip: "Sales"; size: 48; tapAction: () => {} }
                SquareAction { icon.name: "print"; tooltip: "Printers"; size: 48; tapAction: () => {} }
            }
        }
    }
    actions: [
        ScreenAction { icon.name: "refresh"; label: "Refresh"; pressAction: () => {} },
        ScreenAction { icon.name: "add"; label: "New"; busy: true; pressAction: () => {} }
    ]

    property var segment: "card"
    property var method: null

    Flickable {
        id: scroller
        objectName: "gallery-scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        GridLayout {
            id: sections
            x: 24
            y: 24
            width: scroller.width - 48
            columns: CardColumns.columnsFor(width)
            columnSpacing: 16
            rowSpacing: 16

            // Actions and buttons.
            ListCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                SectionHeading { label: "Actions" }
                Item { width: 1; height: 12 }
                Flow {
                    width: parent.width
                    spacing: 12
                    ScreenAction { icon.name: "print"; label: "Print"; pressAction: () => {} }
                    ScreenAction { icon.name: "refresh"; label: "Sync"; busy: true; pressAction: () => {} }
                    ScreenAction { icon.name: "add"; label: "Add" }
                }
                Item { width: 1; height: 12 }
                Flow {
                    width: parent.width
                    spacing: 12
                    SquareAction { icon.name: "search"; tooltip: "Search"; tapAction: () => {} }
                    SquareAction { icon.name: "print"; tooltip: "Print"; outlined: true; tapAction: () => {} }
                    SquareAction { icon.name: "close"; tooltip: "Remove"; color: TavriloTheme.tokens.danger; tapAction: () => {} }
                    SquareAction { icon.name: "refresh"; tooltip: "Working"; busy: true; tapAction: () => {} }
                    SquareAction { icon.name: "add"; tooltip: "Not now" }
                    SquareAction { icon.name: "arrow_back"; tooltip: "Back"; size: 44; tapAction: () => {} }
                }
                Item { width: 1; height: 16 }
                SetupSubmit { width: parent.width; label: "Sign in"; pressAction: () => {} }
                Item { width: 1; height: 12 }
                SetupSubmit { width: parent.width; label: "Register"; busyLabel: "Registering…"; busy: true }
                Item { width: 1; height: 12 }
                SetupSubmit { width: parent.width; label: "Nothing to send" }
            }

            // Tags, headings and facts.
            ListCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                SectionHeading { label: "Order 1042" }
                PlainText { topPadding: 6; style: TavriloTheme.titleMedium; text: "Table 4 — Mains" }
                MetaLine { parts: ["Table 4", "", null, "2 guests", "Dine in"] }
                Item { width: 1; height: 12 }
                Flow {
                    width: parent.width
                    spacing: 8
                    StatusTag { label: "Ready"; tone: TavriloTheme.tokens.success; solid: true }
                    StatusTag { label: "Printing"; tone: TavriloTheme.tokens.info }
                    StatusTag { label: "Local only"; tone: TavriloTheme.tokens.warning }
                    StatusTag { label: "Failed"; tone: TavriloTheme.tokens.danger; solid: true }
                    StatusTag { label: "Off"; tone: TavriloTheme.tokens.inkFaint }
                }
                Item { width: 1; height: 16 }
                RowLayout {
                    width: parent.width
                    spacing: 14
                    RowTile { icon: "print" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        PlainText { Layout.fillWidth: true; style: TavriloTheme.titleSmall; text: "Counter printer" }
                        MetaLine { Layout.fillWidth: true; parts: ["192.168.1.40", "80 mm"] }
                    }
                    SquareAction { icon.name: "refresh"; tooltip: "Test print"; tapAction: () => {} }
                }
                Item { width: 1; height: 12 }
                DashedOutline {
                    width: parent.width
                    height: 56
                    RowLayout {
                        anchors.centerIn: parent
                        spacing: 8
                        Glyph { name: "add"; size: 20; color: TavriloTheme.tokens.inkMuted }
                        PlainText { style: TavriloTheme.labelLarge; color: TavriloTheme.tokens.inkMuted; text: "Add a printer" }
                    }
                }
            }

            // Choices and inputs.
            ListCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                SectionHeading { label: "Payment" }
                Item { width: 1; height: 12 }
                Segmented {
                    objectName: "gallery-segmented"
                    width: parent.width
                    options: [{ label: "Cash", value: "cash" }, { label: "Card", value: "card" },
                              { label: "Transfer", value: "transfer" }]
                    selected: gallery.segment
                    changeAction: (value) => gallery.segment = value
                }
                Item { width: 1; height: 12 }
                SelectRow {
                    width: parent.width
                    icon.name: "store"
                    options: [{ label: "Front counter", value: 1 }, { label: "Terrace", value: 2 }]
                    value: 1
                    selectAction: () => {}
                }
                Item { width: 1; height: 12 }
                SelectRow {
                    width: parent.width
                    icon.name: "receipt"
                    options: [{ label: "Card", value: "card" }]
                    value: gallery.method
                    placeholder: "Choose a method"
                    selectAction: (value) => gallery.method = value
                }
                Item { width: 1; height: 16 }
                SetupField {
                    width: parent.width
                    label: "E-mail"
                    icon: "search"
                    BareInput { hint: "you@example.com" }
                }
                Item { width: 1; height: 12 }
                SetupField {
                    width: parent.width
                    label: "Amount counted"
                    plainLabel: true
                    boxHeight: 76
                    prefix: Component {
                        PlainText { style: TavriloTheme.titleMedium; color: TavriloTheme.tokens.inkMuted; text: "KES" }
                    }
                    BareInput { text: "12,500.00"; font: TavriloTheme.headlineSmall.font }
                }
            }

            // Messages.
            ListCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                inset: 14
                SectionHeading { label: "Messages" }
                Item { width: 1; height: 12 }
                InlineNotice { width: parent.width; tone: NoticeTone.Info; message: "The menu is refreshed every few minutes." }
                Item { width: 1; height: 8 }
                InlineNotice { width: parent.width; tone: NoticeTone.Success; message: "Drawer opened." }
                Item { width: 1; height: 8 }
                InlineNotice { width: parent.width; tone: NoticeTone.Warning; message: "Two items of this recalled order are no longer on the menu and were left out." }
                Item { width: 1; height: 8 }
                InlineNotice { width: parent.width; tone: NoticeTone.Danger; message: "<b>Wrong PIN.</b> Markup from outside is shown as written." }
                Item { width: 1; height: 12 }
                NoticeBar { width: parent.width; tone: NoticeTone.Success; message: "Menu updated." }
                Item { width: 1; height: 8 }
                NoticeBar { width: parent.width; tone: NoticeTone.Danger; message: "The printer did not answer. Check that it is switched on and on the same network, then try again." }
            }

            // The status strip's lines.
            ListCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                inset: 0
                Item { width: 1; height: 14 }
                SectionHeading { x: 14; label: "Status strip" }
                Item { width: 1; height: 12 }
                StandingStrip { objectName: "gallery-strip-clock"; width: parent.width }
                StandingStrip { objectName: "gallery-strip-resume"; width: parent.width }
                StandingStrip { objectName: "gallery-strip-refused"; width: parent.width }
                StandingStrip { objectName: "gallery-strip-away"; width: parent.width }
                StandingStrip { objectName: "gallery-strip-away-long"; width: parent.width }
                Item { width: 1; height: 14 }
            }

            // A sheet header and a strip that scrolls sideways.
            ListCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                inset: 0
                SheetHeader { width: parent.width; title: "Choose options"; subtitle: "Chicken wrap · 2 of 3"; closeAction: () => {} }
                Rectangle { width: parent.width; height: 1; color: TavriloTheme.tokens.line }
                Item { width: 1; height: 14 }
                HorizontalScroll {
                    objectName: "gallery-strip"
                    x: 14
                    width: parent.width - 28
                    height: 48
                    Row {
                        spacing: 8
                        Repeater {
                            model: ["All", "Breakfast", "Burgers", "Wraps", "Salads", "Drinks", "Desserts", "Sides", "Specials"]
                            Rectangle {
                                required property string modelData
                                required property int index
                                width: chip.implicitWidth + 28
                                height: 44
                                radius: 11
                                color: index === 0 ? TavriloTheme.tokens.primary : TavriloTheme.tokens.muted
                                PlainText {
                                    id: chip
                                    anchors.centerIn: parent
                                    style: TavriloTheme.labelLarge
                                    color: index === 0 ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
                                    text: modelData
                                }
                            }
                        }
                    }
                }
                Item { width: 1; height: 14 }
            }

            // A board of lanes, one of them empty.
            Item {
                Layout.fillWidth: true
                Layout.columnSpan: sections.columns
                implicitHeight: board.implicitHeight
                LaneBoard {
                    id: board
                    width: parent.width
                    sideBySide: sections.columns > 1
                    Lane {
                        title: "Preparing"
                        hint: "Nothing is being prepared."
                        ListCard {
                            width: parent.width
                            tapAction: () => {}
                            PlainText { style: TavriloTheme.titleSmall; text: "#1042 · Table 4" }
                            MetaLine { parts: ["Dine in", "3 items", "12 min"] }
                        }
                        ListCard {
                            width: parent.width
                            dimmed: true
                            borderColor: TavriloTheme.tokens.warning
                            tapAction: () => {}
                            PlainText { style: TavriloTheme.titleSmall; text: "#1043 · Takeaway" }
                            MetaLine { parts: ["Collect", "1 item"]; lineColor: TavriloTheme.tokens.warning }
                        }
                    }
                    Lane {
                        title: "Ready"
                        hint: "Orders that are ready show here."
                    }
                    Lane {
                        title: "Collected"
                        hint: "Nothing collected yet."
                        ListCard {
                            width: parent.width
                            inset: 14
                            PlainText { style: TavriloTheme.titleSmall; text: "#1039 · Delivery" }
                            MetaLine { parts: ["Rider Amina", "Paid"] }
                        }
                    }
                }
            }

            // The two side panes of the set-up frame.
            Item {
                Layout.fillWidth: true
                Layout.columnSpan: sections.columns
                implicitHeight: panes.implicitHeight
                Flow {
                    id: panes
                    width: parent.width
                    spacing: 16
                    RaisedSurface {
                        width: 320
                        height: 420
                        BrandPane {
                            anchors.fill: parent
                            alone: true
                            aside: Component { PlainText { text: "Version 1.0.48" } }
                        }
                    }
                    RaisedSurface {
                        width: 320
                        height: 420
                        DetailsPane {
                            anchors.fill: parent
                            alone: true
                            details: [{ label: "Branch", value: "Westlands" }, { label: "Till", value: "Front counter" },
                                      { label: "Serial", value: "linux-4f2a9c" }]
                            aside: Component { PlainText { text: "Paired on 14 Dec" } }
                        }
                    }
                    RaisedSurface {
                        width: 320
                        height: 420
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 24
                            spacing: 16
                            BrandLockup { adaptive: true; lockupHeight: 52 }
                            BrandIcon {}
                            PlainText { Layout.fillWidth: true; style: TavriloTheme.headlineMedium; text: "Sign in" }
                            PlainText { Layout.fillWidth: true; wrapMode: Text.Wrap; style: TavriloTheme.bodyLarge; size: 15; lineFactor: 1.45; color: TavriloTheme.tokens.inkMuted; text: "Use the e-mail and password of your Tavrilo account." }
                            Item { Layout.fillHeight: true }
                        }
                    }
                }
            }
        }
    }
}
