import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The pay sheet once the sale is saved or held: what became of it, the change to give, the
// receipt's and the kitchen's printing as it goes, and "Next sale" below the scrolling part.
Item {
    id: paid

    property PaySheetController controller: null
    property var closeAction: null
    // Opens the Printers screen; without one there is no button.
    property var printersAction: null

    readonly property string symbol: controller ? controller.symbol : "Rs"
    readonly property string localRef: controller ? controller.localRef : ""
    readonly property string orderNo: controller ? controller.orderNo : ""

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 16

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 88
                    height: 88
                    radius: 44
                    color: TavriloTheme.tokens.successSoft

                    Glyph {
                        anchors.centerIn: parent
                        name: "check"
                        size: 44
                        color: TavriloTheme.tokens.success
                    }
                }
                PlainText {
                    objectName: "paid.title"
                    width: column.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    style: TavriloTheme.headlineSmall
                    text: paid.localRef !== "" ? "Saved on this till" : "Sale saved"
                }
                PlainText {
                    objectName: "paid.number"
                    width: column.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    style: TavriloTheme.figuresStyle
                    size: 18
                    weight: Font.Bold
                    text: paid.localRef !== "" ? paid.localRef
                                               : (paid.orderNo !== "" ? paid.orderNo : "Held on this device")
                }
                Rectangle {
                    objectName: "paid.change"
                    width: column.width
                    visible: paid.controller ? paid.controller.change > 0 : false
                    implicitHeight: changeColumn.implicitHeight + 32
                    radius: 14
                    color: TavriloTheme.tokens.successSoft
                    border.width: 1
                    border.color: Qt.rgba(TavriloTheme.tokens.success.r, TavriloTheme.tokens.success.g,
                                          TavriloTheme.tokens.success.b, 0.24)

                    Column {
                        id: changeColumn
                        x: 20
                        y: 16
                        width: parent.width - 40
                        spacing: 4

                        PlainText {
                            style: TavriloTheme.labelLarge
                            color: TavriloTheme.tokens.success
                            text: "Give change"
                        }
                        MoneyText {
                            objectName: "paid.change-amount"
                            width: changeColumn.width
                            amount: paid.controller ? paid.controller.change : 0
                            symbol: paid.symbol
                            size: 30
                            weight: Font.Black
                            color: TavriloTheme.tokens.success
                        }
                    }
                }
                InlineNotice {
                    objectName: "paid.offline"
                    width: column.width
                    visible: paid.localRef !== ""
                    tone: NoticeTone.Info
                    message: "No connection. The sale is safe on this till and goes up as soon as the network is back — its order number arrives then."
                }
                PrintCard {
                    objectName: "paid.print-card"
                    width: column.width
                    controller: paid.controller
                    printersAction: paid.printersAction
                }
            }
        }

        SetupSubmit {
            objectName: "paid.next"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 12
            Layout.bottomMargin: 16
            label: "Next sale"
            pressAction: () => { if (paid.closeAction) paid.closeAction() }
        }
    }
}
